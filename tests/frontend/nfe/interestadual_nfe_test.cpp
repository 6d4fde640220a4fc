// NF-e from São Paulo to other states, on the shop's road: products and people saved through their
// editors, the states' rates kept in "Alíquotas por UF", the NF-e window driven through its
// controller and sent to the stateful fake authority. Each note is checked against the law as this
// test states it: the interstate rate (4 % for imported origins, 7 % from the South and Southeast
// to the other regions and ES, 12 % otherwise), the destination state's share of a sale to a final
// consumer without state registration, and "Consumidor final".

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/consulta_grade.h"
#include "app/janelas.h"
#include "fiscal/component/rules/validador_regras.h"
#include "fiscal/nfe/nfe_r.h"
#include "frontend/dados/finalidade_nota.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/info/frm_cad_aliquota_uf.h"
#include "frontend/info/frm_vis_aliquota_uf.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "tests/frontend/info/aliquotas_guardadas.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"
#include "tests/support/sefaz_checks.h"

namespace {

using platform::Currency;
using sefazteste::pki;
using testsupport::FakeSefaz;

// The test's own table of the states: the rates typed into "Alíquotas por UF" (internal, FCP), a
// city and a state registration valid there.
struct Estado {
  const char* uf;
  const char* interna;  // as typed
  const char* fcp;
  double R, F;
  const char* ibge;
  const char* ie;
};
const Estado kEstados[] = {
    {"SP", "18", "0", 18, 0, "3550308", "110042490114"},
    {"MG", "18", "2", 18, 2, "3106200", "0623079040081"},
    {"RJ", "20", "2", 20, 2, "3304557", "99999993"},
    {"BA", "20,5", "2", 20.5, 2, "2927408", "12345663"},
    {"ES", "17", "0", 17, 0, "3205309", "999999990"},
};

// The interstate rates of the law, as this test reads it.
double interestadual(const std::string& de, const std::string& para, int origem) {
  if (origem == 1 || origem == 2 || origem == 3 || origem == 8) return 4;
  const std::set<std::string> sulSudesteSemES = {"SP", "RJ", "MG", "PR", "SC", "RS"};
  if (sulSudesteSemES.count(de) && !sulSudesteSemES.count(para)) return 7;
  return 12;
}

// An amount in cents, as the document carries it.
double centavos(double v) { return std::round(v * 100 + (v >= 0 ? 1e-7 : -1e-7)) / 100; }

// The goods of every note: the product's ICMS as its editor keeps it, and the item as typed.
struct Mercadoria {
  const char* descricao;
  const char* cst;     // the shown text of the editor's CST list
  const char* origem;  // the shown text of its origin list
  int codigoOrigem;
  const char* aliquota;
  const char* reducao;
  double pICMS, pRedBC;  // of the product
  bool icmsProprio;      // the CST charges the operation's own ICMS
  const char* quant;
  const char* preco;
  const char* desconto;
};
const Mercadoria kMercadorias[] = {
    {"PARAFUSO NACIONAL", "00 - Tributada Integralmente", "Nacional", 0, "18", "", 18, 0, true, "3", "12,35", ""},
    {"PARAFUSO IMPORTADO", "00 - Tributada Integralmente", "Importação Direta", 1, "18", "", 18, 0, true, "2", "7,49", "10"},
    {"PORCA IMPORTADA", "00 - Tributada Integralmente", "Importação Adq Brasil", 2, "18", "", 18, 0, true, "1", "99,99", ""},
    {"ARRUELA 40%", "00 - Tributada Integralmente", "Nacional importação > 40%", 3, "18", "", 18, 0, true, "7", "1,13", ""},
    {"ARRUELA 70%", "00 - Tributada Integralmente", "Nacional importação > 70%", 8, "18", "", 18, 0, true, "5", "3,33", ""},
    {"BROCA NACIONAL", "20", "Nacional", 0, "12", "33,33", 12, 33.33, true, "4", "25,10", "5"},
    {"BROCA IMPORTADA", "20", "Nacional importação > 70%", 8, "12", "20", 12, 20, true, "1", "150", ""},
    {"LIVRO", "40", "Nacional", 0, "18", "", 0, 0, false, "2", "45,90", ""},
};

// The operator of the states' rates list: its "Alterar" opens the editor, worked by `editar`.
class Operador : public testsupport::ScriptedUi {
 public:
  std::function<WindowResult(const WindowArgs&)> editar;
  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    if (window != janela::FrmCadAliquotaUF || !editar) return ScriptedUi::openWindow(window, args);
    return editar(args);
  }
};

