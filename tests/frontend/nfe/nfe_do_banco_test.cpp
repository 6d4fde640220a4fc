// The NF-e built from the rows of a saved note: the layout values each database code becomes,
// totals that add up to what the items carry, and a document valid against the official schema.

#include <gtest/gtest.h>

#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/validador_schema.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/dados/valor_item.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "platform/text.h"
#include "tests/support/zona_da_maquina.h"

#include <QSqlQuery>

#include <memory>
#include <stdexcept>

namespace {

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;

struct Item {
  int produto;
  double q, u, desconto;  // the line's discount
  int cst = 0;
  std::string csosn = "2";
  double icmsBC = 0, icmsAliquota = 0, icms = 0;
  // PIS and COFINS as the row keeps them (situation text, rate); the CFOP (NULL when empty).
  std::string pisCst = "01";
  double pPIS = 1.65;
  std::string cofinsCst = "01";
  double pCOFINS = 7.6;
  std::string cfop = "5102";
};

class NfeDoBancoTest : public NfeFixture {
 protected:
  // A saved note as the window writes it; returns its id.
  int nota(int id, int cliente, const std::vector<Item>& itens, double frete = 0, int finnfe = 0,
           const std::string& chaveRef = "") {
    db->executarSql(
        "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, NATOP, MODELO, SERIE, TIPONF, "
        "TIPOEMISSAO, TIPOAMB, TIPOIMPRESSAO, UF, CODIBGE, IND_PAG, FINNFE, MOD_FRETE, VALOR_FRETE, VALOR_SEGURO, "
        "VALOR_OUTRO, VALOR_II, VALOR_IPI, IA_INFCPL, CH_NFE_REF, EMITIDA) values (?, 1, ?, ?, "
        "'VENDA DE MERCADORIA', 55, 7, 1, 0, 1, 1, 35, 3550308, 0, ?, 9, ?, 0, 0, 3, 4, 'obs \\\\ \"x\"', ?, 'G')",
        {id, cliente, 100 + id, finnfe, frete, QString::fromStdString(chaveRef)});
    int n = 0;
    for (const Item& i : itens) {
      const double total = i.q * i.u;
      db->executarSql(
          "insert into nfe_produto_nota (NFE_PRODUTO_NOTA_ID, NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, "
          "VALOR_TOTAL_COM, QUANT_TRIBUT, VALOR_UND_TRIBUT, VALOR_DESCONTO, VALOR_FRETE, VALOR_SEGURO, PROD_CFOP, "
          "ICMS_CST, ICMS_ORIGEM, ICMS_MODBC, ICMS_CSOSN, ICMS_VALOR_BC, ICMS_ALIQUOTA, ICMS_VALOR, PIS_CST, "
          "PIS_VALOR_BC, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_VALOR_BC, COFINS_ALIQUOTA, COFINS_VALOR) "
          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 0, 3, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {id * 100 + ++n,
           id,
           i.produto,
           i.q,
           i.u,
           total,
           i.q,
           i.u,
           i.desconto,
           i.cfop.empty() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(std::stoi(i.cfop)),
           i.cst,
           QString::fromStdString(i.csosn),
           i.icmsBC,
           i.icmsAliquota,
           i.icms,
           QString::fromStdString(i.pisCst),
           total,
           i.pPIS,
           total * i.pPIS / 100,
           QString::fromStdString(i.cofinsCst),
           total,
           i.pCOFINS,
           total * i.pCOFINS / 100});
    }
    db->executarSql("insert into nfe_frete (NFE_DADOS_ID, TRANSPORTADORA_ID, QTD_VOL, NUM_VOL, PESOL, PESOB) "
                    "values (?, 0, 1, '7', 1.5, 2)",
                    {id});
    return id;
  }

  NFe montar(int id, int modelo = frontend::kModeloNFe) {
    NFe n;
    frontend::OpcoesMontagem opcoes{clock.now(), {}};
    opcoes.modelo = modelo;
    opcoes.pagamentos = {{1, 1}};
    frontend::montarNFe(dmNFE->qryNfeEnvia(id), std::nullopt, n, opcoes);
    return n;
  }

