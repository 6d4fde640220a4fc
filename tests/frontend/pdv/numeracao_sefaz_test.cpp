// The sales' numbers against the stateful fake authority when several hands reach them: a voiding
// beside a selling till (only numbers the tills already passed, checked under the numbering lock
// and sent after it is let go), F9 finding its number already held at the authority after a
// restored backup (the next numbers taken within the same F9 until one is free, the series' end
// the only bound), and the uncertain-send
// question kept to the station and operator that left the sale.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/janelas.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "platform/station_id.h"
#include "platform/text.h"
#include "tests/frontend/nivel_no_banco.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::FakeSefaz;

constexpr const char* kCnpj = "11222333000181";
constexpr const char* kInutilizacao = "/ws/inutilizacao";

// Another station: its own connection, data module and component factory (the same settings
// file), its own operator's port.
struct Estacao {
  Estacao(UsuarioLogado& usuario, platform::Clock& clock, WindowFactory& janelas, const std::filesystem::path& ini)
      : db(std::make_unique<DmDb>()),
        dmNFE(*db),
        componentes(*db, ini),
        ctx(AppContext{*db, usuario, clock, janelas}),
        fctx(FiscalContext{ctx, dmNFE, componentes}) {
    db->nomeimpressora = "Caixa";
    db->LeitorCB = true;
    db->insereQuantidade = false;
    componentes.setArquivoCA(sefazteste::pki("ca-rfb.pem"));
  }
  std::unique_ptr<DmDb> db;
  DmNFE dmNFE;
  frontend::FabricaComponenteFiscal componentes;
  AppContext ctx;
  FiscalContext fctx;
  testsupport::ScriptedUi ui;
};