class InterestadualNfeTest : public NfeFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::RecordingPreview preview;
  std::unique_ptr<FrmCadNfeDados> janela;
  std::vector<long long> produtos;
  // The recipients by state: a company with its state registration, and a private person.
  std::map<std::string, long long> contribuintes, naoContribuintes;
  // The states' rates as the test found them, put back at its end.
  std::unique_ptr<AliquotasGuardadas> guardadas;

  void SetUp() override {
    NfeFixture::SetUp();
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFe(sefaz));
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" + pki("empresa.pfx") +
                               "\nSenha=senha123\n[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n"
                               "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n");
    componentes->setArquivoCA(pki("ca-rfb.pem"));
    componentes->setPreview(&preview);
    FakeSefaz::Reply a;
    a.authority = true;
    sefaz.script("/ws/nfe", {a});
    sefaz.script("/ws/consulta", {a});

    guardadas = std::make_unique<AliquotasGuardadas>(*db);
    digitarTaxas();

    for (const Mercadoria& m : kMercadorias) produtos.push_back(produto(m));
    for (const Estado& e : kEstados) {
      using testsupport::pessoaPeloEditor;
      contribuintes[e.uf] = pessoaPeloEditor(*ctx, ui, 1,
                                             {{"NOME", std::string("COMERCIO ") + e.uf + " LTDA"},
                                              {"CPF_CNPJ", "11444777000161"},
                                              {"INSCEST", e.ie},
                                              {"CEP", "01001-000"},
                                              {"LOGRADOURO", "RUA DO COMERCIO"},
                                              {"NUMERO", "10"},
                                              {"BAIRRO", "CENTRO"}},
                                             e.ibge);
      naoContribuintes[e.uf] = pessoaPeloEditor(*ctx, ui, 0,
                                                {{"NOME", std::string("CONSUMIDOR ") + e.uf},
                                                 {"CPF_CNPJ", "52998224725"},
                                                 {"CEP", "01001-000"},
                                                 {"LOGRADOURO", "RUA DAS FLORES"},
                                                 {"NUMERO", "20"},
                                                 {"BAIRRO", "JARDIM"}},
                                                e.ibge);
    }
    // The editors' zero-quantity save movements are not the notes' concern.
    testsupport::TestDatabase::truncate({"movimento_estoque"});
    ui.shown.clear();
  }
  void TearDown() override {
    if (janela) janela->FormDestroy();
    janela.reset();
    guardadas.reset();
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    NfeFixture::TearDown();
  }

  // The test's rates, as the shop types them: "Alíquotas por UF" (as the defaults list's button
  // opens it), "Alterar" on each state's row, its two boxes, "Salvar".
  void digitarTaxas() {
    for (const Estado& e : kEstados) digitarTaxa(e.uf, e.interna, e.fcp);
  }
  void digitarTaxa(const std::string& uf, const std::string& interna, const std::string& fcp) {
    Operador operador;
    operador.editar = [&](const WindowArgs& args) {
      FrmCadAliquotaUF ed(*fctx, operador);
      ed.FormCreate();
      ed.uf = args.text("uf");
      ed.FormShow();
      EXPECT_EQ(ed.uf, uf);
      ed.edtInterna = interna;
      ed.edtFcp = fcp;
      ed.BtnGravarClick();
      return WindowResult{ed.fecharSePedido() == ModalResult::Ok, {}};
    };
    FrmVisAliquotaUF lista(*fctx, operador);
    lista.FormCreate();
    lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "UF", QString::fromStdString(uf));
    ASSERT_GE(lista.linhaAtual, 0) << uf;
    lista.abrir();
    lista.btnSairClick();
    lista.fecharSePedido();
  }

  // Saved first under the Simples Nacional (its CSOSN 102), then completed under the normal regime.
  long long produto(const Mercadoria& m) {
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    const long long id = testsupport::produtoPeloEditor(
        *ctx, ui,
        {{"DESCRICAO", m.descricao}, {"NCM", "73181500"}, {"PRECO", "10"}, {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}},
        {{"ICMS_orig", m.origem}, {"ICMS_CSON", "102"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}});
    db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
    testsupport::produtoPeloEditor(*ctx, ui, {{"ICMS_pICMS", m.aliquota}, {"ICMS_pRedBC", m.reducao}},
                                   {{"ICMS_CST", m.cst}, {"ICMS_modBC", "Valor da operação"}}, id);
    return id;
  }

  // A new note to `cliente` with every good, "Consumidor final" as given, freight 7,77.
  FrmCadNfeDados& nota(long long cliente, bool consumidorFinal) {
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->FormActivate();
    janela->setCampo(janela->nota(), "CADASTRO_ID", static_cast<int>(cliente));
    janela->aoMudarDestinatario();
    janela->aoMudarConsumidorFinal(consumidorFinal);
    for (size_t k = 0; k < produtos.size(); ++k) {
      janela->produtoSelecionado = static_cast<int>(produtos[k]);
      janela->inserirDigitado(kMercadorias[k].quant, kMercadorias[k].preco, kMercadorias[k].desconto);
    }
    EXPECT_EQ(janela->itens().size(), produtos.size()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    janela->digitar("Valor do Frete", "7,77");
    return *janela;
  }

  // A new note to `cliente`, "Consumidor final" as given, without items yet.
  FrmCadNfeDados& notaVazia(long long cliente, bool consumidorFinal) {
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->FormActivate();
    janela->setCampo(janela->nota(), "CADASTRO_ID", static_cast<int>(cliente));
    janela->aoMudarDestinatario();
    janela->aoMudarConsumidorFinal(consumidorFinal);
    return *janela;
  }
  void inserir(long long produto, const std::string& quant, const std::string& preco) {
    const size_t antes = janela->itens().size();
    janela->produtoSelecionado = static_cast<int>(produto);
    janela->inserirDigitado(quant, preco, "");
    ASSERT_EQ(janela->itens().size(), antes + 1) << (ui.shown.empty() ? "" : ui.shown.back().text);
  }

  std::string coluna(const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(janela->idnfe));
  }

  // The authorised note as filed: schema-valid, read back into a tree.
  fiscal::nfe::NFe notaArquivada() {
    const std::string chave = coluna("CHAVENFE");
    const std::string xml = testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"));
    const auto erros =
        testsupport::validateAgainst(xml, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    EXPECT_TRUE(erros.empty()) << erros.front();
    fiscal::nfe::NFe n;
    fiscal::nfe::NFeR r(n);
    r.Leitor.setArquivo(xml);
    EXPECT_TRUE(r.LerXml());
    return n;
  }
};

struct Caso {
  int crt;
  const char* uf;
  bool contribuinte;
  bool consumidorFinal;
};

