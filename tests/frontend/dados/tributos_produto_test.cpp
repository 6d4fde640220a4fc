// The product's tax record read as the product editor writes it, by the rule its "Salvar" uses:
// every code of the table becomes the layout's member it stands for, the rate boxes as pt-BR
// numbers, and what cannot be sold refused with the product's name, in the texts the sale roads
// have always shown where they had one.

#include "frontend/dados/tributos_produto.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/codigos_fiscais.h"
#include "app/records/frm_cad_produto.h"
#include "frontend/dados/valor_item.h"

namespace {

using frontend::RegistroTributos;
using frontend::TributoInvalido;
using frontend::lerTributosProduto;

// A record the sale takes under either regime: CSOSN 102, CST 00 at 18 % (a reduction and a CEST
// typed, for the codes that ask them), national goods, PIS and COFINS 01 at their usual rates.
RegistroTributos registro() {
  RegistroTributos r;
  r.DESCRICAO = "GRAXA";
  r.xProd = "Graxa de lítio";
  r.uCom = r.uTrib = "UN";
  r.ICMS_CSON = "2";
  r.ICMS_CST = "0";
  r.ICMS_orig = "0";
  r.ICMS_pICMS = "18";
  r.ICMS_pRedBC = "10";
  r.PIS_CST = r.COFINS_CST = "01";
  r.PIS_pPIS = "1,65";
  r.COFINS_pCOFINS = "7,6";
  r.NCM = "34031900";
  r.CEST = "2803800";
  return r;
}

std::string erro(const RegistroTributos& r, bool porCSOSN) {
  try {
    lerTributosProduto(r, "GRAXA", porCSOSN);
  } catch (const TributoInvalido& e) {
    return e.what();
  }
  return "(lido)";
}

TEST(TributosProdutoTest, EveryCstOfTheTableReadsAsItsCodeSave45And80And81) {
  for (const codigos_fiscais::Codigo& c : codigos_fiscais::kCST) {
    SCOPED_TRACE(std::string(c.codigo));
    RegistroTributos r = registro();
    r.ICMS_CST = std::to_string(c.ordinal);
    if (!c.oferecido) {
      EXPECT_EQ(erro(r, false),
                c.codigo == "81" ? "A situação tributária do produto GRAXA não é válida: '12'"
                                 : "O produto GRAXA tem CST " + std::string(c.codigo) +
                                       ", que não existe no leiaute 4.00: corrija o cadastro do produto.");
      continue;
    }
    const auto t = lerTributosProduto(r, "GRAXA", false);
    EXPECT_EQ(fiscal::CSTICMSToStr(t.CST), c.codigo);
    EXPECT_EQ(t.cst, c.ordinal);
  }
}

// "Vazio" no longer reads as 103: it declared a code nobody chose. A code the lists no longer offer
// (101, of records saved long ago) still reads as itself, never as another code.
TEST(TributosProdutoTest, EveryCsosnOfTheTableReadsAsItsCodeAndVazioIsRefused) {
  for (const codigos_fiscais::Codigo& c : codigos_fiscais::kCSOSN) {
    SCOPED_TRACE(std::string(c.legenda));
    RegistroTributos r = registro();
    r.ICMS_CSON = std::to_string(c.ordinal);
    if (c.codigo.empty()) {
      EXPECT_EQ(erro(r, true),
                "O produto GRAXA não pode ser vendido como está cadastrado: CSOSN: escolha a situação tributária do "
                "Simples Nacional (página ICMS). Corrija o cadastro do produto.");
      continue;
    }
    const auto t = lerTributosProduto(r, "GRAXA", true);
    EXPECT_EQ(fiscal::CSOSNIcmsToStr(t.CSOSN), c.codigo);
    // The item row keeps the ordinal the editor wrote.
    EXPECT_EQ(t.csosn, c.ordinal);
  }
  // The editor's list stores each entry it offers as that entry's ordinal.
  for (const auto& [mostrado, gravado] : FrmCadProduto::kCSOSN) {
    const codigos_fiscais::Codigo* c = codigos_fiscais::porLegenda(codigos_fiscais::kCSOSN, mostrado);
    ASSERT_NE(c, nullptr) << mostrado;
    EXPECT_TRUE(c->oferecido) << mostrado;
    EXPECT_EQ(gravado, std::to_string(c->ordinal)) << mostrado;
  }
}

TEST(TributosProdutoTest, EveryOriginAndBaseModeOfTheEditorsListsReadsAsItsLayoutCode) {
  const std::map<std::string, std::string> origens = {{"Nacional", "0"},
                                                      {"Importação Direta", "1"},
                                                      {"Importação Adq Brasil", "2"},
                                                      {"Nacional importação > 40%", "3"},
                                                      {"Nacional processo basico", "4"},
                                                      {"Nacional importação <= 40%", "5"},
                                                      {"Importação Direta sem similar", "6"},
                                                      {"Importação Adq Brasil sem similar", "7"},
                                                      {"Nacional importação > 70%", "8"}};
  for (const auto& [mostrado, gravado] : FrmCadProduto::kOrigem) {
    RegistroTributos r = registro();
    r.ICMS_orig = gravado;
    for (bool porCSOSN : {true, false})
      EXPECT_EQ(fiscal::OrigToStr(lerTributosProduto(r, "GRAXA", porCSOSN).orig), origens.at(mostrado)) << mostrado;
  }
  const std::map<std::string, std::string> modos = {{"Margem Valor Agregado", "0"},
                                                    {"Pauta (Valor)", "1"},
                                                    {"Preço Tabelado Max. (vr)", "2"},
                                                    {"Valor da operação", "3"}};
  for (const auto& [mostrado, gravado] : FrmCadProduto::kModBC) {
    RegistroTributos r = registro();
    r.ICMS_modBC = gravado;
    EXPECT_EQ(fiscal::modBCToStr(lerTributosProduto(r, "GRAXA", false).modBC), modos.at(mostrado)) << mostrado;
  }
  // No origin is no longer read as "Nacional".
  RegistroTributos r = registro();
  r.ICMS_orig = "";
  EXPECT_EQ(erro(r, true),
            "O produto GRAXA não pode ser vendido como está cadastrado: Origem: escolha a origem da mercadoria "
            "(página ICMS). Corrija o cadastro do produto.");
}

// Each rate box is a pt-BR number from 0 to 100; the sale keeps its text for one that is no
// number, and words the rule's other refusals in its own frame.
TEST(TributosProdutoTest, RateBoxesReadAsPtBrNumbersAndAnythingElseRefusesNamingTheTax) {
  for (const char* imposto : {"ICMS", "PIS", "COFINS"}) {
    const auto caixa = [&](RegistroTributos& r) -> std::string& {
      return std::string(imposto) == "ICMS" ? r.ICMS_pICMS : std::string(imposto) == "PIS" ? r.PIS_pPIS
                                                                                          : r.COFINS_pCOFINS;
    };
    for (const auto& [texto, valor] : std::vector<std::pair<std::string, double>>{
             {"18", 18}, {"18,00", 18}, {" 7,5 ", 7.5}, {"100", 100}, {"0,01", 0.01}}) {
      RegistroTributos r = registro();
      caixa(r) = texto;
      const auto t = lerTributosProduto(r, "CANETA AZUL", false);
      const double lido = std::string(imposto) == "ICMS" ? t.pICMS : std::string(imposto) == "PIS" ? t.pPIS : t.pCOFINS;
      EXPECT_DOUBLE_EQ(lido, valor) << imposto << " '" << texto << "'";
    }
    for (const char* texto : {"x", "7.5", "1.65", "1e1", "0x10", "7,5,0", "18%", ","}) {
      RegistroTributos r = registro();
      caixa(r) = texto;
      EXPECT_EQ(erro(r, false), std::string("A alíquota de ") + imposto + " do produto GRAXA não é um número: '" +
                                    texto + "'");
    }
    const std::string legenda = std::string(imposto) == "ICMS" ? "Aliquota (ICMS)" : "Percentual (" + std::string(imposto) + ")";
    for (const char* texto : {"-1", "100,01", "1.650"}) {
      RegistroTributos r = registro();
      caixa(r) = texto;
      EXPECT_EQ(erro(r, false), "O produto GRAXA não pode ser vendido como está cadastrado: " + legenda +
                                    ": a alíquota vai de 0 a 100: '" + texto + "'. Corrija o cadastro do produto.");
    }
    RegistroTributos r = registro();
    caixa(r) = "";
    EXPECT_EQ(erro(r, false), "O produto GRAXA não pode ser vendido como está cadastrado: " + legenda +
                                  (std::string(imposto) == "ICMS" ? ": o CST 00 cobra ICMS"
                                                                  : ": a situação 01 cobra " + std::string(imposto)) +
                                  ": informe a alíquota. Corrija o cadastro do produto.");
  }
}

TEST(TributosProdutoTest, ASimplesNacionalRecordIgnoresTheIcmsBoxesTheEditorDisablesForIt) {
  RegistroTributos r = registro();
  r.ICMS_CSON = "9";
  r.ICMS_pICMS = "x";  // left from a time under the normal regime
  r.ICMS_CST = "45";
  const auto t = lerTributosProduto(r, "GRAXA", true);
  EXPECT_EQ(t.CSOSN, fiscal::csosn500);
  EXPECT_DOUBLE_EQ(t.pICMS, 0);
}

TEST(TributosProdutoTest, OrdinalsOutsideTheEditorsListsAreRefused) {
  struct Caso {
    std::string RegistroTributos::*coluna;
    std::string texto;
    bool porCSOSN;
  };
  for (const Caso& c : std::vector<Caso>{{&RegistroTributos::ICMS_CST, "12", false},
                                         {&RegistroTributos::ICMS_CST, "00", false},
                                         {&RegistroTributos::ICMS_CST, "60", false},
                                         {&RegistroTributos::ICMS_CST, "-1", false},
                                         {&RegistroTributos::ICMS_CSON, "11", true},
                                         {&RegistroTributos::ICMS_CSON, "102", true},
                                         {&RegistroTributos::ICMS_orig, "9", true},
                                         {&RegistroTributos::ICMS_modBC, "4", false}}) {
    RegistroTributos r = registro();
    r.*c.coluna = c.texto;
    if (c.texto == "00") {
      // Two digits of an ordinal the list has: CST 00 itself.
      EXPECT_EQ(lerTributosProduto(r, "GRAXA", false).CST, fiscal::cst00);
      continue;
    }
    try {
      lerTributosProduto(r, "GRAXA", c.porCSOSN);
      ADD_FAILURE() << c.texto;
    } catch (const TributoInvalido& e) {
      EXPECT_EQ(std::string(e.what()), "A situação tributária do produto GRAXA não é válida: '" + c.texto + "'");
    }
  }
}

// Under the normal regime a product declares its own PIS and COFINS: a situation left empty would
// go out as 01 at 0 %, so the record is refused naming the product; under the Simples Nacional the
// empty list reads as its first item, 01. A situation the list has is read as it is.
TEST(TributosProdutoTest, ANormalRegimeRecordWithoutPisOrCofinsSituationIsRefusedNamingTheProduct) {
  const std::string recusa =
      "O produto GRAXA não tem situação tributária de PIS/COFINS: corrija o cadastro do produto (páginas PIS e "
      "COFINS).";
  struct Caso {
    std::string pis, cofins;
    bool porCSOSN;
    int cstPIS, cstCOFINS;  // 0: refused
  };
  for (const Caso& c : std::vector<Caso>{{"", "01", false, 0, 0},
                                         {"06", "", false, 0, 0},
                                         {" ", " ", false, 0, 0},
                                         {"", "", false, 0, 0},
                                         {"06", "99", false, 6, 99},
                                         {"", "", true, 1, 1},
                                         {"", "08", true, 1, 8}}) {
    SCOPED_TRACE("'" + c.pis + "' '" + c.cofins + "' " + (c.porCSOSN ? "CSOSN" : "CST"));
    RegistroTributos r = registro();
    r.PIS_CST = c.pis;
    r.COFINS_CST = c.cofins;
    if (c.cstPIS == 0) {
      try {
        lerTributosProduto(r, "GRAXA", c.porCSOSN);
        ADD_FAILURE();
      } catch (const TributoInvalido& e) {
        EXPECT_EQ(std::string(e.what()), recusa);
      }
      continue;
    }
    const auto t = lerTributosProduto(r, "GRAXA", c.porCSOSN);
    EXPECT_EQ(t.cstPIS, c.cstPIS);
    EXPECT_EQ(t.cstCOFINS, c.cstCOFINS);
  }
}

TEST(TributosProdutoTest, TheItemsIcmsIsInCentsWithTheBaseReducedOnlyFor20And70) {
  struct Caso {
    fiscal::TpcnCSTIcms cst;
    double vBC, pRedBC, vICMS;
  };
  frontend::TributosProduto t;
  t.pICMS = 18;
  t.pRedBC = 33.33;
  for (const Caso& c : std::vector<Caso>{{fiscal::cst00, 12.35, 0, 2.22},
                                         {fiscal::cst10, 12.35, 0, 2.22},
                                         {fiscal::cst20, 8.23, 33.33, 1.48},
                                         {fiscal::cst51, 12.35, 0, 2.22},
                                         {fiscal::cst70, 8.23, 33.33, 1.48},
                                         {fiscal::cst30, 0, 0, 0},
                                         {fiscal::cst40, 0, 0, 0},
                                         {fiscal::cst41, 0, 0, 0},
                                         {fiscal::cst50, 0, 0, 0},
                                         {fiscal::cst60, 0, 0, 0}}) {
    t.CST = c.cst;
    const auto v = frontend::calcularIcms(t, false, 12.35);
    EXPECT_DOUBLE_EQ(v.vBC, c.vBC) << fiscal::CSTICMSToStr(c.cst);
    EXPECT_DOUBLE_EQ(v.pRedBC, c.pRedBC) << fiscal::CSTICMSToStr(c.cst);
    EXPECT_DOUBLE_EQ(v.vICMS, c.vICMS) << fiscal::CSTICMSToStr(c.cst);
    EXPECT_DOUBLE_EQ(v.pICMS, c.vBC > 0 ? 18 : 0);
    // A Simples Nacional item carries none.
    EXPECT_DOUBLE_EQ(frontend::calcularIcms(t, true, 12.35).vBC, 0);
  }
  // Halves of a cent go up, whatever binary tail the product has: 8,20 × 7,5 % is 0,615 (computed
  // 0,61499…), 0,35 less 10 % is 0,315 (0,31499…).
  t.CST = fiscal::cst00;
  t.pICMS = 7.5;
  EXPECT_DOUBLE_EQ(frontend::calcularIcms(t, false, 8.20).vICMS, 0.62);
  t.CST = fiscal::cst20;
  t.pRedBC = 10;
  EXPECT_DOUBLE_EQ(frontend::calcularIcms(t, false, 0.35).vBC, 0.32);
}

// One item's value and its PIS or COFINS, as every window and both builders compute them: the line's
// discount typed as a percentage of quantity × price (as the NF-e window stores it), the
// contribution over the net value. The x.xx5 cases are halves of a cent that a binary tail would
// round down.
TEST(TributosProdutoTest, AnItemsValueAndContributionAreInCentsOverItsNetValueByItsSituation) {
  struct Caso {
    double q, preco, descontoPct;
    int cst;
    double aliquota;
    bool simples;
    double vProd, vDesc, vBC, valor;
  };
  const Caso casos[] = {
      {2, 25.90, 10, 1, 1.65, false, 51.80, 5.18, 46.62, 0.77},
      {2, 25.90, 10, 1, 7.6, false, 51.80, 5.18, 46.62, 3.54},
      {0.3456, 39.90, 0, 1, 1.65, false, 13.79, 0, 13.79, 0.23},
      {1.5, 0.67, 0, 1, 1.65, false, 1.01, 0, 1.01, 0.02},    // 1,005 → 1,01
      {3, 5.50, 1, 1, 7.6, false, 16.50, 0.17, 16.33, 1.24},  // discount 0,165 → 0,17
      {1, 30, 0, 1, 1.65, false, 30, 0, 30, 0.50},            // 0,495 → 0,50
      {1, 10.10, 5, 8, 1.65, false, 10.10, 0.51, 0, 0},       // 08: no values; discount 0,505 → 0,51
      {3, 4.15, 0, 6, 1.65, false, 12.45, 0, 0, 0},
      {2, 5, 0, 9, 7.6, false, 10, 0, 0, 0},
      {1, 20, 0, 99, 1.65, false, 20, 0, 20, 0.33},
      {1, 20, 0, 99, 1.65, true, 20, 0, 0, 0},  // 99 of a Simples Nacional item
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.q) + " x " + std::to_string(c.preco) + " CST " + std::to_string(c.cst));
    const auto v = frontend::valorDoItem(c.q, c.preco, c.descontoPct / 100 * c.q * c.preco);
    EXPECT_DOUBLE_EQ(v.vProd, c.vProd);
    EXPECT_DOUBLE_EQ(v.vDesc, c.vDesc);
    EXPECT_DOUBLE_EQ(v.liquido(), frontend::centavos(c.vProd - c.vDesc));
    frontend::TributosProduto t;
    t.cstPIS = t.cstCOFINS = c.cst;
    t.pPIS = t.pCOFINS = c.aliquota;
    for (const auto& r :
         {frontend::calcularPis(t, c.simples, v.liquido()), frontend::calcularCofins(t, c.simples, v.liquido())}) {
      EXPECT_EQ(r.cst, (c.cst < 10 ? "0" : "") + std::to_string(c.cst));
      EXPECT_DOUBLE_EQ(r.vBC, c.vBC);
      EXPECT_DOUBLE_EQ(r.aliquota, c.vBC > 0 ? c.aliquota : 0);
      EXPECT_DOUBLE_EQ(r.valor, c.valor);
    }
  }
}

}  // namespace