class NumeracaoSefazTest : public PdvFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir saida;
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "caixa.pdf").string()).c_str()};

  void SetUp() override {
    PdvFixture::SetUp();
    db->executarSql("update emitente set CPF_CNPJ = ?, UF = 'SP' where NFE_EMITENTE_ID = 1", {QString(kCnpj)});
    enviarAoFalso(sefaz);
    // The voiding on an address of its own, answered by the same authority.
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                           sefazteste::servicosNFCe(sefaz) + "NfeInutilizacao_4.00=" + sefaz.url(kInutilizacao) + "\n");
    FakeSefaz::Reply a;
    a.authority = true;
    sefaz.script(kInutilizacao, {a});
    pdv = caixa(*fctx, ui);
    // The tills sell as cashiers (level 3), whom the shop's server lets raise the numbering only to
    // a number a sale holds; the voidings are a level-1 user's.
    nivel.emplace(*db, 3, 3);
  }
  void TearDown() override {
    nivel.reset();
    PdvFixture::TearDown();
  }
  std::optional<testsupport::NivelNoBanco> nivel;

  static std::unique_ptr<FrmCadNFCeDados> caixa(FiscalContext& f, Ui& u) {
    auto p = std::make_unique<FrmCadNFCeDados>(f, u);
    p->impressoraInstalada = [](const std::string&) { return true; };
    p->modoNovo = true;
    p->emit_nfce_id = 1;
    p->FormCreate();
    p->FormActivate();
    return p;
  }
  // One pen rung up and F9.
  static bool vender(FrmCadNFCeDados& p) {
    p.campopesq = 1;
    p.escolherPorDescricao(6);
    p.edtQuantidade = "1";
    p.adicionarItem();
    return p.concluirVenda();
  }
  int ultimaVenda() { return std::stoi(scalar("select coalesce(max(NFE_DADOS_ID), 0) from nfe_dados")); }
  std::string coluna(int id, const std::string& c) {
    return scalar("select coalesce(" + c + ", '') from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }
  std::string ultimoNumero() { return scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"); }
  // A key of the shop's NFC-e series 1 numbered `numero` with a numeric code no till of the test
  // draws the same way: another note of that number.
  std::string chaveDe(int numero, int codigo = 13579) {
    return platform::onlyDigits(fiscal::GerarChaveAcesso(35, clock.now(), kCnpj, 1, numero, 1, codigo, 65));
  }
  // A row of the sales' series as an earlier sale left it: planted by the server's administrator,
  // as only the settling routine leaves a row authorised.
  void linha(int id, int numero, const std::string& emitida, const std::string& chave = {}, int serie = 1) {
    const std::optional<int> comoNivel = nivel ? std::optional<int>(nivel->nivel()) : std::nullopt;
    nivel.reset();
    db->executarSql(
        "insert into nfe_dados (NFE_DADOS_ID, NUMERO, MODELO, SERIE, DATA_EMI, EMITIDA, CANCELADA, "
        "CHAVENFE, TIPOIMPRESSAO, NFE_EMITENTE_ID, CADASTRO_ID, VALOR_NF, VALOR_PRODUTOS) values (?, ?, "
        "65, ?, '2026-01-10', ?, 'N', ?, 4, 1, 1, 3, 3)",
        {id, numero, serie, QString::fromStdString(emitida), QString::fromStdString(chave)});
    if (comoNivel) nivel.emplace(*db, *comoNivel);
  }
  // "Inutilizar Numeração" in the NFC-e list on the row `id`, the dialog filled with the range and
  // the question answered Yes.
  static void inutilizar(FiscalContext& f, testsupport::ScriptedUi& u, int id, int serie, int de, int ate) {
    FrmVisNFCe lista(f, u);
    lista.FormCreate();
    lista.FormActivate();
    for (int r = 0; r < lista.DtsModelo.rowCount(); ++r) {
      lista.linhaAtual = r;
      if (lista.campo("NFE_DADOS_ID").toInt() == id) break;
    }
    u.windowResults.push_back({true,
                               {{"edtSerie", std::to_string(serie)},
                                {"edtNumeroInicial", std::to_string(de)},
                                {"edtNumeroFinal", std::to_string(ate)},
                                {"edtJustificativa", "Numeros pulados pelo caixa"}}});
    u.confirms.push_back(true);
    lista.inutilizarNumeracao();
  }
};

// ---- voiding the sales' own series ----

TEST_F(NumeracaoSefazTest, AVoidingOfTheSalesSeriesPassesOnlyNumbersTheTillsAlreadyTook) {
  // The tills took up to 119: 115 was refused, 117 authorised, the others skipped.
  linha(901, 115, "E");
  linha(902, 117, "S", chaveDe(117));
  const auto naoUsado = [](int n) {
    return "O número " + std::to_string(n) +
           " da série 1 ainda não foi usado (a última NFC-e da série é a nº 119): só se inutiliza numeração pulada.";
  };
  const struct Caso {
    const char* nome;
    int serie, de, ate;
    std::string mensagem;  // empty: sent and voided
  } casos[] = {
      {"a taken number the authority refused", 1, 115, 115, ""},
      {"skipped numbers up to the last taken", 1, 118, 119, ""},
      {"a range reaching past the last taken", 1, 116, 121, naoUsado(120)},
      {"a range wholly above the last taken", 1, 125, 126, naoUsado(125)},
      {"a number authorised below the last", 1, 117, 117,
       "O número 117 da série 1 pertence a uma NFC-e autorizada ou pendente e não pode ser inutilizado."},
      {"another series, which no till numbers", 2, 500, 501, ""},
  };
  nivel.emplace(*db, 1);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    const size_t antes = sefaz.voidings().size();
    inutilizar(*fctx, ui, 901, c.serie, c.de, c.ate);
    const auto v = sefaz.voidings();
    if (!c.mensagem.empty()) {
      EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
      EXPECT_EQ(v.size(), antes);
      continue;
    }
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("Numeração " + std::to_string(c.de) + " a " + std::to_string(c.ate) + " da série " +
                                         std::to_string(c.serie) + " inutilizada, protocolo ",
                                     0),
              0u)
        << ui.messages()[0];
    ASSERT_EQ(v.size(), antes + 1);
    EXPECT_EQ(v.back().cStat, "102");
    EXPECT_EQ(v.back().first, c.de);
    EXPECT_EQ(v.back().last, c.ate);
  }
  EXPECT_EQ(coluna(901, "EMITIDA"), "I");
  EXPECT_EQ(coluna(902, "EMITIDA"), "S");
  EXPECT_EQ(ultimoNumero(), "119");
  // The till's next sale takes the number after the last, which no voiding reached.
  nivel.emplace(*db, 3);
  ASSERT_TRUE(vender(*pdv));
  EXPECT_EQ(coluna(ultimaVenda(), "NUMERO"), "120");
  EXPECT_EQ(coluna(ultimaVenda(), "EMITIDA"), "S");
}