TEST_F(InterestadualNfeTest, EachNoteCarriesTheLawsRatesAndTheDestinationsShareAsTheTestComputesThem) {
  std::vector<Caso> casos;
  // CRT 2 (the Simples over its sub-limit) pays its ICMS as CRT 3 does: to a contributor in MG and to
  // private persons in RJ and MG.
  for (int crt : {3, 2, 1})
    for (const Estado& e : kEstados) {
      if (crt == 2 && std::string(e.uf) != "MG" && std::string(e.uf) != "RJ") continue;
      // A company buying for resale in MG and BA; for its own use elsewhere.
      const bool revenda = std::string(e.uf) == "MG" || std::string(e.uf) == "BA";
      casos.push_back({crt, e.uf, true, !revenda});
      casos.push_back({crt, e.uf, false, true});
    }
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("CRT ") + std::to_string(c.crt) + " " + c.uf +
                 (c.contribuinte ? " contribuinte" : " não contribuinte") + (c.consumidorFinal ? " final" : " revenda"));
    const Estado& estado = *std::find_if(std::begin(kEstados), std::end(kEstados),
                                         [&](const Estado& e) { return std::string(e.uf) == c.uf; });
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {c.crt});
    auto& j = nota(c.contribuinte ? contribuintes[c.uf] : naoContribuintes[c.uf], c.consumidorFinal);
    // What "Impostos" and the totals show before the note is built.
    const FrmCadNfeDados::PartilhaDaNota mostrada = j.partilha();
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
    EXPECT_EQ(coluna("EMITIDA"), "S");
    EXPECT_EQ(coluna("IND_FINAL"), c.consumidorFinal ? "1" : "0");
    const fiscal::nfe::NFe n = notaArquivada();
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");

    const bool fora = std::string(c.uf) != "SP";
    EXPECT_EQ(n.Ide.idDest, fora ? fiscal::doInterestadual : fiscal::doInterna);
    EXPECT_EQ(n.Ide.indFinal, c.consumidorFinal ? fiscal::cfConsumidorFinal : fiscal::cfNao);
    EXPECT_EQ(n.Dest.indIEDest, c.contribuinte ? fiscal::inContribuinte : fiscal::inNaoContribuinte);
    const bool regrasNormais = c.crt != 1;
    const bool partilha = regrasNormais && fora && !c.contribuinte && c.consumidorFinal;

    ASSERT_EQ(n.Det.Count(), static_cast<int>(std::size(kMercadorias)));
    // The window showed the very share the document declares, item by item and in sum; an issued
    // note opened again shows what it declared.
    FrmCadNfeDados emitida(*fctx, ui);
    emitida.novo = j.idnfe;
    emitida.FormActivate();
    ASSERT_TRUE(emitida.somenteLeitura());
    for (const FrmCadNfeDados::PartilhaDaNota& p : {mostrada, emitida.partilha()}) {
      ASSERT_EQ(p.itens.size(), static_cast<size_t>(n.Det.Count()));
      for (int i = 0; i < n.Det.Count(); ++i) {
        EXPECT_EQ(Currency::fromDouble(p.itens[i].vICMSUFDest), n.Det[i].Imposto.ICMSUFDest.vICMSUFDest) << i;
        EXPECT_EQ(Currency::fromDouble(p.itens[i].vFCPUFDest), n.Det[i].Imposto.ICMSUFDest.vFCPUFDest) << i;
      }
      EXPECT_EQ(Currency::fromDouble(p.icms), n.Total.ICMSTot.vICMSUFDest);
      EXPECT_EQ(Currency::fromDouble(p.fcp), n.Total.ICMSTot.vFCPUFDest);
    }
    emitida.FormDestroy();
    double vBC = 0, vICMS = 0, vFCP = 0, vUFDest = 0;
    QSqlQuery linhas = db->session().execBound(
        "select ICMS_ALIQUOTA, ICMS_VALOR, UFDEST_VALOR_BC, UFDEST_ALIQ_FCP, UFDEST_ALIQ_INTERNA, UFDEST_ALIQ_INTER, "
        "UFDEST_PERC_PARTILHA, UFDEST_VALOR_FCP, UFDEST_VALOR_ICMS, UFDEST_VALOR_ICMS_REMET from nfe_produto_nota "
        "where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID",
        {j.idnfe});
    for (int i = 0; i < n.Det.Count(); ++i) {
      SCOPED_TRACE(kMercadorias[i].descricao);
      const Mercadoria& m = kMercadorias[i];
      const auto& p = n.Det[i].Prod;
      const auto& icms = n.Det[i].Imposto.ICMS;
      const auto& uf = n.Det[i].Imposto.ICMSUFDest;
      const double valor = (p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro + n.Det[i].Imposto.IPI.vIPI).toDouble();
      const double r = interestadual("SP", c.uf, m.codigoOrigem);
      double pICMS = 0;
      if (regrasNormais && m.icmsProprio) pICMS = fora ? r : m.pICMS;
      const double bc = regrasNormais && m.icmsProprio ? centavos(valor * (100 - m.pRedBC) / 100) : 0;
      EXPECT_EQ(icms.pICMS, Currency::fromDouble(pICMS));
      EXPECT_EQ(icms.vBC, Currency::fromDouble(bc));
      EXPECT_EQ(icms.vICMS, Currency::fromDouble(centavos(bc * pICMS / 100)));
      vBC += bc;
      vICMS += centavos(bc * pICMS / 100);
      ASSERT_TRUE(linhas.next());
      EXPECT_EQ(Currency::fromDouble(linhas.value(0).toDouble()), icms.pICMS);
      EXPECT_EQ(Currency::fromDouble(linhas.value(1).toDouble()), icms.vICMS);
      if (partilha && m.icmsProprio) {
        const double fcp = centavos(valor * estado.F / 100);
        const double destino = centavos(valor * std::max(estado.R - r, 0.0) / 100);
        const double esperado[] = {valor, valor, estado.F, estado.R, r, 100, fcp, destino, 0};
        const Currency lidos[] = {uf.vBCUFDest,     uf.vBCFCPUFDest, uf.pFCPUFDest,  uf.pICMSUFDest, uf.pICMSInter,
                                  uf.pICMSInterPart, uf.vFCPUFDest,  uf.vICMSUFDest, uf.vICMSUFRemet};
        for (size_t k = 0; k < std::size(lidos); ++k) EXPECT_EQ(lidos[k], Currency::fromDouble(esperado[k])) << k;
        vFCP += fcp;
        vUFDest += destino;
        // The row keeps the group (base, rates, values) as the document carries it.
        const double naLinha[] = {valor, estado.F, estado.R, r, 100, fcp, destino, 0};
        for (int k = 0; k < 8; ++k)
          EXPECT_EQ(Currency::fromDouble(linhas.value(2 + k).toDouble()), Currency::fromDouble(naLinha[k])) << k;
      } else {
        EXPECT_EQ(uf.pICMSInterPart, Currency());
        EXPECT_EQ(uf.vBCUFDest, Currency());
        for (int k = 2; k < 10; ++k) EXPECT_TRUE(linhas.value(k).isNull()) << k;
      }
    }
    const auto& t = n.Total.ICMSTot;
    EXPECT_EQ(t.vBC, Currency::fromDouble(centavos(vBC)));
    EXPECT_EQ(t.vICMS, Currency::fromDouble(centavos(vICMS)));
    EXPECT_EQ(t.vFCPUFDest, Currency::fromDouble(centavos(vFCP)));
    EXPECT_EQ(t.vICMSUFDest, Currency::fromDouble(centavos(vUFDest)));
    EXPECT_EQ(t.vICMSUFRemet, Currency());
    if (partilha) {
      EXPECT_GT(t.vICMSUFDest, Currency());
    }
    EXPECT_EQ(Currency::fromDouble(std::stod(coluna("coalesce(VALOR_FCP_UF_DEST, -1)"))), t.vFCPUFDest);
    EXPECT_EQ(Currency::fromDouble(std::stod(coluna("coalesce(VALOR_ICMS_UF_DEST, -1)"))), t.vICMSUFDest);
    EXPECT_EQ(Currency::fromDouble(std::stod(coluna("coalesce(VALOR_ICMS_UF_REMET, -1)"))), Currency());
    EXPECT_EQ(Currency::fromDouble(std::stod(coluna("VALOR_ICMS"))), t.vICMS);
  }
}

