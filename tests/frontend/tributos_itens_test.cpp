// The tax of every item, on the shop's road: a product saved through its editor under the issuer's
// regime, rung up at the point of sale and inserted in the NF-e window, each note built from the rows
// the windows stored. The document carries the product's own group, codes and values, its CEST, and
// the approximate taxes at the rates typed in the issuer editor; its totals are the items' sums; the
// stored rows say what the document says; and the note is schema-valid and passes the authority's
// business rules.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/rules/codigos_nfce.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/validador_schema.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "tests/frontend/pdv/pdv_fixture.h"

namespace {

using platform::Currency;

// The fixture's eraser: CSOSN 103 / CST 00 at 18 %, 2.50, without a GTIN (the fixture's
// pen carries a GTIN whose check digit the authority refuses).
constexpr int kBorracha = 7;

struct Caso {
  int crt;
  const char* situacao;  // the shown text chosen in the editor's CST or CSOSN list
  const char* origem;    // the shown text of the origin list
  const char* aliquota;  // typed (disabled under CRT 1)
  const char* reducao;   // "ICMS perc BC"
  const char* grupo;     // the ICMS group the document carries
  const char* codigo;    // its CST or CSOSN
  double vBC, pRedBC, pICMS, vICMS;  // of 3 × 12.35 = 37.05
};

// The CSTs and CSOSNs the editor offers that layout 4.00 has a group for. Those an NFC-e may not
// carry go out on the NF-e only; those whose substitution or credit figures the record lacks are
// refused at entry on both roads (the windows' own tests show it).
const Caso kCasos[] = {
    {3, "00 - Tributada Integralmente", "Nacional", "18", "", "ICMS00", "00", 37.05, 0, 18, 6.67},
    {3, "10 - Tributada por ST", "Importação Direta", "18", "", "ICMS10", "10", 37.05, 0, 18, 6.67},
    {3, "20", "Nacional", "12", "33,33", "ICMS20", "20", 24.70, 33.33, 12, 2.96},
    {3, "40", "Nacional", "18", "", "ICMS40", "40", 0, 0, 0, 0},
    {3, "41", "Importação Adq Brasil", "18", "", "ICMS40", "41", 0, 0, 0, 0},
    {3, "51 - Diferimento", "Nacional", "7,5", "", "ICMS51", "51", 37.05, 0, 7.5, 2.78},
    {3, "60", "Nacional processo basico", "18", "", "ICMS60", "60", 0, 0, 0, 0},
    {3, "70", "Nacional", "7,5", "20", "ICMS70", "70", 29.64, 20, 7.5, 2.22},
    {1, "101", "Importação Direta", "", "", "ICMSSN101", "101", 0, 0, 0, 0},
    {1, "102", "Nacional", "", "", "ICMSSN102", "102", 0, 0, 0, 0},
    {1, "103", "Nacional", "", "", "ICMSSN102", "103", 0, 0, 0, 0},
    {1, "300", "Nacional", "", "", "ICMSSN102", "300", 0, 0, 0, 0},
    {1, "400", "Nacional", "", "", "ICMSSN102", "400", 0, 0, 0, 0},
    {1, "500", "Nacional processo basico", "", "", "ICMSSN500", "500", 0, 0, 0, 0},
    {1, "900", "Nacional", "", "", "ICMSSN900", "900", 0, 0, 0, 0},
};

// The issuer's approximate rates, typed in the issuer editor; no item value of the cases falls on a
// half cent at either.
constexpr const char* kTribFed = "11,47";
constexpr const char* kTribEst = "16,83";
constexpr double kPercFed = 11.47, kPercEst = 16.83;
// The CEST the products under substitution are saved with.
constexpr const char* kCest = "0100300";

// The codes under substitution, whose items the authority refuses without a CEST.
bool substituicao(const Caso& c) {
  const std::string codigo = c.codigo;
  if (c.crt == 1) return codigo == "201" || codigo == "202" || codigo == "203" || codigo == "500";
  return codigo == "10" || codigo == "30" || codigo == "60" || codigo == "70";
}

// A part of the approximate taxes as the law reads it: the item's value × the rate / 100, in cents.
Currency parte(Currency valor, double percentual) {
  return Currency::fromDouble(std::round(valor.toDouble() * percentual) / 100);
}

// The codes an NFC-e may not carry (766, 740, 383): the point of sale refuses them at entry.
bool recusadoNaNFCe(const Caso& c) {
  bool ok = false;
  if (c.crt == 1) return fiscal::regras::csosnRecusadoNaNFCe(fiscal::StrToCSOSNIcms(ok, c.codigo));
  return fiscal::regras::cstRecusadoNaNFCe(fiscal::StrToCSTICMS(ok, c.codigo));
}

// Substitution and the Simples credit need figures the product record does not hold (MVA, ST
// rate, credit rate): the NF-e window refuses such a product at entry rather than declare them 0.
bool faltamDadosNaNFe(const Caso& c) {
  const std::string codigo = c.codigo;
  if (c.crt == 1) return codigo == "101" || codigo == "201" || codigo == "202" || codigo == "203";
  return codigo == "10" || codigo == "30" || codigo == "70";
}

class TributosItensTest : public PdvFixture {
 protected:
  void SetUp() override {
    PdvFixture::SetUp();
    testsupport::emitentePeloEditor(*ctx, ui, {{"TRIB_FED", kTribFed}, {"TRIB_EST", kTribEst}});
  }
  void TearDown() override {
    if (janela) janela->FormDestroy();
    janela.reset();
    db->executarSql("update emitente set CRT = 1, TRIB_FED = 0, TRIB_EST = 0 where NFE_EMITENTE_ID = 1");
    PdvFixture::TearDown();
  }

