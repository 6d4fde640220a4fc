// Where a note in the making goes and what that charges its items: the operation read from the
// window's fields, the ICMS rate of an item and the highest rate the operator may type for it. One
// row per case; no window, no database.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/finalidade_nota.h"
#include "frontend/dados/operacao_da_nota.h"

namespace {

using frontend::CamposDaOperacao;

constexpr int kEntrada = 0, kSaida = 1;
constexpr int kNormal = kFinalidadeNormal, kDevolucao = kFinalidadeDevolucao;
constexpr int kPessoaFisica = 0, kEmpresa = 1, kExterior = 2;

struct Caso {
  const char* porque;
  int crt;
  const char* ufEmitente;
  int tipoNF;
  int finalidade;
  bool consumidorFinal;
  std::optional<CamposDaOperacao::Destinatario> destinatario;
  fiscal::TpcnCSTIcms cst;
  int origem;
  double aliquotaDoProduto;
  // What the module answers.
  fiscal::TpcnDestinoOperacao idDest;
  fiscal::TpcnindIEDest indIEDest;
  double aliquota;
  std::optional<double> maxima;
};

// A company of the table is exempt from registration ("ISENTO"), the others have none.
CamposDaOperacao::Destinatario pessoa(int tipo, const char* uf) {
  return {tipo, uf, tipo == kEmpresa ? "ISENTO" : "", "", "FULANO"};
}

TEST(OperacaoDaNota, EachOperationChargesItsRateAndCapsTheTypedOne) {
  using namespace fiscal;
  const Caso casos[] = {
      // A sale within the state charges the product's own rate; nothing caps what is typed.
      {"exit inside the state", 3, "SP", kSaida, kNormal, false, pessoa(kEmpresa, "SP"), cst00, 0, 18,
       doInterna, inIsento, 18, std::nullopt},
      // Across a border the interstate rate of the two regions replaces it, and caps the typed rate.
      {"exit SP to MG, South/Southeast pair", 3, "SP", kSaida, kNormal, false, pessoa(kEmpresa, "MG"), cst00, 0, 18,
       doInterestadual, inIsento, 12, 12},
      {"exit SP to BA, towards the North/Northeast", 3, "SP", kSaida, kNormal, false, pessoa(kEmpresa, "BA"), cst00, 0,
       18, doInterestadual, inIsento, 7, 7},
      {"exit of imported goods across a border", 3, "SP", kSaida, kNormal, false, pessoa(kEmpresa, "BA"), cst00, 1, 18,
       doInterestadual, inIsento, 4, 4},
      // A final consumer in another state pays the interstate rate too (the rest is the
      // destination's share); the person is no taxpayer.
      {"exit across to a final consumer without registration", 3, "SP", kSaida, kNormal, true,
       pessoa(kPessoaFisica, "MG"), cst00, 0, 18, doInterestadual, inNaoContribuinte, 12, 12},
      // CRT 2 pays its ICMS by the normal rules as well.
      {"exit across by an issuer over the Simples sub-limit", 2, "SP", kSaida, kNormal, false, pessoa(kEmpresa, "MG"),
       cst20, 0, 18, doInterestadual, inIsento, 12, 12},
      // A Simples Nacional issuer declares by CSOSN: no rate of its own, nothing to cap.
      {"exit across by a Simples Nacional issuer", 1, "SP", kSaida, kNormal, false, pessoa(kEmpresa, "MG"), cst00, 0,
       18, doInterestadual, inIsento, 0, std::nullopt},
      // Groups without the operation's own ICMS carry no rate, in or out of the state.
      {"exempt item across a border", 3, "SP", kSaida, kNormal, false, pessoa(kEmpresa, "MG"), cst40, 0, 18,
       doInterestadual, inIsento, 0, std::nullopt},
      {"substitution already charged, across a border", 3, "SP", kSaida, kNormal, false, pessoa(kEmpresa, "MG"), cst60,
       0, 18, doInterestadual, inIsento, 0, std::nullopt},
      // A return going out follows the note it returns: the interstate rate, but no cap.
      {"return going out to another state", 3, "SP", kSaida, kDevolucao, false, pessoa(kEmpresa, "MG"), cst00, 0, 18,
       doInterestadual, inIsento, 12, std::nullopt},
      // An entry from another state carries the rate of the goods' direction: from SP into BA 7,
      // not the 12 of BA into SP.
      {"entry into BA of goods from SP", 3, "BA", kEntrada, kNormal, false, pessoa(kEmpresa, "SP"), cst00, 0, 18,
       doInterestadual, inIsento, 7, std::nullopt},
      {"entry into SP of goods from BA", 3, "SP", kEntrada, kNormal, false, pessoa(kEmpresa, "BA"), cst00, 0, 18,
       doInterestadual, inIsento, 12, std::nullopt},
      {"entry within the state", 3, "SP", kEntrada, kNormal, false, pessoa(kEmpresa, "SP"), cst00, 0, 18, doInterna,
       inIsento, 18, std::nullopt},
      {"entry across by a Simples Nacional issuer", 1, "BA", kEntrada, kNormal, false, pessoa(kEmpresa, "SP"), cst00,
       0, 18, doInterestadual, inIsento, 0, std::nullopt},
      // A return from someone without registration undoes the shop's own sale to that state, so it
      // takes the rate of that sale (BA to SP, 12); a company's return travels as goods from SP (7).
      {"return into BA from a consumer in SP", 3, "BA", kEntrada, kDevolucao, true, pessoa(kPessoaFisica, "SP"), cst00,
       0, 18, doInterestadual, inNaoContribuinte, 12, std::nullopt},
      {"return into BA from a company in SP", 3, "BA", kEntrada, kDevolucao, false, pessoa(kEmpresa, "SP"), cst00, 0,
       18, doInterestadual, inIsento, 7, std::nullopt},
      // Abroad is no interstate operation: the product's own rate, nothing capped.
      {"exit abroad", 3, "SP", kSaida, kNormal, true, CamposDaOperacao::Destinatario{kExterior, "EX", "", "", "ACME"},
       cst00, 0, 18, doExterior, inNaoContribuinte, 18, std::nullopt},
      // Until a recipient is chosen the note counts as within the state.
      {"no recipient yet", 3, "SP", kSaida, kNormal, true, std::nullopt, cst00, 0, 18, doInterna, inContribuinte, 18,
       std::nullopt},
      {"recipient without a city", 3, "SP", kSaida, kNormal, true, pessoa(kEmpresa, ""), cst00, 0, 18, doInterna,
       inIsento, 18, std::nullopt},
      // A registration not valid for the recipient's state counts as a taxpayer's (the save refuses it).
      {"registration not valid for the state", 3, "SP", kSaida, kNormal, false,
       CamposDaOperacao::Destinatario{kEmpresa, "MG", "123", "", "ACME"}, cst00, 0, 18, doInterestadual,
       inContribuinte, 12, 12},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    CamposDaOperacao campos;
    campos.emitente = CamposDaOperacao::Emitente{c.crt, c.ufEmitente};
    campos.destinatario = c.destinatario;
    campos.tipoNF = c.tipoNF;
    campos.finalidade = c.finalidade;
    campos.consumidorFinal = c.consumidorFinal;
    const frontend::OperacaoDaNota op = frontend::operacaoDaNota(campos);
    EXPECT_EQ(op.icms.idDest, c.idDest);
    EXPECT_EQ(op.icms.indIEDest, c.indIEDest);
    EXPECT_EQ(op.icms.tpNF, c.tipoNF == kEntrada ? tnEntrada : tnSaida);
    EXPECT_EQ(op.icms.indFinal, c.consumidorFinal ? cfConsumidorFinal : cfNao);
    frontend::TributosProduto t;
    t.cst = c.cst;
    t.CST = c.cst;
    t.origem = c.origem;
    t.pICMS = c.aliquotaDoProduto;
    EXPECT_DOUBLE_EQ(frontend::aliquotaDaOperacao(t, op), c.aliquota);
    EXPECT_EQ(frontend::aliquotaMaximaDigitada(op, c.cst, c.origem), c.maxima);
  }
}

TEST(OperacaoDaNota, ARateTypedAboveTheCapOfASaleToAnotherStateIsOverIt) {
  CamposDaOperacao campos;
  campos.emitente = CamposDaOperacao::Emitente{3, "SP"};
  campos.destinatario = pessoa(kEmpresa, "MG");
  const auto maxima = frontend::aliquotaMaximaDigitada(frontend::operacaoDaNota(campos), fiscal::cst00, 0);
  ASSERT_TRUE(maxima);
  // The law's 12 % may be typed, and less; 12,01 % and the product's internal 18 % may not.
  for (const auto& [digitada, acima] : {std::pair{12.0, false}, {7.0, false}, {0.0, false}, {12.01, true}, {18.0, true}}) {
    SCOPED_TRACE(digitada);
    EXPECT_EQ(digitada > *maxima, acima);
  }
}

TEST(OperacaoDaNota, ANoteWithoutAnIssuerYetDeclaresBySimplesNacionalRules) {
  // The window's issuer may be missing while the note is opened: CRT 1 and no state, as the
  // window always read it.
  CamposDaOperacao campos;
  campos.destinatario = pessoa(kEmpresa, "MG");
  const frontend::OperacaoDaNota op = frontend::operacaoDaNota(campos);
  EXPECT_EQ(op.icms.crt, 1);
  EXPECT_EQ(op.icms.idDest, fiscal::doInterestadual);
  frontend::TributosProduto t;
  t.pICMS = 18;
  EXPECT_EQ(frontend::aliquotaDaOperacao(t, op), 0);
  EXPECT_EQ(frontend::aliquotaMaximaDigitada(op, fiscal::cst00, 0), std::nullopt);
}

TEST(OperacaoDaNota, RecipientsRegistrationDecidesWhetherTheyAreTaxpayers) {
  using fiscal::inContribuinte;
  using fiscal::inIsento;
  using fiscal::inNaoContribuinte;
  const struct {
    const char* porque;
    int tipo;
    const char* inscest;
    const char* rg;
    fiscal::TpcnindIEDest ind;
  } casos[] = {
      {"a natural person is no taxpayer, whatever its registration", kPessoaFisica, "ISENTO", "", inNaoContribuinte},
      {"a recipient abroad is no taxpayer", kExterior, "", "", inNaoContribuinte},
      {"a company without registration is no taxpayer", kEmpresa, "", "", inNaoContribuinte},
      {"ISENTO typed is exempt", kEmpresa, "isento", "", inIsento},
      {"so is ISENTO kept in RG", kEmpresa, "", "ISENTO", inIsento},
      {"an RG that is no registration of the state does not stand in", kEmpresa, "", "12.345.678-9",
       inNaoContribuinte},
      {"a registration valid for the state makes a taxpayer", kEmpresa, "110.042.490.114", "", inContribuinte},
      {"so does one kept in RG", kEmpresa, "", "110.042.490.114", inContribuinte},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const frontend::InscricaoDestinatario i = frontend::inscricaoDestinatario(c.tipo, c.inscest, c.rg, "SP", "ACME");
    EXPECT_EQ(i.indIEDest, c.ind);
    EXPECT_EQ(i.IE, c.ind == inContribuinte ? "110042490114" : "");
  }
  // An INSCEST not valid for the state is refused naming the person.
  try {
    frontend::inscricaoDestinatario(kEmpresa, "123", "", "SP", "ACME");
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Inscrição estadual de ACME: ", 0), 0u) << e.what();
  }
}

TEST(OperacaoDaNota, OnlyTheStatesThatTakeARecipientExemptFromRegistrationTakeIt) {
  // Rejection 805: the states that refuse indIEDest 2, and a few that take it.
  for (const char* uf : {"AM", "BA", "CE", "GO", "MG", "MS", "MT", "PE", "RN", "SE", "SP", "sp"})
    EXPECT_FALSE(frontend::ufAceitaIsento(uf)) << uf;
  for (const char* uf : {"RJ", "PR", "RS", "SC", "ES", "DF", "PA"}) EXPECT_TRUE(frontend::ufAceitaIsento(uf)) << uf;
  EXPECT_EQ(frontend::msgIsentoRecusado("ACME", "MG").rfind("Insc. Estadual de ACME: MG não aceita", 0), 0u);
}

TEST(OperacaoDaNota, ARecipientAbroadExportsOrBuysAtTheCounterWithinTheState) {
  CamposDaOperacao campos;
  campos.emitente = CamposDaOperacao::Emitente{3, "SP"};
  campos.destinatario = pessoa(kExterior, "EX");
  const struct {
    const char* porque;
    int tipoNF;
    frontend::Exterior exterior;
    fiscal::TpcnDestinoOperacao idDest;
    const char* ufDestinatario;
    bool exporta;
    double aliquota;  // of a product of CST 00 at 18 %
  } casos[] = {
      {"an export", 1, frontend::Exterior::Exportacao, fiscal::doExterior, "EX", true, 18},
      {"a foreign consumer at the counter buys within the state", 1, frontend::Exterior::Balcao, fiscal::doInterna,
       "SP", false, 18},
      {"goods coming from abroad are no export", 0, frontend::Exterior::Exportacao, fiscal::doExterior, "EX", false,
       18},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    campos.tipoNF = c.tipoNF;
    campos.exterior = c.exterior;
    const frontend::OperacaoDaNota op = frontend::operacaoDaNota(campos);
    EXPECT_EQ(op.icms.idDest, c.idDest);
    EXPECT_EQ(op.icms.ufDestinatario, c.ufDestinatario);
    EXPECT_EQ(op.icms.indIEDest, fiscal::inNaoContribuinte);
    EXPECT_EQ(frontend::exportacao(op.icms), c.exporta);
    frontend::TributosProduto t;
    t.pICMS = 18;
    if (frontend::exportacao(op.icms)) frontend::tributosDeExportacao(t);
    EXPECT_EQ(frontend::aliquotaDaOperacao(t, op), c.exporta ? 0 : c.aliquota);
    EXPECT_FALSE(frontend::partilhaDevida(op.icms, t.CST));
  }
}

TEST(OperacaoDaNota, AnExportedItemDeclaresNoIcmsPisOrCofinsWhateverItsProduct) {
  frontend::TributosProduto t;
  t.cst = fiscal::cst20;
  t.CST = fiscal::cst20;
  t.csosn = fiscal::csosn102;
  t.CSOSN = fiscal::csosn102;
  t.pICMS = 18;
  t.pRedBC = 33.33;
  t.cstPIS = t.cstCOFINS = 1;
  t.pPIS = 1.65;
  t.pCOFINS = 7.6;
  frontend::tributosDeExportacao(t);
  EXPECT_EQ(t.CST, fiscal::cst41);
  EXPECT_EQ(t.cst, static_cast<int>(fiscal::cst41));
  EXPECT_EQ(t.CSOSN, fiscal::csosn300);
  EXPECT_EQ(t.csosn, static_cast<int>(fiscal::csosn300));
  for (bool simples : {false, true}) {
    SCOPED_TRACE(simples);
    const frontend::IcmsItem icms = frontend::calcularIcms(t, simples, 100);
    EXPECT_EQ(icms.vICMS, 0);
    EXPECT_EQ(icms.vBC, 0);
    const frontend::ContribuicaoItem pis = frontend::calcularPis(t, simples, 100);
    const frontend::ContribuicaoItem cofins = frontend::calcularCofins(t, simples, 100);
    EXPECT_EQ(pis.cst, "08");
    EXPECT_EQ(cofins.cst, "08");
    EXPECT_EQ(pis.valor + pis.vBC + cofins.valor + cofins.vBC, 0);
  }
}

}  // namespace