namespace {

using frontend::OperacaoIcms;

// An exit from SP to a private person in RJ by a normal-regime issuer: every condition of the
// destination state's share holds.
OperacaoIcms interestadualAConsumidor() {
  OperacaoIcms op;
  op.crt = 3;
  op.tpNF = fiscal::tnSaida;
  op.idDest = fiscal::doInterestadual;
  op.indFinal = fiscal::cfConsumidorFinal;
  op.indIEDest = fiscal::inNaoContribuinte;
  op.ufEmitente = "SP";
  op.ufDestinatario = "RJ";
  return op;
}

TEST(TributosProdutoTest, TheInterstateRateAndTheDestinationsShareApplyExactlyWhenEveryConditionHolds) {
  struct Caso {
    const char* nome;
    void (*mudar)(OperacaoIcms&);
    bool interestadual, partilha;
  };
  const Caso casos[] = {
      {"all conditions", [](OperacaoIcms&) {}, true, true},
      {"Simples Nacional", [](OperacaoIcms& o) { o.crt = 1; }, false, false},
      // Over the sub-limit the Simples pays its ICMS by the normal rules.
      {"Simples over the sub-limit", [](OperacaoIcms& o) { o.crt = 2; }, true, true},
      {"MEI", [](OperacaoIcms& o) { o.crt = 4; }, false, false},
      {"entry note", [](OperacaoIcms& o) { o.tpNF = fiscal::tnEntrada; }, false, false},
      {"within the state", [](OperacaoIcms& o) { o.idDest = fiscal::doInterna; }, false, false},
      {"abroad", [](OperacaoIcms& o) { o.idDest = fiscal::doExterior; }, false, false},
      {"resale", [](OperacaoIcms& o) { o.indFinal = fiscal::cfNao; }, true, false},
      {"contributor", [](OperacaoIcms& o) { o.indIEDest = fiscal::inContribuinte; }, true, false},
      {"exempt contributor", [](OperacaoIcms& o) { o.indIEDest = fiscal::inIsento; }, true, false},
  };
  for (const Caso& c : casos) {
    OperacaoIcms op = interestadualAConsumidor();
    c.mudar(op);
    for (int cst = fiscal::cst00; cst <= fiscal::cst90; ++cst) {
      const auto CST = static_cast<fiscal::TpcnCSTIcms>(cst);
      const bool proprio = CST == fiscal::cst00 || CST == fiscal::cst10 || CST == fiscal::cst20 ||
                           CST == fiscal::cst51 || CST == fiscal::cst70 || CST == fiscal::cst90;
      SCOPED_TRACE(std::string(c.nome) + " CST " + fiscal::CSTICMSToStr(CST));
      EXPECT_EQ(frontend::aliquotaInterestadualDevida(op, CST), c.interestadual && proprio);
      EXPECT_EQ(frontend::partilhaDevida(op, CST), c.partilha && proprio);
    }
  }
}

TEST(TributosProdutoTest, AnItemCarriesTheInterstateRateOfItsOriginOrItsProductsOwnRate) {
  frontend::TributosProduto t;
  t.CST = fiscal::cst00;
  t.pICMS = 18;
  OperacaoIcms op = interestadualAConsumidor();
  EXPECT_EQ(frontend::aliquotaIcmsDoItem(t, op), 12);
  op.ufDestinatario = "ES";
  EXPECT_EQ(frontend::aliquotaIcmsDoItem(t, op), 7);
  t.origem = 8;
  EXPECT_EQ(frontend::aliquotaIcmsDoItem(t, op), 4);
  op.idDest = fiscal::doInterna;
  EXPECT_EQ(frontend::aliquotaIcmsDoItem(t, op), 18);
  // No own ICMS: an exempt item, a Simples Nacional item.
  op = interestadualAConsumidor();
  t.CST = fiscal::cst40;
  EXPECT_EQ(frontend::aliquotaIcmsDoItem(t, op), 0);
  t.CST = fiscal::cst00;
  op.crt = 1;
  EXPECT_EQ(frontend::aliquotaIcmsDoItem(t, op), 0);
}

TEST(TributosProdutoTest, TheDestinationsShareIsTheWholeDifferenceAndTheFundInCents) {
  struct Caso {
    double base, R, F, r;
    double vFCP, vUFDest;
  };
  const Caso casos[] = {
      {100, 18, 2, 12, 2, 6},
      // 1,995 is 1,99499… in binary: taken to 10 places first, it rounds away from zero.
      {33.25, 19, 6, 12, 2.00, 2.33},
      {10.05, 20.5, 2, 7, 0.20, 1.36},
      // An internal rate below the interstate one owes the destination nothing.
      {50, 4, 0, 7, 0, 0},
      {0.01, 18, 2, 4, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.base);
    const frontend::PartilhaItem p = frontend::calcularPartilha(c.base, c.R, c.F, c.r);
    EXPECT_EQ(p.vBCUFDest, c.base);
    EXPECT_EQ(p.vBCFCPUFDest, c.base);
    EXPECT_EQ(p.pFCPUFDest, c.F);
    EXPECT_EQ(p.pICMSUFDest, c.R);
    EXPECT_EQ(p.pICMSInter, c.r);
    EXPECT_EQ(p.pICMSInterPart, 100);
    EXPECT_DOUBLE_EQ(p.vFCPUFDest, c.vFCP);
    EXPECT_DOUBLE_EQ(p.vICMSUFDest, c.vUFDest);
    EXPECT_EQ(p.vICMSUFRemet, 0);
  }
}

}  // namespace