  // The case's product, saved through the editor under the case's regime.
  long long produtoDoCaso(const Caso& c) {
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {c.crt});
    testsupport::Caixas caixas = {{"DESCRICAO", std::string("ITEM ") + c.situacao},
                                  {"NCM", "73181500"},
                                  {"PRECO", "12,35"},
                                  {"PIS_pPIS", "1,65"},
                                  {"COFINS_pCOFINS", "7,6"}};
    if (substituicao(c)) caixas.push_back({"CEST", kCest});
    testsupport::Caixas listas = {{"ICMS_orig", c.origem}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}};
    if (c.crt == 1) {
      listas.push_back({"ICMS_CSON", c.situacao});
    } else {
      caixas.push_back({"ICMS_pICMS", c.aliquota});
      caixas.push_back({"ICMS_pRedBC", c.reducao});
      listas.push_back({"ICMS_CST", c.situacao});
      listas.push_back({"ICMS_modBC", "Valor da operação"});
    }
    return testsupport::produtoPeloEditor(*ctx, ui, caixas, listas);
  }

  // The note's XML with a stand-in signature, checked against the official schema.
  static std::string xmlValido(fiscal::NotaFiscal& nf) {
    nf.NFe().signature.DigestValue = "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=";
    nf.NFe().signature.SignatureValue = "c2lnbmF0dXJlc2lnbmF0dXJlc2lnbmF0dXJl";
    nf.NFe().signature.X509Certificate = "Y2VydGlmaWNhdGVjZXJ0aWZpY2F0ZQ==";
    const std::string xml = nf.GerarXML();
    static const fiscal::nfe::ValidadorSchema schema(std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/nfe_v4.00.xsd");
    EXPECT_EQ(schema.Erros(xml), "") << xml;
    return xml;
  }

  // Checks the first item against the case, the totals against the items' sums, and the stored
  // item and note rows against the document.
  void conferir(const Caso& c, const fiscal::nfe::NFe& nfe, const std::string& xml, int idnfe) {
    ASSERT_EQ(nfe.Det.Count(), 2);
    const auto& icms = nfe.Det[0].Imposto.ICMS;
    EXPECT_NE(xml.find(std::string("<") + c.grupo + "><orig>"), std::string::npos) << c.grupo;
    const std::map<std::string, std::string> origens = {{"Nacional", "0"},
                                                        {"Importação Direta", "1"},
                                                        {"Importação Adq Brasil", "2"},
                                                        {"Nacional processo basico", "4"}};
    EXPECT_NE(xml.find("<orig>" + origens.at(c.origem) + "</orig><" + (c.crt == 1 ? "CSOSN>" : "CST>") + c.codigo),
              std::string::npos);
    EXPECT_EQ(icms.vBC, Currency::fromDouble(c.vBC));
    EXPECT_EQ(icms.pRedBC, Currency::fromDouble(c.pRedBC));
    EXPECT_EQ(icms.pICMS, Currency::fromDouble(c.pICMS));
    EXPECT_EQ(icms.vICMS, Currency::fromDouble(c.vICMS));
    if (c.crt == 3 && c.vBC > 0) {
      EXPECT_NE(xml.find("<modBC>3</modBC>"), std::string::npos);
      EXPECT_NE(xml.find("<vBC>" + platform::formatFixed(c.vBC, 2) + "</vBC>"), std::string::npos);
    }
    Currency bc, valor;
    for (int i = 0; i < nfe.Det.Count(); ++i) {
      bc += nfe.Det[i].Imposto.ICMS.vBC;
      valor += nfe.Det[i].Imposto.ICMS.vICMS;
      // The eraser beside it keeps its own taxes: CST 00 at 18 % over 2 × 1.80, or CSOSN 103.
      if (i == 1) {
        EXPECT_EQ(nfe.Det[i].Imposto.ICMS.vBC, Currency::fromDouble(c.crt == 3 ? 3.6 : 0));
        EXPECT_EQ(nfe.Det[i].Imposto.ICMS.vICMS, Currency::fromDouble(c.crt == 3 ? 0.65 : 0));
      }
    }
    EXPECT_EQ(nfe.Total.ICMSTot.vBC, bc);
    EXPECT_EQ(nfe.Total.ICMSTot.vICMS, valor);
    // The rows the Sintegra file and the reports read.
    QSqlQuery itens = db->session().execBound(
        "select ICMS_VALOR_BC, ICMS_ALIQUOTA, ICMS_VALOR, ICMS_CST, ICMS_CSOSN, ICMS_ORIGEM from nfe_produto_nota "
        "where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID",
        {idnfe});
    for (int i = 0; i < nfe.Det.Count(); ++i) {
      ASSERT_TRUE(itens.next());
      const auto& d = nfe.Det[i].Imposto.ICMS;
      EXPECT_EQ(Currency::fromDouble(itens.value(0).toDouble()), d.vBC) << i;
      EXPECT_EQ(Currency::fromDouble(itens.value(1).toDouble()), d.pICMS) << i;
      EXPECT_EQ(Currency::fromDouble(itens.value(2).toDouble()), d.vICMS) << i;
      if (i == 0) {
        if (c.crt == 1)
          EXPECT_EQ(itens.value(4).toString().toStdString(),
                    std::to_string(d.CSOSN));
        else
          EXPECT_EQ(itens.value(3).toInt(), static_cast<int>(d.CST));
        EXPECT_EQ(itens.value(5).toInt(), std::stoi(origens.at(c.origem)));
      }
    }
    EXPECT_EQ(nota(idnfe), (std::pair{bc, valor}));
    contribuicoesNasLinhas(nfe, idnfe);
    cestETributosAproximados(c, nfe, xml, idnfe);
    // The authority's business rules, as F9 and "&Gravar e Enviar" run them before sending.
    EXPECT_EQ(frontend::recusaPelasRegras(nfe, frontend::parametrosDasRegras(nfe, nfe.Ide.dEmi)), "");
  }

  // The product's CEST on its item (the eraser has none), and each item's approximate taxes: its
  // value in the document at the issuer's two rates, each part in cents; the total their sum; the
  // item rows keep each item's.
  void cestETributosAproximados(const Caso& c, const fiscal::nfe::NFe& nfe, const std::string& xml, int idnfe) {
    EXPECT_EQ(nfe.Det[0].Prod.CEST, substituicao(c) ? kCest : "");
    EXPECT_EQ(xml.find("<CEST>") != std::string::npos, substituicao(c));
    if (substituicao(c)) {
      EXPECT_NE(xml.find(std::string("<CEST>") + kCest + "</CEST>"), std::string::npos);
    }
    EXPECT_EQ(nfe.Det[1].Prod.CEST, "");
    QSqlQuery linhas = db->session().execBound(
        "select TOT_TRIB from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID", {idnfe});
    Currency soma;
    for (int i = 0; i < nfe.Det.Count(); ++i) {
      SCOPED_TRACE(i);
      const auto& p = nfe.Det[i].Prod;
      const Currency valor = p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro;
      const Currency esperado = parte(valor, kPercFed) + parte(valor, kPercEst);
      EXPECT_GT(esperado, Currency());
      EXPECT_EQ(nfe.Det[i].Imposto.vTotTrib, esperado);
      EXPECT_NE(xml.find("<vTotTrib>" + platform::formatFixed(esperado.toDouble(), 2) + "</vTotTrib>"),
                std::string::npos);
      ASSERT_TRUE(linhas.next());
      EXPECT_EQ(Currency::fromDouble(linhas.value(0).toDouble()), esperado);
      soma += esperado;
    }
    EXPECT_EQ(nfe.Total.ICMSTot.vTotTrib, soma);
    EXPECT_NE(xml.find("<vTotTrib>" + platform::formatFixed(soma.toDouble(), 2) + "</vTotTrib></ICMSTot>"),
              std::string::npos);
  }

  // The item rows and the note row keep the PIS and COFINS the document carries, in cents.
  void contribuicoesNasLinhas(const fiscal::nfe::NFe& nfe, int idnfe) {
    QSqlQuery itens = db->session().execBound(
        "select PIS_CST, PIS_VALOR_BC, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_VALOR_BC, COFINS_ALIQUOTA, "
        "COFINS_VALOR from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID",
        {idnfe});
    for (int i = 0; i < nfe.Det.Count(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(itens.next());
      const auto& pis = nfe.Det[i].Imposto.PIS;
      const auto& cofins = nfe.Det[i].Imposto.COFINS;
      EXPECT_EQ(itens.value(0).toString().toStdString(), fiscal::CSTPISToStr(pis.CST));
      EXPECT_EQ(itens.value(4).toString().toStdString(), fiscal::CSTCOFINSToStr(cofins.CST));
      const std::pair<int, Currency> valores[] = {{1, pis.vBC},    {2, pis.pPIS},       {3, pis.vPIS},
                                                  {5, cofins.vBC}, {6, cofins.pCOFINS}, {7, cofins.vCOFINS}};
      for (const auto& [coluna, valor] : valores) {
        const double v = itens.value(coluna).toDouble();
        EXPECT_EQ(v, valor.toDouble()) << coluna;
      }
    }
    QSqlQuery n =
        db->session().execBound("select VALOR_PIS, VALOR_COFINS from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.value(0).toDouble(), nfe.Total.ICMSTot.vPIS.toDouble());
    EXPECT_EQ(n.value(1).toDouble(), nfe.Total.ICMSTot.vCOFINS.toDouble());
  }

  // The note row's ICMS_BC and VALOR_ICMS.
  std::pair<Currency, Currency> nota(int idnfe) {
    QSqlQuery q = db->session().execBound("select ICMS_BC, VALOR_ICMS from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
    if (!q.next()) return {};
    return {Currency::fromDouble(q.value(0).toDouble()), Currency::fromDouble(q.value(1).toDouble())};
  }

  std::unique_ptr<FrmCadNfeDados> janela;
};

TEST_F(TributosItensTest, EveryGroupTheEditorOffersGoesOutOnTheNfceAsTheProductSays) {
  for (const Caso& c : kCasos) {
    if (recusadoNaNFCe(c)) continue;
    SCOPED_TRACE(std::string("CRT ") + std::to_string(c.crt) + " " + c.situacao);
    // The codes an NFC-e cannot carry are refused at the point of sale's item entry.
    bool ok = false;
    if (c.crt == 1 ? fiscal::regras::csosnRecusadoNaNFCe(fiscal::StrToCSOSNIcms(ok, c.codigo))
                   : fiscal::regras::cstRecusadoNaNFCe(fiscal::StrToCSTICMS(ok, c.codigo)))
      continue;
    const long long id = produtoDoCaso(c);
    // A fresh point of sale lists the new product.
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    int idnfe = 0;
    std::string xml;
    fiscal::nfe::NFe nfe;
    pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
      idnfe = j.idnfe;
      j.GerarNFCe();
      fiscal::NotaFiscal& nf = j.componente().NFe().NotasFiscais().Items(0);
      xml = xmlValido(nf);
      nfe = nf.NFe();
      envioAcertado(j);
    };
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    pdv->FormActivate();
    adicionar(static_cast<int>(id), "3", "12,35");
    adicionar(kBorracha, "2", "1,80");
    ASSERT_TRUE(pdv->concluirVenda()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    ASSERT_NE(idnfe, 0);
    conferir(c, nfe, xml, idnfe);
  }
}

TEST_F(TributosItensTest, EveryGroupTheEditorOffersGoesOutOnTheNfeAsTheProductSays) {
  // A recipient in the issuer's state, saved through the person editor.
  const long long cliente = testsupport::pessoaPeloEditor(
      *ctx, ui, 1, {{"NOME", "MERCADO CENTRAL LTDA"},
                     {"CPF_CNPJ", "11.444.777/0001-61"},
                     {"CEP", "01001-000"},
                     {"LOGRADOURO", "PRACA DA SE"},
                     {"NUMERO", "10"},
                     {"BAIRRO", "SE"}});
  for (const Caso& c : kCasos) {
    if (faltamDadosNaNFe(c)) continue;
    SCOPED_TRACE(std::string("CRT ") + std::to_string(c.crt) + " " + c.situacao);
    // Substitution and the Simples credit need data the record does not hold: the NF-e window
    // refuses them at "Inserir" (tests/frontend/nfe/regras_nfe_test.cpp).
    if (std::string(c.codigo) == "10" || std::string(c.codigo) == "70" || std::string(c.codigo) == "101") continue;
    const long long id = produtoDoCaso(c);
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->FormActivate();
    janela->setCampo(janela->nota(), "CADASTRO_ID", static_cast<int>(cliente));
    janela->aoMudarDestinatario();
    for (const auto& [produto, q, u] :
         {std::tuple{static_cast<int>(id), 3.0, 12.35}, std::tuple{kBorracha, 2.0, 1.80}}) {
      janela->produtoSelecionado = produto;
      janela->edtQuant = q;
      janela->edtValorUnit = u;
      janela->edtDesconti = 0;
      janela->inserirItem();
    }
    ASSERT_TRUE(janela->gravarNota());
    fiscal::FyxoNFe& componente = janela->componente().NFe();
    componente.NotasFiscais().Clear();
    ASSERT_NO_THROW(frontend::gerarDocumento(*dmNFE, componente, janela->idnfe, {clock.now(), {}}));
    fiscal::NotaFiscal& nf = componente.NotasFiscais().Items(0);
    const std::string xml = xmlValido(nf);
    conferir(c, nf.NFe(), xml, janela->idnfe);
    EXPECT_NE(xml.find("<CNPJ>11444777000161</CNPJ>"), std::string::npos);
  }
}

TEST_F(TributosItensTest, TheNfeBaseTakesTheFreightSpreadOverTheItemsAndTheTotalsStayTheItemsSums) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const long long isento = produtoDoCaso(kCasos[3]);  // CST 40
  const long long cliente = testsupport::pessoaPeloEditor(
      *ctx, ui, 1,
      {{"NOME", "MERCADO CENTRAL LTDA"}, {"CPF_CNPJ", "11444777000161"}, {"LOGRADOURO", "PRACA DA SE"},
       {"NUMERO", "10"}, {"BAIRRO", "SE"}});
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->FormActivate();
  janela->setCampo(janela->nota(), "CADASTRO_ID", static_cast<int>(cliente));
  janela->aoMudarDestinatario();
  for (const auto& [produto, q, u] :
       {std::tuple{kBorracha, 1.0, 30.0}, std::tuple{static_cast<int>(isento), 1.0, 10.0}}) {
    janela->produtoSelecionado = produto;
    janela->edtQuant = q;
    janela->edtValorUnit = u;
    janela->edtDesconti = 0;
    janela->inserirItem();
  }
  // The window's old rule set the note's base to the whole products' value, exempt item included.
  EXPECT_DOUBLE_EQ(janela->nota().fieldByName("ICMS_BC").toDouble(), 30.0);
  EXPECT_DOUBLE_EQ(janela->nota().fieldByName("VALOR_ICMS").toDouble(), 5.4);
  janela->setCampo(janela->nota(), "VALOR_FRETE", 4.0);
  ASSERT_TRUE(janela->gravarNota());
  fiscal::FyxoNFe& componente = janela->componente().NFe();
  componente.NotasFiscais().Clear();
  ASSERT_NO_THROW(frontend::gerarDocumento(*dmNFE, componente, janela->idnfe, {clock.now(), {}}));
  fiscal::NotaFiscal& nf = componente.NotasFiscais().Items(0);
  xmlValido(nf);
  const auto& n = nf.NFe();
  // 3.00 of the freight goes with the eraser: its base is 33.00, its ICMS 5.94.
  EXPECT_EQ(n.Det[0].Prod.vFrete, Currency::fromInt(3));
  EXPECT_EQ(n.Det[0].Imposto.ICMS.vBC, Currency::fromInt(33));
  EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, Currency::fromDouble(5.94));
  EXPECT_EQ(n.Det[1].Imposto.ICMS.vBC, Currency());
  EXPECT_EQ(n.Total.ICMSTot.vBC, Currency::fromInt(33));
  EXPECT_EQ(n.Total.ICMSTot.vICMS, Currency::fromDouble(5.94));
  EXPECT_EQ(nota(janela->idnfe), (std::pair{Currency::fromInt(33), Currency::fromDouble(5.94)}));
}

TEST_F(TributosItensTest, AProductWhoseRecordCannotBeReadIsRefusedAtBothEntriesNamingIt) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  // Rates typed before the editor read them as numbers: rows an older database still holds.
  const long long letras = testsupport::produtoPeloEditor(
      *ctx, ui, {{"DESCRICAO", "PARAFUSO"}, {"PRECO", "1"}, {"ICMS_pICMS", "18"}},
      {{"ICMS_CST", "00 - Tributada Integralmente"}});
  db->executarSql("update produto set ICMS_pICMS = 'dezoito' where produto_id = ?", {letras});
  // A record saved when the editor's list still offered CST 45.
  const long long cst45 =
      testsupport::produtoPeloEditor(*ctx, ui, {{"DESCRICAO", "PORCA"}, {"PRECO", "1"}, {"ICMS_pICMS", "18"}},
                                     {{"ICMS_CST", "00 - Tributada Integralmente"}});
  db->executarSql("update produto set ICMS_CST = '6' where produto_id = " + std::to_string(cst45));
  const long long cofins = testsupport::produtoPeloEditor(
      *ctx, ui, {{"DESCRICAO", "ARRUELA"}, {"PRECO", "1"}, {"COFINS_pCOFINS", "7,6"}});
  db->executarSql("update produto set COFINS_pCOFINS = '7,6,0' where produto_id = ?", {cofins});
  const std::pair<long long, std::string> casos[] = {
      {letras, "A alíquota de ICMS do produto PARAFUSO não é um número: 'dezoito'"},
      {cst45, "O produto PORCA tem CST 45, que não existe no leiaute 4.00: corrija o cadastro do produto."},
      {cofins, "A alíquota de COFINS do produto ARRUELA não é um número: '7,6,0'"},
  };
  pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
  pdv->impressoraInstalada = [](const std::string&) { return true; };
  pdv->modoNovo = true;
  pdv->emit_nfce_id = 1;
  pdv->FormCreate();
  pdv->FormActivate();
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->FormActivate();
  for (const auto& [produto, mensagem] : casos) {
    // The NF-e window names the code a record of CST 45 holds.
    const std::string naNFe = produto == cst45
                                  ? "O produto PORCA tem CST 45, que não existe no leiaute 4.00: corrija o cadastro do produto."
                                  : mensagem;
    ui.shown.clear();
    adicionar(static_cast<int>(produto), "1", "1");
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, mensagem);
    EXPECT_TRUE(dmNFE->memProdutos.vazio());
    ui.shown.clear();
    janela->produtoSelecionado = static_cast<int>(produto);
    janela->edtQuant = 1;
    janela->edtValorUnit = 1;
    janela->inserirItem();
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, naNFe);
    EXPECT_TRUE(dmNFE->memProdutos.vazio());
  }
}

