// The plans of the point of sale's product look-ups on the filled plans database: its opening, a new
// sale, a scanned code, the typed code and description, a product chosen by its id and the item's
// row read when it is added reach produto through its indexes, and none of them reads the products
// as a list.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <chrono>
#include <cstdio>
#include <regex>

#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/planos.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class PlanosPdvTest : public PlanosFixture {
 protected:
  void SetUp() override {
    PlanosFixture::SetUp();
    dmNFE = std::make_unique<DmNFE>(*db);
    componentes = std::make_unique<frontend::FabricaComponenteFiscal>(*db, raiz.path() / "vondrel.ini");
    fctx = std::make_unique<FiscalContext>(FiscalContext{*ctx, *dmNFE, *componentes});
  }
  void TearDown() override {
    fctx.reset();
    componentes.reset();
    dmNFE.reset();
  }

  testsupport::TempDir raiz;
  testsupport::ScopedEnv envRaiz{"CORVANEX_ROOT", raiz.path().c_str()};
  std::unique_ptr<DmNFE> dmNFE;
  std::unique_ptr<frontend::FabricaComponenteFiscal> componentes;
  std::unique_ptr<FiscalContext> fctx;
};

TEST_F(PlanosPdvTest, TheLookUpsReadProductsThroughTheirIndexesAndNeverAsAList) {
  // An active product of the fill with a bar code: the last one, so a look-up in name or code order
  // that read from the table's start would have far to go.
  QSqlQuery p = db->session().execBound(
      "select produto_id, cEAN, DESCRICAO from produto where ativo = 'S' and coalesce(cEAN, '') <> '' and "
      "coalesce(DESCRICAO, '') <> '' and PRECO > 0 order by produto_id desc limit 1",
      {});
  ASSERT_TRUE(p.next());
  const int id = p.value(0).toInt();
  const std::string cean = p.value(1).toString().toStdString();
  const std::string inicio = p.value(2).toString().left(3).toStdString();

  FrmCadNFCeDados pdv(*fctx, ui);
  pdv.modoNovo = true;
  pdv.emit_nfce_id = 1;
  const auto enviados = capturar([&] {
    pdv.FormCreate();
    pdv.FormActivate();
    pdv.edtPesEan = cean;
    pdv.lerCodigoDeBarras();
    pdv.campopesq = 1;
    pdv.buscarPorDescricao(inicio);
    pdv.campopesq = 0;
    pdv.buscarPorCodigo(cean.substr(0, 4));
    pdv.escolherPorDescricao(id);
    pdv.confirmarProduto();
    // What a sale's end does before the next one.
    pdv.novaNFCe();
  });
  pdv.descartarVenda();
  EXPECT_TRUE(planos::semVarredura(enviados));
  // The product statements sent: each a look-up with its key and a bound on its rows.
  const std::regex deProduto("\\bfrom\\s+produto\\b", std::regex::icase);
  const std::regex comChave(
      "where ativo = 'S' and (cEAN = .* and binary cEAN = binary .*limit 1|DESCRICAO like .* limit 50|cEAN like .* "
      "limit 50|produto_id = .* limit 1)$|where produto_id = .* and ativo = 'S'$|"
      "from produto where ativo >= 'S' and ativo <= 'S' and DESCRICAO like .* limit 50$");
  int consultas = 0;
  for (const std::string& sql : enviados) {
    if (!std::regex_search(sql, deProduto)) continue;
    ++consultas;
    EXPECT_TRUE(std::regex_search(sql, comChave)) << sql;
  }
  // The scan and its item, the two typings, the choice by id and its item.
  EXPECT_EQ(consultas, 6);
}

}  // namespace