  // The component's document for note `id`, given a stand-in signature so that the schema, which
  // asks for one, can judge the rest.
  std::string documentoValido(int id, fiscal::FyxoNFe& componente, int modelo = frontend::kModeloNFe) {
    componente.NotasFiscais().Clear();
    frontend::OpcoesMontagem opcoes{clock.now(), {}};
    opcoes.modelo = modelo;
    EXPECT_NO_THROW(frontend::gerarDocumento(*dmNFE, componente, id, opcoes));
    NotaFiscal& nf = componente.NotasFiscais().Items(0);
    nf.NFe().signature.DigestValue = "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=";
    nf.NFe().signature.SignatureValue = "c2lnbmF0dXJlc2lnbmF0dXJlc2lnbmF0dXJl";
    nf.NFe().signature.X509Certificate = "Y2VydGlmaWNhdGVjZXJ0aWZpY2F0ZQ==";
    const std::string xml = nf.GerarXML();
    static const fiscal::nfe::ValidadorSchema schema(std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/nfe_v4.00.xsd");
    EXPECT_EQ(schema.Erros(xml), "") << xml;
    return xml;
  }
};

TEST_F(NfeDoBancoTest, ASimplesNacionalNoteSendsSemGtinCsosnAndTheIssuersCepDigits) {
  db->executarSql("update emitente set CEP = '01001-000' where NFE_EMITENTE_ID = 1");
  // The pen has CSOSN 102 ("2"), the notebook 103 ("3").
  nota(1, kClienteSP, {{kCaneta, 3, 2.5, 0.75}, {kCaderno, 1, 10, 0, 0, "3"}});
  const NFe n = montar(1);
  ASSERT_EQ(n.Det.Count(), 2);
  EXPECT_EQ(n.Emit.CRT, crtSimplesNacional);
  EXPECT_EQ(n.Emit.EnderEmit.CEP, 1001000);
  EXPECT_EQ(n.Det[0].Prod.cEAN, "SEM GTIN");
  EXPECT_EQ(n.Det[0].Prod.cEANTrib, "SEM GTIN");
  EXPECT_EQ(n.Det[1].Prod.cEAN, "7891000053508");
  EXPECT_EQ(n.Det[0].Imposto.ICMS.CSOSN, csosn102);
  EXPECT_EQ(n.Det[1].Imposto.ICMS.CSOSN, csosn103);
  EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, Currency());
  EXPECT_EQ(n.Det[0].Prod.nItem, 1);
  EXPECT_EQ(n.Det[1].Prod.nItem, 2);
  EXPECT_EQ(n.Det[0].infAdProd, "tinta \"gel\"");
  // The series is the row's (the one its number was taken under); the dates follow the build.
  EXPECT_EQ(n.Ide.serie, 7);
  EXPECT_EQ(n.Ide.dEmi, frontend::momentoDoEmitente(clock.now(), "SP"));
  EXPECT_EQ(n.Ide.idDest, doInterna);
  EXPECT_EQ(n.Ide.indFinal, cfConsumidorFinal);
  EXPECT_EQ(n.Ide.indPres, pcPresencial);
  EXPECT_EQ(n.Transp.modFrete, mfSemFrete);
  EXPECT_EQ(n.InfAdic.infCpl, "obs \\ \"x\"; DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL; NÃO GERA "
                              "DIREITO A CRÉDITO FISCAL DE IPI");
  // Nobody but the parties may read the note when the issuer names no accountant.
  EXPECT_TRUE(n.autXML.empty());
  // Values the row holds but no item carries are not sent: 6.75 + 10.00.
  EXPECT_EQ(n.Total.ICMSTot.vNF, Currency::fromDouble(16.75));
  EXPECT_EQ(n.Total.ICMSTot.vII, Currency());
  EXPECT_EQ(n.Total.ICMSTot.vIPI, Currency());
  EXPECT_EQ(n.Total.ICMSTot.vTotTrib, Currency());

  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  documentoValido(1, componente->NFe());
}

// Without rates the documents declare no approximate taxes at all (the group is optional and a 0,00
// would tell the consumer the sale carried no tax); a stored code the layout cannot take, or a
// rate no editor would save, stops the build naming what to correct.
TEST_F(NfeDoBancoTest, WithoutRatesNoDocumentCarriesVTotTribAndAnUnusableCestOrRateStopsTheBuild) {
  testsupport::TestDatabase::truncate({"nfe_pagamento"});
  nota(1, kClienteSP, {{kCaneta, 3, 2.5, 0}});
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (1, 1, 7.5)");
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  for (int modelo : {frontend::kModeloNFe, frontend::kModeloNFCe}) {
    SCOPED_TRACE(modelo);
    const std::string xml = documentoValido(1, componente->NFe(), modelo);
    EXPECT_EQ(xml.find("vTotTrib"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<CEST>"), std::string::npos) << xml;
  }
  // An older record's code of 6 digits (its dots are no part of it).
  db->executarSql("update produto set CEST = '28.0300' where produto_id = ?", {kCaneta});
  try {
    montar(1);
    ADD_FAILURE() << "a CEST of 6 digits was declared";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "O CEST do produto CANETA AZUL não é válido: '28.0300' (são 7 dígitos): corrija o cadastro do produto.");
  }
  db->executarSql("update produto set CEST = '2803000' where produto_id = ?", {kCaneta});
  EXPECT_EQ(montar(1).Det[0].Prod.CEST, "2803000");
  db->executarSql("update emitente set TRIB_FED = 100.5 where NFE_EMITENTE_ID = 1");
  try {
    montar(1);
    ADD_FAILURE() << "a rate above 100 % was declared";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Tributos aprox. federais % do emitente fora de 0 a 100: 100,5 (corrija no cadastro do emitente).");
  }
}

TEST_F(NfeDoBancoTest, FreightIsSpreadOverTheItemsAndTheTotalsAreWhatTheItemsCarryInEitherRegime) {
  for (int crt : {3, 1}) {
    SCOPED_TRACE(crt);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete"});
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {crt});
    // Products 100.00 in three thirds, discount 5.00, freight 10.00.
    nota(2, kClienteSP,
         {{kCaneta, 1, 33.33, 5, 0, "2", 33.33, 18, 6.0}, {kCaderno, 1, 33.33, 0, 0, "2", 33.33, 18, 6.0},
          {kLapis, 1, 33.34, 0, 0, "2", 33.34, 18, 6.0}},
         10);
    const NFe n = montar(2);
    const ICMSTot& t = n.Total.ICMSTot;
    EXPECT_EQ(t.vProd, Currency::fromInt(100));
    EXPECT_EQ(t.vDesc, Currency::fromInt(5));
    EXPECT_EQ(t.vFrete, Currency::fromInt(10));
    EXPECT_EQ(t.vNF, Currency::fromInt(105));
    ASSERT_EQ(n.pag.Count(), 1);
    EXPECT_EQ(n.pag[0].vPag, Currency::fromInt(105));
    EXPECT_EQ(n.pag[0].tPag, fpDinheiro);
    Currency fretes, icms;
    for (const DetCollectionItem& d : n.Det) {
      fretes = fretes + d.Prod.vFrete;
      icms = icms + d.Imposto.ICMS.vICMS;
    }
    EXPECT_EQ(fretes, Currency::fromInt(10));
    EXPECT_EQ(n.Det[0].Prod.vFrete, Currency::fromDouble(3.33));
    EXPECT_EQ(n.Det[2].Prod.vFrete, Currency::fromDouble(3.34));
    EXPECT_EQ(t.vICMS, icms);
    if (crt == 3) {
      // Each base is the item's value with its share of the freight: 31.66, 36.66 and 36.68.
      EXPECT_EQ(n.Emit.CRT, crtRegimeNormal);
      EXPECT_EQ(n.Det[0].Imposto.ICMS.CST, cst00);
      EXPECT_EQ(n.Det[0].Imposto.ICMS.vBC, Currency::fromDouble(31.66));
      EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, Currency::fromDouble(5.70));
      EXPECT_EQ(t.vICMS, Currency::fromDouble(18.90));
      EXPECT_EQ(t.vBC, Currency::fromInt(105));
    } else {
      EXPECT_EQ(t.vICMS, Currency());
    }
    EXPECT_EQ(n.Det[0].Imposto.IPI.CST, ipi53);
    EXPECT_EQ(n.Det[0].Imposto.IPI.cEnq, "999");
    auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
    documentoValido(2, componente->NFe());
  }
}