TEST_F(InterestadualNfeTest, ARecipientChosenAfterTheItemsGivesThemItsRatesAndTheOperatorMayStillChangeOne) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  auto& j = nota(naoContribuintes["SP"], true);
  const auto aliquotas = [&] {
    std::vector<double> a;
    for (const ItemNota& i : j.itens()) a.push_back(i.icms_aliquota);
    return a;
  };
  EXPECT_EQ(aliquotas(), (std::vector<double>{18, 18, 18, 18, 18, 12, 12, 0}));
  j.setCampo(j.nota(), "CADASTRO_ID", static_cast<int>(naoContribuintes["BA"]));
  j.aoMudarDestinatario();
  EXPECT_EQ(j.edfCfop, "6108");
  EXPECT_EQ(aliquotas(), (std::vector<double>{7, 4, 4, 4, 4, 7, 4, 0}));
  // The CFOPs the window gave follow the recipient: 5102 within the state, 6108 to a private person.
  for (const ItemNota& i : j.itens()) EXPECT_EQ(i.cfop, "6108") << i.descricao;
  // The values follow the rates: 3 × 12,35 at 7 %.
  EXPECT_DOUBLE_EQ(j.itens()[0].icms_valor, 2.59);
  j.setCampo(j.nota(), "CADASTRO_ID", static_cast<int>(contribuintes["RJ"]));
  j.aoMudarDestinatario();
  EXPECT_EQ(aliquotas(), (std::vector<double>{12, 4, 4, 4, 4, 12, 4, 0}));
  for (const ItemNota& i : j.itens()) EXPECT_EQ(i.cfop, "6102") << i.descricao;
  // On the "Impostos" page the operator types another rate for the first item.
  dmNFE->memProdutos.setAtual(0);
  ASSERT_TRUE(j.digitarAliquota(FrmCadNfeDados::kLegendaAliquotaIcms, "10"));
  EXPECT_DOUBLE_EQ(j.itens()[0].icms_valor, 3.71);
  // Leaving the direction or the recipient as they were keeps it.
  j.aoSairDirecao();
  j.aoMudarDestinatario();
  EXPECT_EQ(j.itens()[0].icms_aliquota, 10);
  ASSERT_TRUE(j.gravarNota());
  fiscal::FyxoNFe& componente = j.componente().NFe();
  componente.NotasFiscais().Clear();
  ASSERT_NO_THROW(frontend::gerarDocumento(*dmNFE, componente, j.idnfe, {clock.now(), {}}));
  const auto& n = componente.NotasFiscais().Items(0).NFe();
  EXPECT_EQ(n.Det[0].Imposto.ICMS.pICMS, Currency::fromInt(10));
  EXPECT_EQ(n.Det[5].Imposto.ICMS.pICMS, Currency::fromInt(12));
  // Back to a recipient of the issuer's state: the products' own rates.
  j.setCampo(j.nota(), "CADASTRO_ID", static_cast<int>(contribuintes["SP"]));
  j.aoMudarDestinatario();
  EXPECT_EQ(aliquotas(), (std::vector<double>{18, 18, 18, 18, 18, 12, 12, 0}));
}

TEST_F(InterestadualNfeTest, ANewNoteIsForAFinalConsumerAndNoneWithoutStateRegistrationCanBeOtherwise) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->FormActivate();
  EXPECT_TRUE(janela->consumidorFinal());
  EXPECT_EQ(janela->nota().fieldByName("IND_FINAL").toInt(), 1);

  for (const long long pessoa : {naoContribuintes["SP"], naoContribuintes["RJ"]}) {
    auto& j = nota(pessoa, false);
    ui.shown.clear();
    EXPECT_FALSE(j.gravarNota());
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, FrmCadNfeDados::kMsgConsumidorFinal);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
    EXPECT_EQ(scalar("select count(*) from movimento_estoque"), "0");
  }
  // A saved note of a private person changed to "Não" keeps its row as it was.
  auto& j = nota(naoContribuintes["RJ"], true);
  ASSERT_TRUE(j.gravarNota());
  const std::string antes = coluna("concat(IND_FINAL, '/', VALOR_NF, '/', NUMERO)");
  j.aoMudarConsumidorFinal(false);
  j.digitar("Valor do Frete", "1,00");
  ui.shown.clear();
  EXPECT_FALSE(j.gravarNota());
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text, FrmCadNfeDados::kMsgConsumidorFinal);
  EXPECT_EQ(coluna("concat(IND_FINAL, '/', VALOR_NF, '/', NUMERO)"), antes);
  // A company with its registration may buy for resale.
  auto& revenda = nota(contribuintes["RJ"], false);
  EXPECT_EQ(revenda.edfCfop, "6102");
  ASSERT_TRUE(revenda.gravarNota());
  EXPECT_EQ(coluna("IND_FINAL"), "0");
}