// The voiding waits for its answer while another station's till sells: the till neither waits for
// the numbering lock nor takes a number the voiding covers.
TEST_F(NumeracaoSefazTest, ATillSellsWhileAVoidingWaitsForItsAnswer) {
  // Both stations work under one level-1 login here.
  nivel.emplace(*db, 1);
  linha(901, 118, "E");
  sefaz.hold(kInutilizacao);
  std::string vendas;
  std::thread outraEstacao([&] {
    try {
      Estacao e(usuario, clock, janelas, componentes->arquivoIni());
      if (!sefaz.waitHeld(kInutilizacao)) throw std::runtime_error("a inutilização não chegou à SEFAZ");
      auto p = caixa(e.fctx, e.ui);
      for (int i = 0; i < 2; ++i) {
        vender(*p);
        const std::string id = std::to_string(p->idGravado);
        vendas +=
            e.db->getCampoTabela("select concat(NUMERO, ' ', EMITIDA) from nfe_dados where NFE_DADOS_ID = " + id) + ";";
      }
      // Both sales went while the voiding's answer was still held.
      if (sefaz.held(kInutilizacao) != 1) vendas += "a resposta da inutilização não esperou;";
      for (const auto& m : e.ui.messages())
        if (m != FrmCadNFCeDados::kMsgFalhaConexao) vendas += m + ";";
    } catch (const std::exception& ex) {
      vendas += std::string("erro: ") + ex.what() + ";";
    }
    sefaz.release(kInutilizacao);
  });
  inutilizar(*fctx, ui, 901, 1, 118, 119);
  outraEstacao.join();
  EXPECT_EQ(vendas, "120 S;121 S;");
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("Numeração 118 a 119 da série 1 inutilizada, protocolo ", 0), 0u) << ui.messages()[0];
  const auto v = sefaz.voidings();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].cStat, "102");
  EXPECT_EQ(coluna(901, "EMITIDA"), "I");
  EXPECT_EQ(ultimoNumero(), "121");
  EXPECT_EQ(scalar("select CAMPOCHAR from arquivolog where ACAO = 'Inutilizar numeracao'"), "118 - 119");
}

// ---- F9 behind the authority ----