// A deferral (CST 51, stored ordinal 8) declares the operation's ICMS, the product's "% Diferimento"
// and the deferred part, and charges what is left, each in cents; the note's total ICMS adds what
// is charged, and the document passes the official schema.
TEST_F(NfeDoBancoTest, ACst51ItemDefersTheProductsShareOfTheOperationsIcmsInCents) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  // 3 × 12,34 = 37,02 at 18 %: 6,66 of the operation's ICMS.
  nota(3, kClienteSP, {{kCaneta, 3, 12.34, 0, 8, "0", 37.02, 18, 6.66}, {kCaderno, 1, 10, 0, 0, "0", 10, 18, 1.8}});
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  const struct {
    QVariant pDif;
    double dif, icms;
  } casos[] = {{QVariant(), 0, 6.66}, {"0", 0, 6.66}, {"33,33", 2.22, 4.44}, {"100", 6.66, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pDif.toString().toStdString());
    db->executarSql("update produto set ICMS_pDif = ? where produto_id = ?", {c.pDif, kCaneta});
    const NFe n = montar(3);
    const ICMS& i = n.Det[0].Imposto.ICMS;
    EXPECT_EQ(i.CST, cst51);
    EXPECT_EQ(i.vBC, Currency::fromDouble(37.02));
    EXPECT_EQ(i.pICMS, Currency::fromInt(18));
    EXPECT_EQ(i.vICMSOp, Currency::fromDouble(6.66));
    EXPECT_EQ(i.pDif, Currency::fromDouble(platform::parseFloatBr(c.pDif.toString().toStdString()).value_or(0)));
    EXPECT_EQ(i.vICMSDif, Currency::fromDouble(c.dif));
    EXPECT_EQ(i.vICMS, Currency::fromDouble(c.icms));
    EXPECT_EQ(n.Total.ICMSTot.vICMS, Currency::fromDouble(c.icms + 1.8));
    EXPECT_EQ(n.Total.ICMSTot.vBC, Currency::fromDouble(47.02));
    const std::string xml = documentoValido(3, componente->NFe());
    const std::string grupo = xml.substr(xml.find("<ICMS51>"), xml.find("</ICMS51>") - xml.find("<ICMS51>"));
    EXPECT_NE(grupo.find("<vICMSOp>6.66</vICMSOp>"), std::string::npos) << grupo;
    EXPECT_NE(grupo.find("<vICMSDif>" + platform::formatFloat("0.00", c.dif, '.', ',') + "</vICMSDif>"), std::string::npos)
        << grupo;
  }
  // A figure outside 0 to 100 written around the editor stops the build naming the box.
  db->executarSql("update produto set ICMS_pDif = '150' where produto_id = ?", {kCaneta});
  try {
    montar(3);
    ADD_FAILURE() << "a deferral above 100 % was declared";
  } catch (const frontend::TributoInvalido& e) {
    EXPECT_STREQ(e.what(), "O produto CANETA AZUL não pode ser vendido como está cadastrado: % Diferimento: o "
                           "percentual vai de 0 a 100: '150'. Corrija o cadastro do produto.");
  }
}