TEST_F(InterestadualNfeTest, ANoteDueTheShareOfAStateWithoutItsRateIsNotSent) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const std::string mensagem = "Alíquota interna de MG não cadastrada: Informações da NF-e → Alíquotas por UF";
  // The internal rate typed as 0, then the row gone.
  for (const bool semLinha : {false, true}) {
    SCOPED_TRACE(semLinha ? "no row" : "rate 0");
    if (semLinha)
      db->executarSql("delete from aliquota_uf where UF = 'MG'");
    else
      digitarTaxa("MG", "0", "2");
    const size_t pedidos = sefaz.requests().size();
    auto& j = nota(naoContribuintes["MG"], true);
    ui.shown.clear();
    j.gravarEEnviar();
    EXPECT_FALSE(j.fechar);
    EXPECT_TRUE(j.envioFalhou);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, mensagem);
    // Saved as it was typed, never sent.
    EXPECT_EQ(sefaz.requests().size(), pedidos);
    EXPECT_EQ(coluna("EMITIDA"), "G");
    EXPECT_EQ(coluna("coalesce(CHAVENFE, '')"), "");
    EXPECT_EQ(coluna("coalesce(VALOR_ICMS_UF_DEST, -1)"), "-1");
    // A company of the same state owes no share: its note goes.
    auto& k = nota(contribuintes["MG"], true);
    k.gravarEEnviar();
    EXPECT_TRUE(k.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  }
}


// --- The table of documents: regime × code × recipient -------------------------------------------

// The goods of the table, one per code: the product's record as its editor keeps it under each
// regime (CST for the normal regime, CSOSN for the Simples Nacional).
struct Codigo {
  const char* descricao;
  const char* cst;    // the editor's CST list
  const char* csosn;  // its CSOSN list
  const char* origem;
  int codigoOrigem;
  const char* aliquota;
  double pICMS;
  const char* cest;    // a good under substitution has one
  bool substituicao;   // CST 60 / CSOSN 500: its ICMS was retained before it reached the shop
  bool icmsProprio;    // the CST charges the operation's own ICMS
  const char* quant;
  const char* preco;
};
const Codigo kCodigos[] = {
    {"CANETA NACIONAL", "00 - Tributada Integralmente", "102", "Nacional", 0, "18", 18, "", false, true, "3", "12,35"},
    {"CANETA IMPORTADA", "00 - Tributada Integralmente", "102", "Importação Direta", 1, "18", 18, "", false, true, "2",
     "7,49"},
    {"REFRIGERANTE", "60", "500", "Nacional", 0, "", 0, "0300700", true, false, "6", "4,99"},
    {"LIVRO", "40", "400", "Nacional", 0, "", 0, "", false, false, "1", "45,90"},
};

// A row of the table: the issuer's regime, the recipient and whether it buys as the final consumer.
struct Linha {
  int crt;
  const char* uf;
  bool contribuinte;
  bool consumidorFinal;
  std::string nome() const {
    return std::string("CRT ") + std::to_string(crt) + " " + uf + (contribuinte ? " contribuinte" : " não contribuinte");
  }
  bool interestadual() const { return std::string(uf) != "SP"; }
};

// The CFOP the test expects of a sale (its own reading of the national CFOP table).
std::string cfopEsperado(const Linha& l, const Codigo& c) {
  if (!l.interestadual()) return c.substituicao ? "5405" : "5102";
  if (!l.contribuinte) return "6108";
  return c.substituicao ? "6404" : "6102";
}

// What one column checks of one item: the test's own computation against the document as filed.
// Other checks of a row (CEST, approximate taxes) join as further columns.
struct Celula {
  const Linha& linha;
  const Estado& estado;
  const Codigo& codigo;
  const fiscal::nfe::DetCollectionItem& det;
};
using Coluna = std::pair<const char*, std::function<void(const Celula&)>>;

const std::vector<Coluna>& colunasDaTabela() {
  static const std::vector<Coluna> colunas = {
      {"CFOP proposto", [](const Celula& c) { EXPECT_EQ(c.det.Prod.CFOP, cfopEsperado(c.linha, c.codigo)); }},
      {"alíquota do ICMS",
       [](const Celula& c) {
         double pICMS = 0;
         if (c.linha.crt == 3 && c.codigo.icmsProprio)
           pICMS = c.linha.interestadual() ? interestadual("SP", c.linha.uf, c.codigo.codigoOrigem) : c.codigo.pICMS;
         EXPECT_EQ(c.det.Imposto.ICMS.pICMS, Currency::fromDouble(pICMS));
       }},
      {"partilha",
       [](const Celula& c) {
         const auto& p = c.det.Prod;
         const auto& g = c.det.Imposto.ICMSUFDest;
         const bool devida = c.linha.crt == 3 && c.linha.interestadual() && !c.linha.contribuinte &&
                             c.linha.consumidorFinal && c.codigo.icmsProprio;
         if (!devida) {
           EXPECT_EQ(g.pICMSInterPart, Currency());
           EXPECT_EQ(g.vBCUFDest, Currency());
           EXPECT_EQ(g.vICMSUFDest, Currency());
           return;
         }
         const double valor = (p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro + c.det.Imposto.IPI.vIPI).toDouble();
         const double r = interestadual("SP", c.linha.uf, c.codigo.codigoOrigem);
         const double esperado[] = {valor,   valor, c.estado.F, c.estado.R, r, 100, centavos(valor * c.estado.F / 100),
                                    centavos(valor * std::max(c.estado.R - r, 0.0) / 100), 0};
         const Currency lidos[] = {g.vBCUFDest,     g.vBCFCPUFDest, g.pFCPUFDest,  g.pICMSUFDest, g.pICMSInter,
                                   g.pICMSInterPart, g.vFCPUFDest,  g.vICMSUFDest, g.vICMSUFRemet};
         for (size_t k = 0; k < std::size(lidos); ++k) EXPECT_EQ(lidos[k], Currency::fromDouble(esperado[k])) << k;
       }},
  };
  return colunas;
}

class TabelaDocumentosTest : public InterestadualNfeTest {
 protected:
  std::vector<long long> bens;

