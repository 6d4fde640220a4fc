// The NF-e built from the rows of a saved note: the layout values each database code becomes,
// totals that add up to what the items carry, and a document valid against the official schema.

#include <gtest/gtest.h>

#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/validador_schema.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "tests/frontend/nfe/nfe_fixture.h"

#include <stdexcept>

namespace {

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;

struct Item {
  int produto;
  double q, u, desconto;
  int cst = 0;
  std::string csosn = "2";
  double icmsBC = 0, icmsAliquota = 0, icms = 0;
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
          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 5102, ?, 0, 3, ?, ?, ?, ?, '01', ?, 1.65, ?, '01', ?, 7.6, ?)",
          {id * 100 + ++n, id, i.produto, i.q, i.u, total, i.q, i.u, i.desconto, i.cst, QString::fromStdString(i.csosn),
           i.icmsBC, i.icmsAliquota, i.icms, total, total * 0.0165, total, total * 0.076});
    }
    db->executarSql("insert into nfe_frete (NFE_DADOS_ID, TRANSPORTADORA_ID, QTD_VOL, NUM_VOL, PESOL, PESOB) "
                    "values (?, 0, 1, '7', 1.5, 2)",
                    {id});
    return id;
  }

  NFe montar(int id) {
    NFe n;
    frontend::montarNFe(dmNFE->qryNfeEnvia(id), std::nullopt, n, {clock.now(), {}});
    return n;
  }

  // The component's document for note `id`, given a stand-in signature so that the schema, which
  // asks for one, can judge the rest.
  std::string documentoValido(int id, fiscal::FyxoNFe& componente) {
    componente.NotasFiscais().Clear();
    EXPECT_TRUE(frontend::GerarNFe(*dmNFE, componente, id, ui, {clock.now(), {}}));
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
  // The pen has CSOSN 102 ("2"), the notebook none.
  nota(1, kClienteSP, {{kCaneta, 3, 2.5, 0.75}, {kCaderno, 1, 10, 0, 0, ""}});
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
  // Series and dates follow the build, not the row.
  EXPECT_EQ(n.Ide.serie, 1);
  EXPECT_EQ(n.Ide.dEmi, clock.now());
  EXPECT_EQ(n.Ide.idDest, doInterna);
  EXPECT_EQ(n.Ide.indFinal, cfConsumidorFinal);
  EXPECT_EQ(n.Ide.indPres, pcPresencial);
  EXPECT_EQ(n.Transp.modFrete, mfSemFrete);
  EXPECT_EQ(n.InfAdic.infCpl, "obs \\ \"x\"");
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

TEST_F(NfeDoBancoTest, AReturnNoteReferencesItsKeyAndIsNeitherForAFinalConsumerNorInPerson) {
  const std::string chave = "35260111222333000181550010000000011000000015";
  nota(3, kClienteRJ, {{kCaneta, 1, 10, 0}}, 0, 3, chave);
  const NFe n = montar(3);
  EXPECT_EQ(n.Ide.finNFe, fnDevolucao);
  ASSERT_EQ(n.Ide.NFref.Count(), 1);
  EXPECT_EQ(n.Ide.NFref[0].refNFe, chave);
  EXPECT_EQ(n.Ide.indFinal, cfNao);
  EXPECT_EQ(n.Ide.indPres, pcNao);
  EXPECT_EQ(n.Ide.idDest, doInterestadual);
  // Its RG (what the person editor calls the company's "Insc. Municipal") is no registration of RJ.
  EXPECT_EQ(n.Dest.indIEDest, inIsento);
  EXPECT_EQ(n.Dest.EnderDest.CEP, 20040020);
  EXPECT_EQ(n.Dest.EnderDest.cMun, 3304557);
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  documentoValido(3, componente->NFe());
}

TEST_F(NfeDoBancoTest, AForeignRecipientIsAnOperationAbroadWithoutStateRegistration) {
  nota(4, kEstrangeiro, {{kCaneta, 1, 10, 0}});
  const NFe n = montar(4);
  EXPECT_EQ(n.Ide.idDest, doExterior);
  EXPECT_EQ(n.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(n.Dest.EnderDest.CEP, 0);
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
      {"SEM INSCRICAO LTDA", 1, {}, "3106200", inIsento, ""},
      // RG stands in only when it holds a registration of the recipient's state.
      {"RG MINEIRO LTDA", 1, {{"RG", "0623079040081"}}, "3106200", inContribuinte, "0623079040081"},
      {"RG MUNICIPAL LTDA", 1, {{"RG", "12345"}}, "3106200", inIsento, ""},
      {"JOSE DA SILVA", 0, {{"INSCEST", "062.307.904.0081"}}, "3106200", inNaoContribuinte, ""},
      {"FOREIGN BUYER LLC", 2, {{"INSCEST", "ISENTO"}}, "3106200", inNaoContribuinte, ""},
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

TEST_F(NfeDoBancoTest, ANoteWithoutItemsIsNotBuiltAndTheOperatorIsToldToStartAgain) {
  nota(6, kClienteSP, {});
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  EXPECT_FALSE(frontend::GerarNFe(*dmNFE, componente->NFe(), 6, ui, {clock.now(), {}}));
  EXPECT_EQ(componente->NFe().NotasFiscais().Count(), 0);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0],
            "Edição da NF-e não foi iniciada Corretamente. \r\nTente sair do aplicativo e repetir a operação.");
}

}  // namespace