TEST_F(NfeDoBancoTest, AReturnNoteReferencesItsKeyIsNotInPersonAndTakesIndFinalFromItsRecipientAsASale) {
  const std::string chave = "35260111222333000181550010000000011000000015";
  nota(3, kClienteRJ, {{kCaneta, 1, 10, 0}}, 0, 3, chave);
  NFe n = montar(3);
  EXPECT_EQ(n.Ide.finNFe, fnDevolucao);
  ASSERT_EQ(n.Ide.NFref.Count(), 1);
  EXPECT_EQ(n.Ide.NFref[0].refNFe, chave);
  EXPECT_EQ(n.Ide.indPres, pcNao);
  EXPECT_EQ(n.Ide.idDest, doInterestadual);
  // A company with its registration of RJ, whose return follows the window's "Consumidor final" as
  // its sale did.
  EXPECT_EQ(n.Dest.indIEDest, inContribuinte);
  EXPECT_EQ(n.Ide.indFinal, cfConsumidorFinal);
  db->executarSql("update nfe_dados set IND_FINAL = 0 where NFE_DADOS_ID = 3");
  EXPECT_EQ(montar(3).Ide.indFinal, cfNao);
  EXPECT_EQ(n.Dest.EnderDest.CEP, 20040020);
  EXPECT_EQ(n.Dest.EnderDest.cMun, 3304557);
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  documentoValido(3, componente->NFe());

  // A private person bringing goods back is a final consumer whatever the row says (696).
  const long long pessoa = testsupport::pessoaPeloEditor(
      *ctx, ui, 0,
      {{"NOME", "CONSUMIDORA"}, {"CPF_CNPJ", "52998224725"}, {"LOGRADOURO", "RUA A"}, {"NUMERO", "2"}, {"BAIRRO", "B"}},
      "3304557");
  nota(6, static_cast<int>(pessoa), {{kCaneta, 1, 10, 0}}, 0, 3, chave);
  db->executarSql("update nfe_dados set IND_FINAL = 0 where NFE_DADOS_ID = 6");
  n = montar(6);
  EXPECT_EQ(n.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(n.Ide.indFinal, cfConsumidorFinal);
}

TEST_F(NfeDoBancoTest, TheNotesIndFinalIsTheWindowsConsumidorFinalAndAConsumerNoteAlwaysAFinalConsumers) {
  nota(5, kClienteRJ, {{kCaneta, 1, 10, 0}});
  EXPECT_EQ(montar(5).Ide.indFinal, cfConsumidorFinal);
  db->executarSql("update nfe_dados set IND_FINAL = 0 where NFE_DADOS_ID = 5");
  EXPECT_EQ(montar(5).Ide.indFinal, cfNao);
  EXPECT_EQ(montar(5, frontend::kModeloNFCe).Ide.indFinal, cfConsumidorFinal);
}

TEST_F(NfeDoBancoTest, AForeignRecipientIsAnOperationAbroadWithoutStateRegistrationNamedByItsOwnDocument) {
  nota(4, kEstrangeiro, {{kCaneta, 1, 10, 0}});
  const std::string pais = scalar("select ci.COD_PAIS from cadastro c join cidades ci using (CIDADE_ID) "
                                  "where c.CADASTRO_ID = " + std::to_string(kEstrangeiro));
  const std::string nomePais = scalar("select ci.PAIS from cadastro c join cidades ci using (CIDADE_ID) "
                                      "where c.CADASTRO_ID = " + std::to_string(kEstrangeiro));
  NFe n = montar(4);
  EXPECT_EQ(n.Ide.idDest, doExterior);
  EXPECT_EQ(n.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(n.Dest.EnderDest.CEP, 0);
  // Registered without a document (the editor stored zeros): none, and never as a CPF.
  EXPECT_EQ(n.Dest.idEstrangeiro, "");
  EXPECT_EQ(n.Dest.CNPJCPF, "");
  EXPECT_EQ(n.Dest.EnderDest.cMun, 9999999);
  EXPECT_EQ(n.Dest.EnderDest.xMun, "EXTERIOR");
  EXPECT_EQ(n.Dest.EnderDest.UF, "EX");
  EXPECT_EQ(std::to_string(n.Dest.EnderDest.cPais), pais);
  EXPECT_NE(n.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(n.Dest.EnderDest.xPais, nomePais);
  // A passport number as typed.
  db->executarSql("update cadastro set CPF_CNPJ = 'AB1234567' where CADASTRO_ID = ?", {kEstrangeiro});
  n = montar(4);
  EXPECT_EQ(n.Dest.idEstrangeiro, "AB1234567");
  EXPECT_EQ(n.Dest.CNPJCPF, "");
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  const std::string xml = documentoValido(4, componente->NFe());
  EXPECT_NE(xml.find("<idEstrangeiro>AB1234567</idEstrangeiro>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<CPF>"), std::string::npos);
}

TEST_F(NfeDoBancoTest, TheAccountantIsTheOnlyAuthorisedReaderAndEveryBuildDrawsANewKey) {
  db->executarSql("update emitente set CONTADOR_CPFCNPJ = '11.444.777/0001-61' where NFE_EMITENTE_ID = 1");
  nota(5, kClienteSP, {{kCaneta, 2, 2.5, 0}});
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  documentoValido(5, componente->NFe());
  const NFe& n = componente->NFe().NotasFiscais().Items(0).NFe();
  ASSERT_EQ(n.autXML.Count(), 1);
  EXPECT_EQ(n.autXML[0].CNPJCPF, "11444777000161");
  const std::string primeira = n.infNFe.ID;
  documentoValido(5, componente->NFe());
  const std::string segunda = componente->NFe().NotasFiscais().Items(0).NFe().infNFe.ID;
  EXPECT_EQ(primeira.size(), 47u);
  EXPECT_NE(primeira, segunda);
}

TEST_F(NfeDoBancoTest, TheRecipientsStateRegistrationIsTheInscEstTheEditorWrites) {
  struct Caso {
    const char* nome;
    int tipo;
    testsupport::Caixas caixas;
    std::string ibge;
    TpcnindIEDest ind;
    std::string ie;
  };
  const Caso casos[] = {
      {"COMERCIO MINEIRO LTDA", 1, {{"INSCEST", "062.307.904.0081"}}, "3106200", inContribuinte, "0623079040081"},
      {"ISENTA LTDA", 1, {{"INSCEST", "ISENTO"}}, "3106200", inIsento, ""},
      // Without a registration a company is no taxpayer; "ISENTO" alone says it is an exempt one.
      {"SEM INSCRICAO LTDA", 1, {}, "3106200", inNaoContribuinte, ""},
      // RG stands in only when it holds a registration of the recipient's state.
      {"RG MINEIRO LTDA", 1, {{"RG", "0623079040081"}}, "3106200", inContribuinte, "0623079040081"},
      {"RG MUNICIPAL LTDA", 1, {{"RG", "12345"}}, "3106200", inNaoContribuinte, ""},
      {"JOSE DA SILVA", 0, {{"INSCEST", "062.307.904.0081"}}, "3106200", inNaoContribuinte, ""},
      {"FOREIGN BUYER LLC", 2, {{"INSCEST", "ISENTO"}}, "9999999", inNaoContribuinte, ""},
  };
  int id = 20;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::Caixas caixas = c.caixas;
    caixas.push_back({"NOME", c.nome});
    for (const auto& endereco : testsupport::Caixas{{"LOGRADOURO", "AV AFONSO PENA"}, {"NUMERO", "1"}, {"BAIRRO", "CENTRO"}})
      caixas.push_back(endereco);
    caixas.push_back({"CPF_CNPJ", c.tipo == 1 ? "11.444.777/0001-61" : c.tipo == 0 ? "123.456.789-09" : ""});
    const long long pessoa = testsupport::pessoaPeloEditor(*ctx, ui, c.tipo, caixas, c.ibge);
    nota(++id, static_cast<int>(pessoa), {{kCaneta, 1, 10, 0}});
    const NFe n = montar(id);
    EXPECT_EQ(n.Dest.indIEDest, c.ind);
    EXPECT_EQ(n.Dest.IE, c.ie);
    if (c.tipo == 2) continue;
    // The document's digits, whatever punctuation the editor kept.
    EXPECT_EQ(n.Dest.CNPJCPF, c.tipo == 1 ? "11444777000161" : "12345678909");
    auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
    const std::string xml = documentoValido(id, componente->NFe());
    EXPECT_EQ(xml.find("<IE>" + c.ie + "</IE>") != std::string::npos, !c.ie.empty());
  }
}

TEST_F(NfeDoBancoTest, ARegistrationNotValidForTheRecipientsStateStopsTheBuildNamingThePerson) {
  // A record saved before the person editor checked the registration.
  const long long pessoa = testsupport::pessoaPeloEditor(
      *ctx, ui, 1, {{"NOME", "COMERCIO ERRADO LTDA"}, {"CPF_CNPJ", "11444777000161"}}, "3106200");
  db->executarSql("update cadastro set INSCEST = '062.307.904.0082' where CADASTRO_ID = " + std::to_string(pessoa));
  nota(30, static_cast<int>(pessoa), {{kCaneta, 1, 10, 0}});
  try {
    montar(30);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Inscrição estadual de COMERCIO ERRADO LTDA: ", 0), 0u) << e.what();
  }
}

// A note saved before the windows refused such values holds amounts past what the document's
// money type holds: the build stops naming the field, not in the money type's own words.
TEST_F(NfeDoBancoTest, AStoredValuePastTheMoneyRangeStopsTheBuildNamingItsField) {
  const struct {
    double quantidade, unitario, frete;
    const char* mensagem;
  } casos[] = {
      {1e15, 1, 0, "Item 2 - Valor Total: valor fora da faixa de valores monetários (1000000000000000)"},
      {1, 1, 1e16, "Valor do Frete: valor fora da faixa de valores monetários (10000000000000000)"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.mensagem);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete"});
    nota(7, kClienteSP, {{kCaneta, 2, 3, 0}, {kCaderno, k.quantidade, k.unitario, 0}}, k.frete);
    std::string erro;
    try {
      montar(7);
    } catch (const std::exception& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, k.mensagem);
  }
}

// The build from the database talks to nobody: a note it cannot build is an error carrying the
// text the windows show, and the component takes no note for it.
TEST_F(NfeDoBancoTest, ANoteWithoutItemsIsRefusedWithTheTextToStartAgainAndNoNoteIsAdded) {
  nota(6, kClienteSP, {});
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  for (const int modelo : {frontend::kModeloNFe, frontend::kModeloNFCe}) {
    SCOPED_TRACE(modelo);
    frontend::OpcoesMontagem opcoes{clock.now(), {}};
    opcoes.modelo = modelo;
    try {
      frontend::gerarDocumento(*dmNFE, componente->NFe(), 6, opcoes);
      ADD_FAILURE() << "built";
    } catch (const frontend::EdicaoNaoIniciada& e) {
      EXPECT_STREQ(e.what(),
                   "Edição da NF-e não foi iniciada Corretamente. \r\nTente sair do aplicativo e repetir a operação.");
    }
    EXPECT_EQ(componente->NFe().NotasFiscais().Count(), 0);
  }
  EXPECT_TRUE(ui.shown.empty());
}

// The groups of one item that both models must carry alike.
std::string grupos(const DetCollectionItem& d) {
  const Prod& p = d.Prod;
  const Imposto& i = d.Imposto;
  return p.cProd + " q " + p.qCom.toFixed(4) + " vUn " + platform::floatToStr(p.vUnCom) + " vProd " +
         p.vProd.toFixed(4) + " vDesc " + p.vDesc.toFixed(4) + " CFOP " + p.CFOP + " ICMS " + CSTICMSToStr(i.ICMS.CST) +
         "/" + CSOSNIcmsToStr(i.ICMS.CSOSN) + " " + i.ICMS.vBC.toFixed(4) + " " + i.ICMS.vICMS.toFixed(4) + " PIS " +
         CSTPISToStr(i.PIS.CST) + " " + i.PIS.vBC.toFixed(4) + " " + i.PIS.pPIS.toFixed(4) + " " +
         i.PIS.vPIS.toFixed(4) + " COFINS " + CSTCOFINSToStr(i.COFINS.CST) + " " + i.COFINS.vBC.toFixed(4) + " " +
         i.COFINS.pCOFINS.toFixed(4) + " " + i.COFINS.vCOFINS.toFixed(4);
}

// A stored double that is a whole number of cents (or of ten-thousandths, for a rate), with no
// binary tail such as 0.8546999999999998.
bool semCauda(double v, int casas) { return platform::roundHalfAway(v, casas) == v; }

// One note per case of (quantity, price, discount %, situation, rate) under either regime: both
// models built from the same rows carry the same item values and PIS/COFINS groups, as valorDoItem
// and calcularPis/calcularCofins give them over the net value; the rows keep what the document
// carries, in whole cents. The x.xx5 cases are halves of a cent a binary tail would round down.
TEST_F(NfeDoBancoTest, BothModelsFromTheSameRowsCarryTheSameItemValuesAndContributionsAndTheRowsKeepThem) {
  struct Caso {
    int crt;
    double q, u, descontoPct;
    const char* situacao;  // as the row keeps it
    double pPIS, pCOFINS;
    const char* cst;    // declared
    const char* grupo;  // "PISAliq", "PISNT" or "PISOutr"
    double vProd, vDesc, vBC, vPIS, vCOFINS;
  };
  const Caso casos[] = {
      {3, 2, 25.90, 10, "01", 1.65, 7.6, "01", "Aliq", 51.80, 5.18, 46.62, 0.77, 3.54},
      {3, 0.3456, 39.90, 0, "01", 1.65, 7.6, "01", "Aliq", 13.79, 0, 13.79, 0.23, 1.05},
      {3, 1.5, 0.67, 0, "01", 1.65, 7.6, "01", "Aliq", 1.01, 0, 1.01, 0.02, 0.08},     // 1,005
      {3, 1, 30, 0, "1", 1.65, 3, "01", "Aliq", 30, 0, 30, 0.50, 0.90},                // 0,495
      {3, 3, 5.50, 1, "01", 1.65, 7.6, "01", "Aliq", 16.50, 0.17, 16.33, 0.27, 1.24},  // discount 0,165
      {3, 1, 10.10, 5, "08", 1.65, 7.6, "08", "NT", 10.10, 0.51, 0, 0, 0},             // discount 0,505
      {3, 3, 4.15, 0, "06", 1.65, 7.6, "06", "NT", 12.45, 0, 0, 0, 0},
      {3, 2, 5, 0, "09", 1.65, 7.6, "09", "NT", 10, 0, 0, 0, 0},
      {3, 1, 20, 0, "99", 1.65, 7.6, "99", "Outr", 20, 0, 20, 0.33, 1.52},
      {1, 1, 20, 0, "99", 1.65, 7.6, "99", "Outr", 20, 0, 0, 0, 0},
      // Older windows stored "0" for an item of a Simples Nacional issuer: other operations, no value.
      {1, 2, 25.90, 10, "0", 0, 0, "99", "Outr", 51.80, 5.18, 0, 0, 0},
      // An empty situation reads as the editor's first item, 01.
      {1, 1, 20, 0, "", 0, 0, "01", "Aliq", 20, 0, 20, 0, 0},
  };
  auto nfe = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  auto nfce = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNFSe);
  int id = 40;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.q) + " x " + std::to_string(c.u) + " - " + std::to_string(c.descontoPct) + "%, CRT " +
                 std::to_string(c.crt) + ", situation '" + c.situacao + "'");
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_pagamento"});
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {c.crt});
    Item item{kCaneta, c.q, c.u, c.descontoPct / 100 * c.q * c.u};
    item.pisCst = item.cofinsCst = c.situacao;
    item.pPIS = c.pPIS;
    item.pCOFINS = c.pCOFINS;
    nota(++id, kClienteSP, {item});
    const double vNF = frontend::centavos(c.vProd - c.vDesc);
    db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, 1, ?)", {id, vNF});

    const NFe n55 = montar(id), n65 = montar(id, frontend::kModeloNFCe);
    ASSERT_EQ(n55.Det.Count(), 1);
    ASSERT_EQ(n65.Det.Count(), 1);
    EXPECT_EQ(grupos(n55.Det[0]), grupos(n65.Det[0]));
    const Prod& p = n55.Det[0].Prod;
    EXPECT_EQ(p.vProd, Currency::fromDouble(c.vProd));
    EXPECT_EQ(p.vDesc, Currency::fromDouble(c.vDesc));
    const PIS& pis = n55.Det[0].Imposto.PIS;
    const COFINS& cofins = n55.Det[0].Imposto.COFINS;
    EXPECT_EQ(CSTPISToStr(pis.CST), c.cst);
    EXPECT_EQ(CSTCOFINSToStr(cofins.CST), c.cst);
    EXPECT_EQ(pis.vBC, Currency::fromDouble(c.vBC));
    EXPECT_EQ(cofins.vBC, Currency::fromDouble(c.vBC));
    EXPECT_EQ(pis.pPIS, Currency::fromDouble(c.vBC > 0 ? c.pPIS : 0));
    EXPECT_EQ(pis.vPIS, Currency::fromDouble(c.vPIS));
    EXPECT_EQ(cofins.vCOFINS, Currency::fromDouble(c.vCOFINS));
    for (const NFe* n : {&n55, &n65}) {
      EXPECT_EQ(n->Total.ICMSTot.vPIS, Currency::fromDouble(c.vPIS));
      EXPECT_EQ(n->Total.ICMSTot.vCOFINS, Currency::fromDouble(c.vCOFINS));
      EXPECT_EQ(n->Total.ICMSTot.vNF, Currency::fromDouble(vNF));
    }

    // Each model's document, schema-valid, with the group; the rows keep what it carries.
    for (auto* componente : {nfe.get(), nfce.get()}) {
      const int modelo = componente == nfe.get() ? frontend::kModeloNFe : frontend::kModeloNFCe;
      SCOPED_TRACE(modelo);
      const std::string xml = documentoValido(id, componente->NFe(), modelo);
      const std::string grupo =
          std::string("<PIS") + c.grupo + "><CST>" + c.cst + "</CST>" +
          (std::string(c.grupo) == "NT" ? std::string()
                                        : "<vBC>" + platform::formatFixed(c.vBC, 2) + "</vBC><pPIS>" +
                                              platform::formatFixed(c.vBC > 0 ? c.pPIS : 0, 4) + "</pPIS><vPIS>" +
                                              platform::formatFixed(c.vPIS, 2) + "</vPIS>") +
          "</PIS" + c.grupo + ">";
      EXPECT_NE(xml.find(grupo), std::string::npos) << grupo << "\n" << xml;
      // The consumer note carries no IPI group, which the authority refuses on it.
      EXPECT_EQ(xml.find("<IPI>") != std::string::npos, modelo == frontend::kModeloNFe);
      const NFe& doc = componente->NFe().NotasFiscais().Items(0).NFe();
      QSqlQuery r = db->session().execBound(
          "select PIS_CST, PIS_VALOR_BC, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_VALOR_BC, COFINS_ALIQUOTA, "
          "COFINS_VALOR from nfe_produto_nota where NFE_DADOS_ID = ?",
          {id});
      ASSERT_TRUE(r.next());
      const DetCollectionItem& d = doc.Det[0];
      const std::vector<std::pair<Currency, int>> valores = {
          {d.Imposto.PIS.vBC, 2},    {d.Imposto.PIS.pPIS, 4},       {d.Imposto.PIS.vPIS, 2},
          {d.Imposto.COFINS.vBC, 2}, {d.Imposto.COFINS.pCOFINS, 4}, {d.Imposto.COFINS.vCOFINS, 2}};
      const int colunas[] = {1, 2, 3, 5, 6, 7};
      for (size_t k = 0; k < valores.size(); ++k) {
        const double v = r.value(colunas[k]).toDouble();
        EXPECT_EQ(Currency::fromDouble(v), valores[k].first) << "column " << colunas[k];
        EXPECT_TRUE(semCauda(v, valores[k].second)) << "column " << colunas[k] << ": " << platform::floatToStr(v);
      }
      EXPECT_EQ(r.value(0).toString().toStdString(), c.cst);
      EXPECT_EQ(r.value(4).toString().toStdString(), c.cst);
      QSqlQuery t =
          db->session().execBound("select VALOR_PIS, VALOR_COFINS from nfe_dados where NFE_DADOS_ID = ?", {id});
      ASSERT_TRUE(t.next());
      EXPECT_EQ(Currency::fromDouble(t.value(0).toDouble()), doc.Total.ICMSTot.vPIS);
      EXPECT_EQ(Currency::fromDouble(t.value(1).toDouble()), doc.Total.ICMSTot.vCOFINS);
      EXPECT_TRUE(semCauda(t.value(0).toDouble(), 2));
      EXPECT_TRUE(semCauda(t.value(1).toDouble(), 2));
    }
  }
}