namespace {

std::string mostrados(const testsupport::ScriptedUi& ui) {
  std::string r;
  for (const std::string& m : ui.messages()) r += "\n  " + m;
  return r;
}

// Five sales of five items each, rung up and finished with F9 as the cashier does, the note signed
// and sent to the loopback authority (which keeps state) and the receipt printed. From the key
// press to the next sale ready, each sale sends at most 21 statements and reads at most 60 rows,
// as the server counts them on the till's own connection: the rows of a sale go in a few
// statements, inserted with the taxes their document declares (no update after them), what does
// not change between sales is read once, and the unsettled-sales question reads only this
// station's marks.
// The rows are those read from the shop's tables (the server's statistics per table): the session's
// own counters also take the rows the server reads in its system tables to load routines and
// triggers again, which it does whenever any session of the server (another test's database being
// made) creates a routine.
// Over a network each command the server answers is a wait: a sale, from its first item to the next
// sale ready, makes at most 32 round trips, and from F9 on at most three more than its statements'
// bound; no statement is reset before it runs (a reset is a round trip of its own).
TEST_F(PlanosPdvTest, FNineSendsFewStatementsAndReadsFewRowsFromTheKeyToTheNextSale) {
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::writeFile(raiz.path() / "FyxoNFeServicos.ini", sefazteste::servicosNFCe(sefaz));
  testsupport::FakeSefaz::Reply autoridade;
  autoridade.authority = true;
  sefaz.script("/ws/nfce", {autoridade});
  testsupport::writeFile(componentes->arquivoIni(),
                         "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                             sefazteste::pki("empresa.pfx") +
                             "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\nIdToken=1\n"
                             "Token=123456789012345678901234567890123456\n[WebService]\nUF=SP\nAmbiente=1\n"
                             "Aguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n");
  componentes->setArquivoCA(sefazteste::pki("ca-rfb.pem"));
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + (raiz.path() / "caixa.pdf").string()).c_str()};
  db->nomeimpressora = "Caixa";
  db->LeitorCB = false;

  std::vector<int> produtos;
  {
    QSqlQuery p = db->session().execBound(
        "select produto_id from produto where ativo = 'S' and PRECO > 0 order by produto_id limit 5", {});
    while (p.next()) produtos.push_back(p.value(0).toInt());
  }
  ASSERT_EQ(produtos.size(), 5u);

  FrmCadNFCeDados pdv(*fctx, ui);
  pdv.impressoraInstalada = [](const std::string&) { return true; };
  pdv.modoNovo = true;
  pdv.emit_nfce_id = 1;
  ASSERT_TRUE(pdv.FormCreate()) << mostrados(ui);
  pdv.FormActivate();

  // Sale 0 is the program's first: the database module learns the tables' columns as it first
  // writes each (once per program), so it is rung up and sent but not counted.
  for (int venda = 0; venda <= 5; ++venda) {
    SCOPED_TRACE("sale " + std::to_string(venda));
    std::vector<planos::Contagem> contagens;
    bool gravou = false;
    size_t itensNaVenda = 0;
    double ms = 0;  // printed for the record, never judged
    const auto enviados = planos::capturarComandos([&] {
      contagens = planos::contarEtapas(
          db->session().database(),
          {[&] {
             for (size_t i = 0; i < produtos.size(); ++i) {
               pdv.campopesq = 1;
               pdv.escolherPorDescricao(produtos[i]);
               pdv.edtQuantidade = std::to_string(1 + i % 3);
               pdv.confirmarProduto();
             }
           },
           [&] {
             itensNaVenda = pdv.dmNFE().memProdutos.linhas().size();
             if (itensNaVenda != produtos.size()) return;
             const auto inicio = std::chrono::steady_clock::now();
             gravou = pdv.concluirVenda();
             ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
           }});
    });
    ASSERT_EQ(itensNaVenda, produtos.size()) << mostrados(ui);
    ASSERT_TRUE(gravou) << mostrados(ui);
    ASSERT_EQ(pdv.modalResult, ModalResult::None) << mostrados(ui);
    QSqlQuery n = db->session().execBound("select EMITIDA from nfe_dados where NFE_DADOS_ID = ?", {pdv.idGravado});
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.value(0).toString().toStdString(), "S") << mostrados(ui);
    // The statements of the log between the readings of the counters: the ringing up, then F9's.
    std::string listaDaVenda, lista;
    int leituras = 0;
    for (const std::string& s : enviados) {
      if (s == std::string("Query: ") + planos::kLeituraDaContagem) {
        ++leituras;
        continue;
      }
      if (leituras < 2) continue;
      listaDaVenda += "\n  " + s.substr(0, 160);
      if (leituras == 3) lista += "\n  " + s.substr(0, 160);
    }
    const planos::Contagem& itens = contagens.at(0);
    const planos::Contagem& contagem = contagens.at(1);
    planos::Contagem venda5 = itens;
    venda5.comandos += contagem.comandos;
    venda5.idasEVoltas += contagem.idasEVoltas;
    for (const auto& [nome, valor] : contagem.porComando) venda5.porComando[nome] += valor;
    std::printf("sale %d: %lld statements, %lld rows read of the shop's tables (session: %s), F9 %.1f ms; "
                "round trips %lld from the first item, %lld from F9 (%s)\n",
                venda, contagem.comandos, contagem.linhasDoBanco, planos::descrever(contagem).c_str(), ms,
                venda5.idasEVoltas, contagem.idasEVoltas, planos::descreverComandos(venda5).c_str());
    if (venda == 0) continue;
    // A sale reads its product rows at least: none read means the statistics are not counting.
    EXPECT_GT(contagem.linhasDoBanco, 0);
    EXPECT_LE(contagem.linhasDoBanco, 60) << "session: " << planos::descrever(contagem)
                                          << "\nstatements sent from F9 to the next sale:" << lista;
    const auto resets = [](const planos::Contagem& c) {
      auto it = c.porComando.find("Com_stmt_reset");
      return it == c.porComando.end() ? 0LL : it->second;
    };
    struct Limite {
      const char* oQue;
      long long medido;
      long long maximo;
      const planos::Contagem& contagem;
      const std::string& enviados;
    };
    const Limite limites[] = {
        {"statements from F9 to the next sale", contagem.comandos, 21, contagem, lista},
        {"round trips from F9 to the next sale", contagem.idasEVoltas, 21 + 3, contagem, lista},
        {"round trips from the first item to the next sale", venda5.idasEVoltas, 32, venda5, listaDaVenda},
        {"statements reset from the first item to the next sale", resets(venda5), 0, venda5, listaDaVenda},
    };
    for (const Limite& l : limites)
      EXPECT_LE(l.medido, l.maximo) << l.oQue << "; commands: " << planos::descreverComandos(l.contagem)
                                    << "\nstatements sent:" << l.enviados;
    EXPECT_TRUE(pdv.vendaAberta);
  }
}

}  // namespace