TEST_F(NumeracaoSefazTest, F9MeetingNumbersTheAuthorityHoldsTakesTheNextOnesUntilOneIsFree) {
  const struct Caso {
    const char* nome;
    int ocupados;  // numbers from `inicio` on the authority holds under other keys
  } casos[] = {
      {"one number held", 1},
      {"three in a row", 3},
      {"a restore 25 sales behind, past the twenty an F9 once passed", 25},
  };
  int inicio = 120;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    ui.progressTexts.clear();
    std::vector<std::string> chaves, esperados;
    for (int n = inicio; n < inicio + c.ocupados; ++n) {
      chaves.push_back(chaveDe(n));
      sefaz.authorise(chaves.back(), "ZGlnZXN0IGRlIG91dHJhIG5vdGE=");
      esperados.push_back("Número " + std::to_string(n) + " já usado na SEFAZ; tentando o próximo… (" +
                          std::to_string(n - inicio + 1) + ")");
    }
    ASSERT_TRUE(vender(*pdv)) << (ui.messages().empty() ? "" : ui.messages().back());
    const int id = ultimaVenda();
    const int numero = inicio + c.ocupados;
    EXPECT_EQ(pdv->modalResult, ModalResult::None);
    EXPECT_EQ(ui.progressTexts, esperados);
    EXPECT_EQ(coluna(id, "NUMERO"), std::to_string(numero));
    EXPECT_EQ(coluna(id, "EMITIDA"), "S");
    const std::string chave = coluna(id, "CHAVENFE");
    EXPECT_EQ(fiscal::ExtrairCNPJCPFChaveAcesso(chave), kCnpj);
    EXPECT_EQ(std::stoi(chave.substr(25, 9)), numero);
    EXPECT_EQ(sefaz.authorisations().back().key, chave);
    EXPECT_TRUE(std::filesystem::exists(raiz / "Docs" / (chave + "-nfe.xml")));
    EXPECT_EQ(ultimoNumero(), std::to_string(numero));
    EXPECT_EQ(scalar("select DESCRICAO from financeiro where ORIGEM_ID = " + std::to_string(id)),
              "NFC-e " + std::to_string(numero));
    // Each held number logged with its key, the sale's row and the number.
    std::string log;
    for (size_t i = 0; i < chaves.size(); ++i)
      log += (i ? "," : "") + std::to_string(inicio + static_cast<int>(i)) + " " + chaves[i] + " " + std::to_string(id);
    EXPECT_EQ(scalar("select coalesce(group_concat(concat(VALOR, ' ', CAMPOCHAR, ' ', CAMPOID) order by "
                     "ARQUIVOLOG_ID), '') from arquivolog where ACAO = 'NFC-e número ocupado na SEFAZ' and "
                     "CAMPOID = " +
                     std::to_string(id)),
              log);
    EXPECT_EQ(scalar("select count(*) from arquivolog where ACAO = 'NFC-e envio incerto'"), "0");
    inicio = numero + 1;
  }
}