// The line's discount is the row's, whatever sign was typed with it; vProd is quantity × price.
TEST_F(NfeDoBancoTest, TheRowsDiscountIsTheLinesWhateverItsSign) {
  struct Caso {
    double q, u, desconto, total;  // as the row keeps them
    double vDesc;
  } casos[] = {{3, 10, 3, 30, 3},   // the line's discount, the gross total
               {3, 10, -3, 30, 3},  // a sign typed with it
               {1, 10, 1, 10, 1}};
  int id = 70;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.desconto) + " of " + std::to_string(c.total));
    nota(++id, kClienteSP, {{kCaneta, c.q, c.u, c.desconto}});
    db->executarSql("update nfe_produto_nota set VALOR_TOTAL_COM = ? where NFE_DADOS_ID = ?", {c.total, id});
    for (int modelo : {frontend::kModeloNFe, frontend::kModeloNFCe}) {
      const NFe n = montar(id, modelo);
      EXPECT_EQ(n.Det[0].Prod.vProd, Currency::fromDouble(c.q * c.u));
      EXPECT_EQ(n.Det[0].Prod.vDesc, Currency::fromDouble(c.vDesc));
      EXPECT_EQ(n.Total.ICMSTot.vNF, Currency::fromDouble(c.q * c.u - c.vDesc));
    }
  }
}