  void SetUp() override {
    InterestadualNfeTest::SetUp();
    for (const Codigo& c : kCodigos) bens.push_back(bem(c));
    testsupport::TestDatabase::truncate({"movimento_estoque"});
    ui.shown.clear();
  }

  // Saved first under the Simples Nacional (its CSOSN and CEST), then completed under the normal
  // regime (its CST and rate), as a shop changing regime keeps its records.
  long long bem(const Codigo& c) {
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    testsupport::Caixas caixas = {
        {"DESCRICAO", c.descricao}, {"NCM", "22021000"}, {"PRECO", "10"}, {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}};
    if (*c.cest) caixas.push_back({"CEST", c.cest});
    const long long id = testsupport::produtoPeloEditor(
        *ctx, ui, caixas, {{"ICMS_orig", c.origem}, {"ICMS_CSON", c.csosn}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}});
    db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
    testsupport::produtoPeloEditor(*ctx, ui, {{"ICMS_pICMS", c.aliquota}},
                                   {{"ICMS_CST", c.cst}, {"ICMS_modBC", "Valor da operação"}}, id);
    return id;
  }

  const Estado& estado(const std::string& uf) {
    return *std::find_if(std::begin(kEstados), std::end(kEstados), [&](const Estado& e) { return e.uf == uf; });
  }
};

TEST_F(TabelaDocumentosTest, EachSaleCarriesTheCfopRatesAndShareTheTestComputesForEveryCodeAndRecipient) {
  std::vector<Linha> linhas;
  for (int crt : {3, 1}) {
    linhas.push_back({crt, "SP", true, true});    // within the state
    linhas.push_back({crt, "MG", true, false});   // a company in another state, for resale
    linhas.push_back({crt, "RJ", false, true});   // a private person in another state
  }
  for (const Linha& l : linhas) {
    SCOPED_TRACE(l.nome());
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {l.crt});
    auto& j = notaVazia(l.contribuinte ? contribuintes[l.uf] : naoContribuintes[l.uf], l.consumidorFinal);
    for (size_t k = 0; k < bens.size(); ++k) inserir(bens[k], kCodigos[k].quant, kCodigos[k].preco);
    j.digitar("Valor do Frete", "3,33");
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
    const fiscal::nfe::NFe n = notaArquivada();
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
    EXPECT_EQ(n.Ide.idDest, l.interestadual() ? fiscal::doInterestadual : fiscal::doInterna);
    ASSERT_EQ(n.Det.Count(), static_cast<int>(std::size(kCodigos)));
    QSqlQuery cfops = db->session().execBound(
        "select PROD_CFOP from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID", {j.idnfe});
    for (int i = 0; i < n.Det.Count(); ++i) {
      const Celula celula{l, estado(l.uf), kCodigos[i], n.Det[i]};
      for (const auto& [nome, conferir] : colunasDaTabela()) {
        SCOPED_TRACE(std::string(kCodigos[i].descricao) + " / " + nome);
        conferir(celula);
      }
      ASSERT_TRUE(cfops.next());
      EXPECT_EQ(cfops.value(0).toString().toStdString(), cfopEsperado(l, kCodigos[i]));
    }
  }
}

TEST_F(TabelaDocumentosTest, ACfopTypedIntoTheBoxAppliesAsTypedToTheItemsAddedAfterIt) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  auto& j = notaVazia(naoContribuintes["RJ"], true);
  EXPECT_EQ(j.edfCfop, "6108");
  inserir(bens[2], "1", "4,99");
  // The shop's accountant wants 6404 for substituted goods sold to private persons elsewhere.
  j.digitarCfop("6404");
  inserir(bens[2], "1", "4,99");
  const auto cfops = [&] {
    std::vector<std::string> r;
    for (const ItemNota& i : j.itens()) r.push_back(i.cfop);
    return r;
  };
  EXPECT_EQ(cfops(), (std::vector<std::string>{"6108", "6404"}));
  // Another recipient: the window's own CFOP follows it, the typed one stays, and the box shows the
  // new proposal again.
  j.setCampo(j.nota(), "CADASTRO_ID", static_cast<int>(contribuintes["SP"]));
  j.aoMudarDestinatario();
  EXPECT_EQ(j.edfCfop, "5102");
  EXPECT_FALSE(j.cfopDigitado());
  EXPECT_EQ(cfops(), (std::vector<std::string>{"5405", "6404"}));
  // The proposal's text typed is the operator's choice too: the substituted good goes 5102 as typed.
  inserir(bens[2], "1", "4,99");
  j.digitarCfop("5102");
  inserir(bens[2], "1", "4,99");
  EXPECT_EQ(cfops(), (std::vector<std::string>{"5405", "6404", "5405", "5102"}));
  ASSERT_TRUE(j.gravarNota());
  EXPECT_EQ(scalar("select group_concat(PROD_CFOP order by NFE_PRODUTO_NOTA_ID) from nfe_produto_nota"),
            "5405,6404,5405,5102");
}

