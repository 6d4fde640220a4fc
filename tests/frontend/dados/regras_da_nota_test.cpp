// What the NF-e window refuses at "Gravar" and the destination state's share it shows, asked with
// values alone: one row per case, each saying why. The window's own tests run the same rules through
// the window against the fake authority.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fiscal/vocabulary/chave_acesso.h"
#include "frontend/dados/finalidade_nota.h"
#include "frontend/dados/regras_da_nota.h"
#include "platform/typed_field.h"

namespace {

namespace regras = frontend::regras_nota;
using regras::Recusa;

const platform::Date kHoje{2026, 3, 10};

TEST(RegrasDaNota, ANewNotesInstalmentsAreCountedAndNoneFallsDueBeforeTheEmission) {
  const struct {
    const char* porque;
    regras::Parcelamento p;
    std::optional<Recusa> recusa;
  } casos[] = {
      // The plain case: one instalment due today is no refusal (due "before" means strictly before).
      {"one instalment due on the day of emission", {1, kHoje, 1, "Mês"}, std::nullopt},
      {"twelve monthly instalments from next week", {12, kHoje.addDays(7), 1, "Mês"}, std::nullopt},
      // The count is the box "Parcelas", read as every integer box is: 1 to 120.
      {"no instalment at all",
       {0, kHoje, 1, "Mês"},
       Recusa{platform::invalidValueMessage("Parcelas", "0"), "Parcelas"}},
      {"the hundred-and-twenty-first instalment",
       {121, kHoje, 1, "Mês"},
       Recusa{platform::invalidValueMessage("Parcelas", "121"), "Parcelas"}},
      {"a hundred and twenty is the most", {120, kHoje, 1, "Dia"}, std::nullopt},
      // The authority refuses an instalment due before the emission (894): the first one named.
      {"the first instalment due yesterday",
       {3, kHoje.addDays(-1), 1, "Mês"},
       Recusa{regras::msgVencimentoAnterior(1, kHoje.addDays(-1), kHoje), "1º Vencimento"}},
      // A negative step walks the schedule backwards: the second instalment is the one named.
      {"a schedule stepping back a day",
       {2, kHoje, -1, "Dia"},
       Recusa{regras::msgVencimentoAnterior(2, kHoje.addDays(-1), kHoje), "1º Vencimento"}},
      // No first date, or a unit the box does not offer, gives instalments without a date.
      {"no first due date",
       {1, platform::Date{}, 1, "Mês"},
       Recusa{regras::msgVencimentoAnterior(1, platform::Date{}, kHoje), "1º Vencimento"}},
      {"a unit that is neither day, month nor year",
       {2, kHoje, 1, "Semana"},
       Recusa{regras::msgVencimentoAnterior(1, platform::Date{}, kHoje), "1º Vencimento"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const std::optional<Recusa> r = regras::conferirParcelas(c.p, kHoje);
    ASSERT_EQ(r.has_value(), c.recusa.has_value()) << (r ? r->texto : std::string());
    if (r) {
      EXPECT_EQ(*r, *c.recusa);
    }
  }
  EXPECT_EQ(
      regras::msgVencimentoAnterior(2, kHoje.addDays(-1), kHoje),
      "1º Vencimento: a parcela 2 vence em 09/03/2026, antes da emissão da nota (10/03/2026). A nota não foi gravada.");
  EXPECT_EQ(
      regras::msgVencimentoAnterior(1, platform::Date{}, kHoje),
      "1º Vencimento: a parcela 1 vence sem data, antes da emissão da nota (10/03/2026). A nota não foi gravada.");
}

TEST(RegrasDaNota, ASavedNoteKeepsItsStoredInstalmentsOnlyWhileTheyAddUpToTheNetValue) {
  const struct {
    const char* porque;
    std::vector<double> guardadas;
    double liquido;
    std::optional<Recusa> recusa;
  } casos[] = {
      // Nothing stored (a note saved without instalments) has nothing to add up.
      {"no stored instalment", {}, 125, std::nullopt},
      {"two instalments that make the net value", {62.5, 62.5}, 125, std::nullopt},
      // Each stored value counts to the cent, as the division left it: the cents add up exactly, with no
      // error of the binary fractions (0,10 + 0,20 is not 0,30 in doubles).
      {"instalments whose sum in doubles is off", {0.1, 0.2}, 0.3, std::nullopt},
      // The note's value changed after the instalments were saved: made again by ticking the box.
      {"items added after the instalments were saved",
       {55, 55},
       115,
       Recusa{regras::msgDuplicatasNaoSomam(110, 115), "Gerar Duplicatas"}},
      {"a discount granted after they were saved",
       {50, 50},
       90,
       Recusa{regras::msgDuplicatasNaoSomam(100, 90), "Gerar Duplicatas"}},
      {"one cent apart", {10.00, 10.01}, 20, Recusa{regras::msgDuplicatasNaoSomam(20.01, 20), "Gerar Duplicatas"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const std::optional<Recusa> r = regras::conferirDuplicatasGuardadas(c.guardadas, c.liquido);
    ASSERT_EQ(r.has_value(), c.recusa.has_value()) << (r ? r->texto : std::string());
    if (r) {
      EXPECT_EQ(*r, *c.recusa);
    }
  }
  EXPECT_EQ(regras::msgDuplicatasNaoSomam(1234.5, 115),
            "Gerar Duplicatas: as parcelas gravadas somam R$ 1.234,50 e o valor líquido da fatura é R$ 115,00. Marque "
            "\"Gerar Duplicatas\" para refazê-las. A nota não foi gravada.");
}

TEST(RegrasDaNota, TheInvoicesDiscountIsAtMostTheNotesValue) {
  const struct {
    const char* porque;
    double desconto, valorNota;
    bool recusa;
  } casos[] = {
      {"no discount", 0, 100, false},
      // The whole value discounted leaves an invoice of nothing to pay, which the authority takes.
      {"the whole value discounted", 100, 100, false},
      // 895: a discount above the note's value.
      {"a cent above the value", 100.01, 100, true},
      // Compared to the cent: a fraction of a cent above is the same money.
      {"a fraction of a cent above", 100.004, 100, false},
      {"a discount on a note of nothing", 0.01, 0, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const std::optional<Recusa> r = regras::conferirDescontoFatura(c.desconto, c.valorNota);
    ASSERT_EQ(r.has_value(), c.recusa);
    if (r) {
      EXPECT_EQ(*r, (Recusa{regras::msgDescontoFaturaAcima(c.desconto, c.valorNota), "Desconto da Fatura"}));
    }
  }
  EXPECT_EQ(regras::msgDescontoFaturaAcima(1500, 1234.5),
            "Desconto da Fatura: o desconto de R$ 1.500,00 é maior que o valor da nota (R$ 1.234,50). A nota não foi "
            "gravada.");
}

// A key of `modelo` with its check digit (or a wrong one when `digitoErrado`).
std::string chave(const std::string& modelo, bool digitoErrado = false) {
  const std::string corpo =
      "352603"
      "12345678000195" +
      modelo +
      "001"
      "000000042"
      "1"
      "12345678";
  int dv = 0;
  EXPECT_TRUE(fiscal::GerarDigito(dv, corpo));
  return corpo + std::to_string(digitoErrado ? (dv + 1) % 10 : dv);
}

TEST(RegrasDaNota, AReturnNamesTheNoteItReturnsByAValidKeyOfAnNFeOrAnNFCe) {
  const Recusa recusada{regras::kMsgChaveDevolvida, "Chave referenciada"};
  const std::string nfe = chave("55");
  const struct {
    const char* porque;
    int finalidade;
    std::string chave;
    bool recusa;
  } casos[] = {
      {"a return of an NF-e", kFinalidadeDevolucao, nfe, false},
      {"a return of an NFC-e sold at the till", kFinalidadeDevolucao, chave("65"), false},
      // The key is typed as the DANFE prints it, in groups of four.
      {"the key with the spaces of its printed form", kFinalidadeDevolucao, fiscal::FormatarChaveAcesso(nfe), false},
      {"no key typed", kFinalidadeDevolucao, "", true},
      {"a key a digit short", kFinalidadeDevolucao, nfe.substr(0, 43), true},
      {"a key with a digit too many", kFinalidadeDevolucao, nfe + "1", true},
      {"a key whose check digit is wrong", kFinalidadeDevolucao, chave("55", true), true},
      // A CT-e (57) or an SAT receipt (59) is no note a customer returns goods on.
      {"a valid key of another model", kFinalidadeDevolucao, chave("57"), true},
      // Only a return needs the key at "Gravar": a normal note, a complement or an adjustment do not.
      {"a normal note without a key", kFinalidadeNormal, "", false},
      {"a complement with a key cut short", kFinalidadeComplementar, "123", false},
      {"an adjustment without a key", kFinalidadeAjuste, "", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const std::optional<Recusa> r = regras::conferirChaveReferenciada(c.finalidade, c.chave);
    EXPECT_EQ(r.has_value(), c.recusa);
    if (r) {
      EXPECT_EQ(*r, recusada);
    }
  }
}

constexpr int kPessoaFisica = 0, kEmpresa = 1, kExterior = 2;

TEST(RegrasDaNota, TheRecipientsRegistrationHoldsForItsStateAndWhoeverHasNoneBuysAsAFinalConsumer) {
  using Destinatario = frontend::CamposDaOperacao::Destinatario;
  const Recusa consumidor{regras::kMsgConsumidorFinal, {}};
  const struct {
    const char* porque;
    std::optional<Destinatario> d;
    bool consumidorFinal;
    std::optional<Recusa> recusa;  // a text starting as `texto`
  } casos[] = {
      // A note without a recipient is refused elsewhere ("Informe o Destinatário da nota").
      {"no recipient yet", std::nullopt, false, std::nullopt},
      {"a company with a registration valid for SP, resale",
       Destinatario{kEmpresa, "SP", "110.042.490.114", "", "ACME"}, false, std::nullopt},
      {"the same company buying for its own use", Destinatario{kEmpresa, "SP", "110042490114", "", "ACME"}, true,
       std::nullopt},
      // A registration the state's validator refuses is told with the validator's message.
      {"a registration not valid for SP", Destinatario{kEmpresa, "SP", "123", "", "ACME"}, true,
       Recusa{"Inscrição estadual de ACME: ", {}}},
      // 805: SP and MG take no recipient exempt from registration; RJ does.
      {"ISENTO in a state that refuses it", Destinatario{kEmpresa, "MG", "ISENTO", "", "ACME"}, true,
       Recusa{frontend::msgIsentoRecusado("ACME", "MG"), {}}},
      {"ISENTO in a state that takes it", Destinatario{kEmpresa, "RJ", "ISENTO", "", "ACME"}, false, std::nullopt},
      // 696: no registration, no taxpayer, so a final consumer whatever the box said.
      {"a natural person marked as no final consumer", Destinatario{kPessoaFisica, "SP", "", "", "FULANO"}, false,
       consumidor},
      {"a natural person as a final consumer", Destinatario{kPessoaFisica, "SP", "", "", "FULANO"}, true, std::nullopt},
      {"a company without registration marked as no final consumer", Destinatario{kEmpresa, "MG", "", "", "ACME"},
       false, consumidor},
      // Abroad the rule does not reach: an export goes to a business as often as to a consumer.
      {"a buyer abroad marked as no final consumer", Destinatario{kExterior, "EX", "", "", "ACME INC"}, false,
       std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const std::optional<Recusa> r = regras::conferirDestinatario(c.d, c.consumidorFinal);
    ASSERT_EQ(r.has_value(), c.recusa.has_value()) << (r ? r->texto : std::string());
    if (!r) continue;
    EXPECT_EQ(r->texto.rfind(c.recusa->texto, 0), 0u) << r->texto;
    EXPECT_EQ(r->legenda, "");
  }
}

ItemNota item(double valor, fiscal::TpcnCSTIcms cst = fiscal::cst00, int origem = 0, int id = 0) {
  ItemNota i;
  i.quant_com = 1;
  i.valor_unit_com = valor;
  i.valor_total_com = valor;
  i.icms_cst = cst;
  i.icms_origem = origem;
  i.nfe_produto_nota_id = id;
  return i;
}

frontend::OperacaoIcms operacao(int crt, const char* ufDestinatario, fiscal::TpcnindIEDest ie,
                                fiscal::TpcnConsumidorFinal indFinal = fiscal::cfConsumidorFinal) {
  frontend::OperacaoIcms op;
  op.crt = crt;
  op.tpNF = fiscal::tnSaida;
  op.ufEmitente = "SP";
  op.ufDestinatario = ufDestinatario;
  op.idDest = op.ufDestinatario == "SP" ? fiscal::doInterna : fiscal::doInterestadual;
  op.indFinal = indFinal;
  op.indIEDest = ie;
  return op;
}

TEST(RegrasDaNota, TheDestinationStatesShareIsAssembledOnlyForAFinalConsumerWithoutRegistrationAcrossABorder) {
  using fiscal::inContribuinte;
  using fiscal::inNaoContribuinte;
  const frontend::AliquotaUF mg{"MG", 18, 2};
  const struct {
    const char* porque;
    frontend::OperacaoIcms op;
    std::vector<ItemNota> itens;
    double frete;
    std::optional<frontend::AliquotaUF> uf;
    std::vector<double> icms, fcp;  // each item's vICMSUFDest and vFCPUFDest
  } casos[] = {
      // SP to MG: the difference of MG's 18 % over the 12 % between them goes to MG, and its fund's 2 %.
      {"a consumer in MG", operacao(3, "MG", inNaoContribuinte), {item(100)}, 0, mg, {6}, {2}},
      // The freight is part of the operation's value, spread over the items by their values.
      {"with freight spread over two items",
       operacao(3, "MG", inNaoContribuinte),
       {item(100), item(300)},
       40,
       mg,
       {6.6, 19.8},
       {2.2, 6.6}},
      // Imported goods cross at 4 %: the destination takes 14 %.
      {"imported goods", operacao(3, "MG", inNaoContribuinte), {item(100, fiscal::cst00, 1)}, 0, mg, {14}, {2}},
      // Only the groups that charge their own ICMS owe it: the exempt item's group stays empty.
      {"an exempt item beside a taxed one",
       operacao(3, "MG", inNaoContribuinte),
       {item(100), item(100, fiscal::cst40)},
       0,
       mg,
       {6, 0},
       {2, 0}},
      // None owed: within the state, to a taxpayer, to a buyer who resells, by a Simples Nacional issuer.
      {"a consumer within the state", operacao(3, "SP", inNaoContribuinte), {item(100)}, 0, mg, {0}, {0}},
      {"a taxpayer in MG", operacao(3, "MG", inContribuinte, fiscal::cfNao), {item(100)}, 0, mg, {0}, {0}},
      {"a Simples Nacional issuer", operacao(1, "MG", inNaoContribuinte), {item(100)}, 0, mg, {0}, {0}},
      // The table lacks the state's rate: 0,00 shown, and the sending names the state.
      {"MG without a row in the table", operacao(3, "MG", inNaoContribuinte), {item(100)}, 0, std::nullopt, {0}, {0}},
      {"MG with an internal rate of zero",
       operacao(3, "MG", inNaoContribuinte),
       {item(100)},
       0,
       frontend::AliquotaUF{"MG", 0, 2},
       {0},
       {0}},
      {"a note without items", operacao(3, "MG", inNaoContribuinte), {}, 0, mg, {}, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const regras::PartilhaDaNota p = regras::montarPartilha(c.op, c.itens, c.frete, 0, 0, c.uf);
    ASSERT_EQ(p.itens.size(), c.itens.size());
    double icms = 0, fcp = 0;
    for (size_t k = 0; k < c.itens.size(); ++k) {
      EXPECT_DOUBLE_EQ(p.itens[k].vICMSUFDest, c.icms[k]) << k;
      EXPECT_DOUBLE_EQ(p.itens[k].vFCPUFDest, c.fcp[k]) << k;
      icms += c.icms[k];
      fcp += c.fcp[k];
    }
    EXPECT_NEAR(p.icms, icms, 1e-9);
    EXPECT_NEAR(p.fcp, fcp, 1e-9);
    EXPECT_EQ(regras::partilhaDevidaNaNota(c.op, c.itens), c.op.crt != 1 && c.op.idDest == fiscal::doInterestadual &&
                                                               c.op.indIEDest == inNaoContribuinte && !c.itens.empty());
  }
}

TEST(RegrasDaNota, AnIssuedNoteShowsTheShareItDeclaredItemByItem) {
  // The stored share is the note's: no rate of today's table is read again.
  const std::vector<ItemNota> itens = {item(100, fiscal::cst00, 0, 7), item(50, fiscal::cst00, 0, 8),
                                       item(10, fiscal::cst40, 0, 9)};
  const regras::PartilhaDaNota p = regras::partilhaDeclarada(itens, {{7, {6.0, 2.0}}, {8, {3.01, 1.0}}});
  ASSERT_EQ(p.itens.size(), 3u);
  EXPECT_DOUBLE_EQ(p.itens[1].vICMSUFDest, 3.01);
  EXPECT_DOUBLE_EQ(p.itens[2].vICMSUFDest, 0);
  EXPECT_DOUBLE_EQ(p.icms, 9.01);
  EXPECT_DOUBLE_EQ(p.fcp, 3.0);
}

}  // namespace