// A restore 25 sales behind: the cashier sells three sales with no level-1 step, the first passing
// every held number, and "Notas a recuperar" then lists each of them with its key.
TEST_F(NumeracaoSefazTest, ACashierSellsAfterARestoreBehindTheAuthorityAndEveryHeldNumberWaitsForRecovery) {
  std::vector<std::string> chaves;
  for (int n = 120; n < 145; ++n) {
    chaves.push_back(chaveDe(n));
    sefaz.authorise(chaves.back(), "ZGlnZXN0IGRlIG91dHJhIG5vdGE=");
  }
  std::string numeros;
  for (int venda = 0; venda < 3; ++venda) {
    const auto inicio = std::chrono::steady_clock::now();
    ASSERT_TRUE(vender(*pdv)) << (ui.messages().empty() ? "" : ui.messages().back());
    // Printed for the bench's README, never judged here.
    if (venda == 0)
      std::printf("first sale past 25 held numbers: %.0f ms\n",
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    numeros += coluna(ultimaVenda(), "EMITIDA") + coluna(ultimaVenda(), "NUMERO") + " ";
  }
  EXPECT_EQ(numeros, "S145 S146 S147 ");
  EXPECT_EQ(ui.progressTexts.size(), 25u);
  EXPECT_EQ(ui.progressTexts.back(), "Número 144 já usado na SEFAZ; tentando o próximo… (25)");
  const auto notas = frontend::notas_a_recuperar::listar(*db);
  ASSERT_EQ(notas.size(), chaves.size());
  for (size_t i = 0; i < notas.size(); ++i) {
    EXPECT_EQ(notas[i].numero, 120 + static_cast<long long>(i));
    EXPECT_EQ(notas[i].chave, chaves[i]);
    EXPECT_EQ(notas[i].origem, "sefaz");
  }
  EXPECT_EQ(frontend::notas_a_recuperar::aviso(notas),
            "A SEFAZ tem 25 notas que não estão no banco de dados (a primeira: NFC-e nº 120, série 1). Abra NFC-e → "
            "Notas a recuperar.");
}

// The series' last number held too ends the search: that number logged like the others, the sale
// refused with what to do, nothing voided or skipped.
TEST_F(NumeracaoSefazTest, F9StopsAtTheSeriesLastNumberLoggingItWhenTheAuthorityHoldsItToo) {
  nivel.reset();
  db->executarSql("update nfe_info set NUMERO = 999999997 where TIPOIMPRESSAO = 4");
  nivel.emplace(*db, 3, 3);
  std::vector<std::string> chaves;
  for (int n = 999999998; n <= 999999999; ++n) {
    chaves.push_back(chaveDe(n));
    sefaz.authorise(chaves.back(), "ZGlnZXN0IGRlIG91dHJhIG5vdGE=");
  }
  ui.confirms = {false};  // "Deseja imprimir a nota mesmo assim?"
  std::string erro;
  try {
    vender(*pdv);
  } catch (const std::exception& e) {
    erro = e.what();
  }
  EXPECT_EQ(erro,
            "A numeração da série 1 está atrás da SEFAZ (a nota nº 999999999 já foi autorizada com a chave " +
                chaves.back() +
                "). Recupere as notas emitidas depois do último backup em NFC-e → Notas a recuperar e tente de novo.");
  EXPECT_EQ(pdv->modalResult, ModalResult::Cancel);
  const int id = ultimaVenda();
  EXPECT_EQ(coluna(id, "NUMERO"), "999999999");
  EXPECT_EQ(coluna(id, "EMITIDA"), "E");
  EXPECT_EQ(ui.progressTexts, std::vector<std::string>{"Número 999999998 já usado na SEFAZ; tentando o próximo… (1)"});
  EXPECT_EQ(scalar("select group_concat(CAMPOCHAR order by ARQUIVOLOG_ID) from arquivolog where ACAO = 'NFC-e "
                   "número ocupado na SEFAZ'"),
            chaves[0] + "," + chaves[1]);
  EXPECT_EQ(ultimoNumero(), "999999999");
}

// A 539 whose key the authority does not confirm is the refusal it always was.
TEST_F(NumeracaoSefazTest, F9KeepsARefusalWhoseHeldKeyTheAuthorityDoesNotConfirm) {
  // The batch on an address of its own answering 539 with a key the authority never authorised.
  testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                         "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/lote") + "\nNfeRetAutorizacao_4.00=" +
                             sefaz.url("/ws/lote") + "\nNfeConsultaProtocolo_4.00=" + sefaz.url("/ws/nfce") +
                             "\nURL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
                             "\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n");
  const std::string estranha = chaveDe(120);
  const std::string motivo =
      "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso [chNFe:" + estranha + "][nRec:351000000000001]";
  sefaz.script(
      "/ws/lote",
      {{200,
        {},
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\"><retEnviNFe "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009"
        "</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}"
        "</dhRecbto><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009</verAplic>"
        "<chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><digVal>{digVal}</digVal><cStat>539</cStat>"
        "<xMotivo>" +
            motivo + "</xMotivo></infProt></protNFe></retEnviNFe></nfeResultMsg></soap:Body></soap:Envelope>"}});
  pdv = caixa(*fctx, ui);
  ui.confirms = {false};
  std::string erro;
  try {
    vender(*pdv);
  } catch (const std::exception& e) {
    erro = e.what();
  }
  EXPECT_EQ(erro, "A SEFAZ recusou a nota 120: 539 - " + motivo);
  EXPECT_EQ(coluna(ultimaVenda(), "EMITIDA"), "E");
  EXPECT_EQ(coluna(ultimaVenda(), "NUMERO"), "120");
  EXPECT_EQ(ui.progressTexts, std::vector<std::string>{});
  EXPECT_EQ(scalar("select count(*) from arquivolog where ACAO = 'NFC-e número ocupado na SEFAZ'"), "0");
  EXPECT_EQ(ultimoNumero(), "120");
}

// ---- the uncertain-send question, per station ----