TEST_F(NfeDoBancoTest, TheItemsCfopIsItsRowsAndAnOlderSaleWithoutOneGoesOutAsTheSaleWithinTheState) {
  Item substituido{kCaneta, 1, 10, 0};
  substituido.cfop = "5405";
  Item semCfop{kCaderno, 1, 10, 0};
  semCfop.cfop = "";
  nota(8, kClienteSP, {substituido, semCfop});
  const NFe n55 = montar(8), n65 = montar(8, frontend::kModeloNFCe);
  EXPECT_EQ(n55.Det[0].Prod.CFOP, "5405");
  EXPECT_EQ(n65.Det[0].Prod.CFOP, "5405");
  EXPECT_EQ(n65.Det[1].Prod.CFOP, "5102");
  // An NF-e item has the CFOP its window gave it, or none.
  EXPECT_EQ(n55.Det[1].Prod.CFOP, "");
}

TEST_F(NfeDoBancoTest, TheSeriesIsTheOneTheNumberWasTakenUnderAndARowWithoutOneIsSeries1) {
  nota(9, kClienteSP, {{kCaneta, 1, 10, 0}});  // series 7, number 109
  nota(10, kClienteSP, {{kCaneta, 1, 10, 0}});
  db->executarSql("update nfe_dados set SERIE = null where NFE_DADOS_ID = 10");  // number 110
  for (int modelo : {frontend::kModeloNFe, frontend::kModeloNFCe}) {
    EXPECT_EQ(montar(9, modelo).Ide.serie, 7);
    EXPECT_EQ(montar(10, modelo).Ide.serie, 1);
  }
  // The number is taken under the same reading: series 1 skips the number the row without a series
  // holds; series 7 skips its own; another series takes it.
  const auto tomar = [&](int serie) {
    db->executarSql("update nfe_info set NUMERO = 108 where NFE_INFO_ID = 1");
    return dmNFE->numeracao().tomarNumero(1, 1, 55, serie);
  };
  EXPECT_EQ(tomar(0), 109);
  db->executarSql("update nfe_info set NUMERO = 109 where NFE_INFO_ID = 1");
  EXPECT_EQ(dmNFE->numeracao().tomarNumero(1, 1, 55, 1), 111);
  EXPECT_EQ(tomar(7), 110);
  EXPECT_EQ(tomar(2), 109);
}