TEST_F(InterestadualNfeTest, ARateTypedAboveTheInterstateOneIsRefusedAtTheBoxAndALowerOneKeepsTheLawsShare) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  auto& j = nota(naoContribuintes["RJ"], true);
  struct CasoAliquota {
    int item;
    const char* texto;
    const char* maxima;  // empty: accepted
  } casos[] = {
      {0, "18", "12,00"}, {0, "12,01", "12,00"}, {1, "5", "4,00"}, {1, "4", ""}, {0, "7", ""},
  };
  for (const CasoAliquota& c : casos) {
    SCOPED_TRACE(std::to_string(c.item) + ": " + c.texto);
    dmNFE->memProdutos.setAtual(c.item);
    const ItemNota antes = j.itens()[c.item];
    ui.shown.clear();
    const bool aceito = j.digitarAliquota(FrmCadNfeDados::kLegendaAliquotaIcms, c.texto);
    EXPECT_EQ(aceito, !*c.maxima);
    if (*c.maxima) {
      ASSERT_EQ(ui.shown.size(), 1u);
      EXPECT_EQ(ui.shown.back().text, std::string("Alíquota ICMS: numa saída para outro estado a alíquota é no máximo a "
                                                   "interestadual (") + c.maxima + " %).");
      EXPECT_EQ(j.campoRecusado, FrmCadNfeDados::kLegendaAliquotaIcms);
      EXPECT_EQ(j.itens()[c.item].icms_aliquota, antes.icms_aliquota);
      EXPECT_EQ(j.itens()[c.item].icms_valor, antes.icms_valor);
    } else {
      EXPECT_TRUE(ui.shown.empty());
    }
  }
  // 3 × 12,35 at 7 %.
  EXPECT_EQ(j.itens()[0].icms_aliquota, 7);
  EXPECT_DOUBLE_EQ(j.itens()[0].icms_valor, 2.59);
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  const fiscal::nfe::NFe n = notaArquivada();
  EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
  const auto& d = n.Det[0];
  EXPECT_EQ(d.Imposto.ICMS.pICMS, Currency::fromInt(7));
  // The share stays the law's: RJ's 20 % less the interstate 12 %.
  const double valor = (d.Prod.vProd - d.Prod.vDesc + d.Prod.vFrete + d.Prod.vSeg + d.Prod.vOutro).toDouble();
  EXPECT_EQ(d.Imposto.ICMSUFDest.pICMSInter, Currency::fromInt(12));
  EXPECT_EQ(d.Imposto.ICMSUFDest.vICMSUFDest, Currency::fromDouble(centavos(valor * 8 / 100)));

  // Within the state, or an entry, the box takes the rate typed.
  for (const bool entrada : {false, true}) {
    auto& k = nota(entrada ? contribuintes["MG"] : contribuintes["SP"], true);
    if (entrada) {
      k.setCampo(k.nota(), "TIPONF", 0);
      k.aoSairDirecao();
    }
    dmNFE->memProdutos.setAtual(0);
    EXPECT_TRUE(k.digitarAliquota(FrmCadNfeDados::kLegendaAliquotaIcms, "25")) << entrada;
    EXPECT_EQ(k.itens()[0].icms_aliquota, 25);
  }
}

TEST_F(InterestadualNfeTest, AnEntryFromAnotherStateIsChargedTheRateOfTheGoodsWayIn) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  // A purchase from a company in MG: 12 % (MG to SP), 4 % for the imported goods.
  auto& j = notaVazia(contribuintes["MG"], false);
  j.setCampo(j.nota(), "TIPONF", 0);
  j.aoSairDirecao();
  EXPECT_EQ(j.edfCfop, "2102");
  inserir(produtos[0], "10", "15,00");  // PARAFUSO NACIONAL, 150,00
  inserir(produtos[1], "1", "10,00");   // PARAFUSO IMPORTADO
  EXPECT_EQ(j.itens()[0].icms_aliquota, 12);
  EXPECT_DOUBLE_EQ(j.itens()[0].icms_valor, 18.00);
  EXPECT_EQ(j.itens()[1].icms_aliquota, 4);
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  fiscal::nfe::NFe n = notaArquivada();
  EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
  EXPECT_EQ(n.Ide.tpNF, fiscal::tnEntrada);
  EXPECT_EQ(n.Det[0].Prod.CFOP, "2102");
  EXPECT_EQ(n.Det[0].Imposto.ICMS.pICMS, Currency::fromInt(12));
  EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, Currency::fromDouble(18.00));
  EXPECT_EQ(n.Det[1].Imposto.ICMS.pICMS, Currency::fromInt(4));
  EXPECT_EQ(n.Det[0].Imposto.ICMSUFDest.vBCUFDest, Currency());
  EXPECT_EQ(scalar("select group_concat(round(ICMS_ALIQUOTA) order by NFE_PRODUTO_NOTA_ID) from nfe_produto_nota "
                   "where NFE_DADOS_ID = " + std::to_string(j.idnfe)),
            "12,4");

  // From BA the way in is 12 % too (7 % runs only from the South and Southeast outwards); a return
  // from a private person in BA undoes the shop's sale there, which carried 7 %. Back to a
  // purchase, and to a supplier of the shop's state, the rates follow.
  auto& k = notaVazia(naoContribuintes["BA"], true);
  k.setCampo(k.nota(), "TIPONF", 0);
  k.aoSairDirecao();
  inserir(produtos[0], "1", "100,00");
  inserir(produtos[1], "1", "100,00");
  const auto aliquotas = [&] { return std::vector<double>{k.itens()[0].icms_aliquota, k.itens()[1].icms_aliquota}; };
  EXPECT_EQ(aliquotas(), (std::vector<double>{12, 4}));
  k.setCampo(k.nota(), "FINNFE", kFinalidadeDevolucao);
  k.aoSairFinalidade();
  EXPECT_EQ(aliquotas(), (std::vector<double>{7, 4}));
  EXPECT_DOUBLE_EQ(k.itens()[0].icms_valor, 7.00);
  k.setCampo(k.nota(), "FINNFE", kFinalidadeNormal);
  k.aoSairFinalidade();
  EXPECT_EQ(aliquotas(), (std::vector<double>{12, 4}));
  k.setCampo(k.nota(), "FINNFE", kFinalidadeDevolucao);
  k.aoSairFinalidade();
  // A return from a company in BA is the goods' way in, as any entry.
  k.setCampo(k.nota(), "CADASTRO_ID", static_cast<int>(contribuintes["BA"]));
  k.aoMudarDestinatario();
  EXPECT_EQ(aliquotas(), (std::vector<double>{12, 4}));
  k.setCampo(k.nota(), "CADASTRO_ID", static_cast<int>(contribuintes["SP"]));
  k.aoMudarDestinatario();
  EXPECT_EQ(aliquotas(), (std::vector<double>{18, 18}));
}