// Tills of one login at two stations (two root folders, as two tills on one machine): a sale left
// unsettled at one (its till killed after F9's commit) is named and asked about only at that
// station, by the same operator, also after the till is started again there.
TEST_F(NumeracaoSefazTest, ASaleLeftUnsettledIsAskedAboutOnlyAtItsOwnStationByItsOwnOperator) {
  testsupport::TempDir outraRaiz;
  const std::string estacaoA = platform::station::id(raiz.path());
  const std::string estacaoB = platform::station::id(outraRaiz.path());
  ASSERT_NE(estacaoA, estacaoB);
  EXPECT_EQ(pdv->estacao, estacaoA);
  EXPECT_EQ(platform::station::id(raiz.path()), estacaoA);  // kept in the folder

  // The till at station A dies between F9's commit and the send.
  pdv->substituirEnvio = [](FrmCadNFCeDados&) {};
  ASSERT_TRUE(vender(*pdv));
  const int morta = ultimaVenda();
  ASSERT_EQ(coluna(morta, "EMITIDA"), "N");
  pdv.reset();
  const std::string aviso = "NFC-e sem confirmação da SEFAZ: nº " + coluna(morta, "NUMERO") +
                            ". Use \"Transmitir para SEFAZ\" na lista de NFC-e.";

  const struct Caso {
    const char* nome;
    bool estacaoA;
    std::string operador;
    bool pergunta;
  } casos[] = {
      {"another station under the same login", false, "3", false},
      {"the same station under another login", true, "4", false},
      {"the same station and login, the till started again", true, "3", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    usuario.sUserID = c.operador;
    nivel.reset();
    nivel.emplace(*db, 3, std::stoi(c.operador));
    Estacao e(usuario, clock, janelas, componentes->arquivoIni());
    std::unique_ptr<FrmCadNFCeDados> p;
    {
      testsupport::ScopedEnv naRaiz("CORVANEX_ROOT", (c.estacaoA ? raiz.path() : outraRaiz.path()).c_str());
      p = caixa(e.fctx, e.ui);
    }
    EXPECT_EQ(p->estacao, c.estacaoA ? estacaoA : estacaoB);
    EXPECT_EQ(std::count_if(e.ui.shown.begin(), e.ui.shown.end(), [&](const auto& s) { return s.text == aviso; }),
              c.pergunta ? 1 : 0);
    p->substituirEnvio = envioAcertado;
    e.ui.shown.clear();
    e.ui.confirms = {false};
    const bool gravou = vender(*p);
    const bool perguntou = std::any_of(e.ui.shown.begin(), e.ui.shown.end(),
                                       [](const auto& s) { return s.text == FrmCadNFCeDados::kPerguntaVendaIncerta; });
    EXPECT_EQ(perguntou, c.pergunta);
    EXPECT_EQ(gravou, !c.pergunta);
    p.reset();
  }
  EXPECT_EQ(coluna(morta, "EMITIDA"), "N");
}

// Two tills of one login at two stations, each with a sale in flight at once: neither asks about
// the other's; each mark carries its own station.
TEST_F(NumeracaoSefazTest, TwoStationsUnderOneLoginNeverAskAboutEachOthersSaleInFlight) {
  testsupport::TempDir outraRaiz;
  Estacao b(usuario, clock, janelas, componentes->arquivoIni());
  std::unique_ptr<FrmCadNFCeDados> caixaB;
  {
    testsupport::ScopedEnv naRaiz("CORVANEX_ROOT", outraRaiz.path().c_str());
    caixaB = caixa(b.fctx, b.ui);
  }
  // Each sale's send held "in flight" while the other till rings up and presses F9.
  bool dentroA = false, dentroB = false;
  pdv->substituirEnvio = [&](FrmCadNFCeDados&) {
    dentroA = true;
    EXPECT_TRUE(vender(*caixaB));
    dentroA = false;
  };
  caixaB->substituirEnvio = [&](FrmCadNFCeDados&) { dentroB = true; };
  ASSERT_TRUE(vender(*pdv));
  EXPECT_TRUE(dentroB);
  for (const auto* u : {&ui, &b.ui})
    for (const auto& s : u->shown) EXPECT_NE(s.text, FrmCadNFCeDados::kPerguntaVendaIncerta);
  EXPECT_EQ(scalar("select group_concat(CAMPOSTRING order by CAMPOID separator ' ') from arquivolog where ACAO = "
                   "'NFC-e envio incerto'"),
            pdv->estacao + " " + caixaB->estacao);
  caixaB.reset();
}

}  // namespace