// What the point of sale refuses at entry the rules refuse as well, should such a row reach the
// builder: the note is told in the clerk's words, naming the item.
TEST_F(NfeDoBancoTest, AConsumerNoteCarryingACodeTheModelRefusesIsRefusedByTheRulesNamingTheItem) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNFSe);
  struct Caso {
    int cst;  // the stored ordinal
    const char* recusa;
  } casos[] = {{0, ""},
               {1,
                "A nota não pode ser enviada: a SEFAZ a recusaria.\nItem 1 (CANETA AZUL): 766 - NFC-e Item com CST "
                "indevido\nItem 1 (CANETA AZUL): 806 - Operação com ICMS-ST sem informação do CEST"}};
  int id = 60;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cst);
    Item item{kCaneta, 1, 10, 0};
    item.cst = c.cst;
    nota(++id, kClienteSP, {item});
    db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, 1, 10)", {id});
    documentoValido(id, componente->NFe(), frontend::kModeloNFCe);
    const NFe& n = componente->NFe().NotasFiscais().Items(0).NFe();
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, clock.now())), c.recusa);
  }
}

// In production an item under substitution without its CEST refuses nothing: the clerk is warned,
// naming the item, and the note goes; the test environment refuses it.
TEST_F(NfeDoBancoTest, AProductionNoteWithoutTheCestOfItsSubstitutionItemIsSentWithAWarning) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  Item item{kCaneta, 1, 10, 0};
  item.cst = 9;  // 60, the ICMS retained before
  item.cfop = "5405";
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  const std::string aviso =
      "A nota será enviada, mas confira:\nItem 1 (CANETA AZUL): 806 - Operação com ICMS-ST sem informação do CEST";
  const std::string recusa =
      "A nota não pode ser enviada: a SEFAZ a recusaria.\nItem 1 (CANETA AZUL): 806 - Operação com ICMS-ST sem "
      "informação do CEST";
  const struct {
    int tipoamb;  // 0 production, 1 the test environment
    std::string recusa, aviso;
  } casos[] = {{0, "", aviso}, {1, recusa, ""}};
  int id = 70;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipoamb);
    nota(++id, kClienteSP, {item});
    db->executarSql("update nfe_dados set TIPOAMB = ? where NFE_DADOS_ID = ?", {c.tipoamb, id});
    documentoValido(id, componente->NFe());
    const NFe& n = componente->NFe().NotasFiscais().Items(0).NFe();
    std::string avisoLido = "antes";
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, clock.now()), &avisoLido), c.recusa);
    EXPECT_EQ(avisoLido, c.aviso);
  }
}