// A normal-regime product whose PIS or COFINS page was left without a situation would be declared
// 01 at 0 %: the till refuses it at the item entry naming it, adding nothing; and a sale whose row
// is written without one (an older till's row) stops F9 before a number is taken. A Simples item
// keeps reading the empty list as 01.
TEST_F(TributosItensTest, AProductWithoutPisOrCofinsSituationIsRefusedAtTheTillAndItsRowStopsF9) {
  const auto produto = [&](int crt, const std::string& descricao, const testsupport::Caixas& situacoes) {
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
    testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}};
    testsupport::Caixas caixas = {{"DESCRICAO", descricao}, {"NCM", "73181500"}, {"PRECO", "12,35"},
                                  {"PIS_pPIS", "1,65"},      {"COFINS_pCOFINS", "7,6"}};
    if (crt == 1) {
      listas.push_back({"ICMS_CSON", "102"});
    } else {
      caixas.push_back({"ICMS_pICMS", "18"});
      listas.push_back({"ICMS_CST", "00 - Tributada Integralmente"});
      listas.push_back({"ICMS_modBC", "Valor da operação"});
    }
    // The editor refuses a normal-regime record without a situation: such a record was saved before
    // it did, and stands here as the row an older database holds.
    std::vector<std::string> vazias;
    for (const auto& l : situacoes) {
      if (crt != 1 && l.second.empty()) {
        vazias.push_back(l.first);
        listas.push_back({l.first, "01"});
      } else {
        listas.push_back(l);
      }
    }
    const long long id = testsupport::produtoPeloEditor(*ctx, ui, caixas, listas);
    for (const std::string& coluna : vazias)
      db->executarSql("update produto set " + coluna + " = '' where produto_id = ?", {id});
    return id;
  };
  const auto recusa = [](const std::string& d) {
    return "O produto " + d +
           " não tem situação tributária de PIS/COFINS: corrija o cadastro do produto (páginas PIS e COFINS).";
  };
  const std::pair<long long, std::string> semSituacao[] = {
      {produto(3, "SEM PIS", {{"PIS_CST", ""}, {"COFINSNT_CST", "01"}}), "SEM PIS"},
      {produto(3, "SEM COFINS", {{"PIS_CST", "06"}, {"COFINSNT_CST", ""}}), "SEM COFINS"},
      {produto(3, "SEM NENHUM", {{"PIS_CST", ""}, {"COFINSNT_CST", ""}}), "SEM NENHUM"},
  };
  const long long simples = produto(1, "SIMPLES SEM PIS", {{"PIS_CST", ""}, {"COFINSNT_CST", ""}});
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
  pdv->impressoraInstalada = [](const std::string&) { return true; };
  pdv->substituirEnvio = envioAcertado;
  pdv->modoNovo = true;
  pdv->emit_nfce_id = 1;
  pdv->FormCreate();
  pdv->FormActivate();
  for (const auto& [id, descricao] : semSituacao) {
    SCOPED_TRACE(descricao);
    ui.shown.clear();
    adicionar(static_cast<int>(id), "1", "12,35");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{recusa(descricao)});
    EXPECT_TRUE(dmNFE->memProdutos.vazio());
  }

  // The eraser's row written without its PIS situation, as an older till wrote it: F9 builds the
  // note from the rows and stops there; the sale takes no number and stays open with its item.
  db->session().exec("create trigger sem_pis_de_teste before insert on nfe_produto_nota for each row "
                     "set new.PIS_CST = null");
  struct Apagar {
    DmDb& db;
    ~Apagar() { db.session().exec("drop trigger if exists sem_pis_de_teste"); }
  } apagar{*db};
  ui.shown.clear();
  adicionar(kBorracha, "2");
  ASSERT_FALSE(dmNFE->memProdutos.vazio());
  std::string erro;
  try {
    pdv->concluirVenda();
  } catch (const std::exception& e) {
    erro = e.what();
  }
  EXPECT_EQ(erro, std::string(FrmCadNFCeDados::kMsgNaoGerou) + recusa("BORRACHA"));
  EXPECT_EQ(linhas("nfe_dados"), 0);
  EXPECT_EQ(linhas("nfe_produto_nota"), 0);
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  EXPECT_TRUE(pdv->vendaAberta);
  EXPECT_FALSE(dmNFE->memProdutos.vazio());
  db->session().exec("drop trigger sem_pis_de_teste");

  // The Simples Nacional reads the empty lists as 01, as it did.
  db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
  pdv->excluirItem();
  pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
  pdv->impressoraInstalada = [](const std::string&) { return true; };
  pdv->modoNovo = true;
  pdv->emit_nfce_id = 1;
  pdv->FormCreate();
  pdv->FormActivate();
  ui.shown.clear();
  adicionar(static_cast<int>(simples), "1", "12,35");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  ASSERT_EQ(pdv->venda().linhas().size(), 1u);
  EXPECT_EQ(pdv->venda().linhas()[0].pis_cst, "01");
  EXPECT_EQ(pdv->venda().linhas()[0].cofinsnt_cst, "01");
}

}  // namespace