// The note to a person in Rio, authorised by the fake, changed one field at a time: each change
// meets the rule the authority would refuse it by, with its exact line, and the untouched note
// passes every rule.
TEST_F(InterestadualNfeTest, EachShareRateCestAndPaymentRuleRefusesTheAuthorisedNoteChangedToBreakIt) {
  using fiscal::nfe::NFe;
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  auto& j = nota(naoContribuintes["RJ"], true);
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  const NFe autorizada = notaArquivada();
  const auto parametros = frontend::parametrosDasRegras(autorizada, autorizada.Ide.dEmi);
  const auto validar = [&](const NFe& n) { return fiscal::regras::ValidarRegrasdeNegocios(n, parametros); };
  EXPECT_EQ(validar(autorizada), "");

  // The share of each item, to the cent, is the exact product's: less than a cent away.
  const auto d = [](Currency c) { return c.toDouble(); };
  int comPartilha = 0;
  for (const auto& det : autorizada.Det) {
    const auto& u = det.Imposto.ICMSUFDest;
    if (u.pICMSInterPart == Currency()) continue;
    ++comPartilha;
    const double exato = d(u.vBCUFDest) * (d(u.pICMSUFDest) - d(u.pICMSInter)) / 100 * d(u.pICMSInterPart) / 100;
    EXPECT_LT(std::fabs(d(u.vICMSUFDest) - exato), 0.01) << det.Prod.xProd;
    EXPECT_LT(std::fabs(d(u.vFCPUFDest) - d(u.vBCFCPUFDest) * d(u.pFCPUFDest) / 100), 0.01) << det.Prod.xProd;
  }
  EXPECT_EQ(comPartilha, 7);  // every good but the book (CST 40)

  // The destination's value of item `i` at the interstate rate `r`, as the builder rounds it.
  const auto destino = [](const fiscal::nfe::DetCollectionItem& det, double r) {
    const auto& u = det.Imposto.ICMSUFDest;
    return Currency::fromDouble(centavos(u.vBCUFDest.toDouble() * (u.pICMSUFDest.toDouble() - r) / 100));
  };
  // The book (item 8) as goods whose ICMS was retained before (CST 60), with their CEST.
  const auto substituicao = [](NFe& n) {
    n.Det[7].Imposto.ICMS.CST = fiscal::cst60;
    n.Det[7].Prod.CEST = "2803800";
  };
  const std::string nacional = kMercadorias[0].descricao;
  struct CasoMudanca {
    const char* mudanca;
    std::function<void(NFe&)> mudar;
    std::vector<std::string> linhas;  // empty: passes
  };
  const std::vector<CasoMudanca> casos = {
      {"2018's percentage of the share", [](NFe& n) { n.Det[0].Imposto.ICMSUFDest.pICMSInterPart = Currency::fromInt(80); },
       {"699-Rejeição: Percentual do ICMS Interestadual para a UF de destino difere do previsto para o ano da Data de "
        "Emissão [nItem: 1]"}},
      {"7 % from São Paulo to Rio",
       [&](NFe& n) {
         auto& u = n.Det[0].Imposto.ICMSUFDest;
         u.pICMSInter = Currency::fromInt(7);
         u.vICMSUFDest = destino(n.Det[0], 7);
       },
       {"698-Rejeição: Alíquota interestadual do ICMS incompatível com as UF envolvidas na operação [nItem: 1]"}},
      {"12 % on an imported good",
       [&](NFe& n) {
         auto& u = n.Det[1].Imposto.ICMSUFDest;
         u.pICMSInter = Currency::fromInt(12);
         u.vICMSUFDest = destino(n.Det[1], 12);
       },
       {"697-Rejeição: Alíquota interestadual do ICMS com origem diferente do previsto [nItem: 2]"}},
      {"the destination's value 1,00", [](NFe& n) { n.Det[0].Imposto.ICMSUFDest.vICMSUFDest = Currency::fromInt(1); },
       {"815-Rejeição: Valor do ICMS Interestadual para UF de Destino difere do calculado [nItem: 1]"}},
      {"the poverty fund ten cents off",
       [](NFe& n) {
         auto& u = n.Det[0].Imposto.ICMSUFDest;
         u.vFCPUFDest = u.vFCPUFDest + Currency::fromDouble(0.10);
       },
       {"793-Rejeição: Valor do ICMS relativo ao Fundo de Combate à Pobreza na UF de destino difere do calculado "
        "[nItem: 1]"}},
      {"the product's 18 % to Rio",
       [](NFe& n) {
         auto& icms = n.Det[0].Imposto.ICMS;
         const Currency antes = icms.vICMS;
         icms.pICMS = Currency::fromInt(18);
         icms.vICMS = Currency::fromDouble(centavos(icms.vBC.toDouble() * 18 / 100));
         n.Total.ICMSTot.vICMS = n.Total.ICMSTot.vICMS - antes + icms.vICMS;
       },
       {"693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]"}},
      {"CFOP 5405 on the interstate note", [](NFe& n) { n.Det[0].Prod.CFOP = "5405"; },
       {"Rejeição: CFOP 5405 de substituição tributária em item sem ICMS-ST (CST 00) [nItem: 1]",
        "Rejeição: CFOP 5405 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]"}},
      {"no payment with a value", [](NFe& n) { n.pag[0].tPag = fiscal::fpSemPagamento; },
       {"904-Rejeição: Informado indevidamente campo valor de pagamento"}},
      {"goods under substitution with their CEST", substituicao, {}},
      {"goods under substitution without their CEST",
       [&](NFe& n) {
         substituicao(n);
         n.Det[7].Prod.CEST.clear();
       },
       {"806-Rejeição: Operação com ICMS-ST sem informação do CEST [nItem: 8]"}},
  };
  for (const CasoMudanca& c : casos) {
    SCOPED_TRACE(c.mudanca);
    NFe n = autorizada;
    c.mudar(n);
    std::string esperado;
    if (!c.linhas.empty()) esperado = "Erro(s) nas Regras de negócios da nota: " + std::to_string(n.Ide.nNF) + "\r\n";
    for (const std::string& l : c.linhas) esperado += l + "\r\n";
    EXPECT_EQ(validar(n), esperado);
    // What the clerk reads at "&Gravar e Enviar" names the item.
    if (!c.linhas.empty() && c.linhas.front().find("[nItem: 1]") != std::string::npos) {
      EXPECT_NE(frontend::recusaPelasRegras(n, parametros).find("Item 1 (" + nacional + "): "), std::string::npos);
    }
  }
}

}  // namespace