// A row's situation outside the list, or (under the normal regime) none at all, which would go out
// as 01 at 0 %: the build stops on both models, naming the product.
TEST_F(NfeDoBancoTest, AnItemRowsContributionSituationOutsideTheListOrMissingStopsTheBuildNamingTheProduct) {
  const struct {
    int crt;
    const char *pis, *cofins, *mensagem;
  } casos[] = {
      {1, "01", "10", "A situação de COFINS do produto CANETA AZUL não é válida: '10'"},
      {3, "", "01",
       "O produto CANETA AZUL não tem situação tributária de PIS/COFINS: corrija o cadastro do produto (páginas PIS "
       "e COFINS)."},
      {3, "06", " ",
       "O produto CANETA AZUL não tem situação tributária de PIS/COFINS: corrija o cadastro do produto (páginas PIS "
       "e COFINS)."},
  };
  int id = 10;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {c.crt});
    Item item{kCaneta, 1, 10, 0};
    item.pisCst = c.pis;
    item.cofinsCst = c.cofins;
    nota(++id, kClienteSP, {item});
    for (int modelo : {frontend::kModeloNFe, frontend::kModeloNFCe}) {
      try {
        montar(id, modelo);
        ADD_FAILURE() << modelo;
      } catch (const frontend::TributoInvalido& e) {
        EXPECT_STREQ(e.what(), c.mensagem);
      }
    }
  }
}

TEST_F(NfeDoBancoTest, ASimplesIssuersNoteSaysSoOnceAfterItsOwnTextAndANormalIssuersDoesNot) {
  const std::string kMe = "DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL";
  const std::string kIpi = "NÃO GERA DIREITO A CRÉDITO FISCAL DE IPI";
  struct Caso {
    int crt;
    std::string issuer, typed, infCpl;
  };
  const Caso casos[] = {
      // The issuer's text the window copied into the note, and the operator's after it.
      {1, "EMPRESA DO SIMPLES", "EMPRESA DO SIMPLES; ENTREGAR NA PORTARIA",
       "EMPRESA DO SIMPLES; ENTREGAR NA PORTARIA; " + kMe + "; " + kIpi},
      {1, "", "", kMe + "; " + kIpi},
      // Typed already, in other case, without accents, across lines: said once.
      {1, "", "Documento emitido por ME ou EPP optante pelo\r\nSimples Nacional. Nao gera direito a credito fiscal de IPI.",
       "Documento emitido por ME ou EPP optante pelo\r\nSimples Nacional. Nao gera direito a credito fiscal de IPI."},
      {1, "", "PEDIDO 12; " + kIpi + ";", "PEDIDO 12; " + kIpi + "; " + kMe},
      // A normal-regime issuer's note carries its own text only.
      {3, "EMPRESA NORMAL", "EMPRESA NORMAL; PEDIDO 12", "EMPRESA NORMAL; PEDIDO 12"},
  };
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  int id = 0;
  for (const Caso& c : casos) {
    db->executarSql("update emitente set CRT = ?, INFO_COMP = ? where NFE_EMITENTE_ID = 1",
                    {c.crt, QString::fromStdString(c.issuer)});
    Item caneta{kCaneta, 2, 2.5, 0};
    if (c.crt == 3) {
      caneta.csosn = "";
      caneta.cst = 0;
      caneta.icmsBC = 5;
      caneta.icmsAliquota = 18;
      caneta.icms = 0.9;
    }
    nota(++id, kClienteSP, {caneta});
    db->executarSql("update nfe_dados set IA_INFCPL = ? where NFE_DADOS_ID = ?", {QString::fromStdString(c.typed), id});
    EXPECT_EQ(montar(id).InfAdic.infCpl, c.infCpl) << c.typed;
    // The document as the component writes it: valid against the schema.
    const std::string xml = documentoValido(id, componente->NFe());
    const bool declara =
        xml.find("SIMPLES NACIONAL") != std::string::npos || xml.find("Simples Nacional") != std::string::npos;
    EXPECT_EQ(declara, c.crt == 1) << c.typed;
  }
}

TEST_F(NfeDoBancoTest, TheEmissionAndExitTimesAreTheIssuersStatesWhateverZoneTheMachineKeeps) {
  // The machine in Tokyo: its clock's 15:30:45 is 06:30:45 UTC.
  testsupport::ZonaDaMaquina toquio("Asia/Tokyo");
  struct Caso {
    const char* uf;
    const char* quando;
  };
  const Caso casos[] = {{"SP", "2026-01-12T03:30:45-03:00"},
                        {"AM", "2026-01-12T02:30:45-04:00"},
                        {"AC", "2026-01-12T01:30:45-05:00"}};
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  const std::shared_ptr<void> deVolta(nullptr, [this](void*) {
    db->executarSql("update emitente set UF = 'SP' where NFE_EMITENTE_ID = 1");
  });
  int id = 0;
  for (const Caso& c : casos) {
    db->executarSql("update emitente set UF = ? where NFE_EMITENTE_ID = 1", {c.uf});
    nota(++id, kClienteSP, {{kCaneta, 2, 2.5, 0}});
    const std::string xml = documentoValido(id, componente->NFe());
    EXPECT_NE(xml.find(std::string("<dhEmi>") + c.quando + "</dhEmi>"), std::string::npos) << xml;
    EXPECT_NE(xml.find(std::string("<dhSaiEnt>") + c.quando + "</dhSaiEnt>"), std::string::npos) << c.uf;
    // The consumer note of the same instant, which carries no exit time.
    const NFe nfce = montar(id, frontend::kModeloNFCe);
    EXPECT_EQ(platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", nfce.Ide.dEmi) + nfce.Ide.dEmi.Fuso, c.quando);
    EXPECT_TRUE(nfce.Ide.dSaiEnt.isNull());
    // The rules take the authority to receive it five minutes later on the same wall clock: the
    // note is neither late nor early.
    NotaFiscal& nf = componente->NFe().NotasFiscais().Items(0);
    const auto p = frontend::parametrosDasRegras(nf.NFe(), clock.now());
    EXPECT_EQ(p.R, static_cast<const platform::DateTime&>(nf.NFe().Ide.dEmi).addSeconds(300)) << c.uf;
  }
}

}  // namespace
