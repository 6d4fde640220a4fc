// bench_component rules driven as an outside checker drives it: a note of the rule tests filed as
// XML, untouched and changed to break each CFOP and destination rule, each rule of the interstate
// rate and the destination state's share, the CEST of goods under substitution, the substitution
// CFOP, the NCM and bar-code structure and the payment without a value, judged with the clock at the next day and São Paulo's production services.

#include <gtest/gtest.h>

#include <string>

#include "tests/fiscal/component/rules/regras_teste.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace fiscal::teste {
namespace {

using nfe::NFe;

// Runs the built program as a separate process, once per note, so that a test sees nothing but its
// printed text and exit status.
class BenchRegras : public testing::Test {
 protected:
  // The test framework makes a new fixture for each test, so notes filed by one do not meet those
  // of another.
  testsupport::TempDir pasta;

  // The bench's standard output for the note filed as `nome`.
  std::string julgar(NFe n, const std::string& nome, int* status = nullptr, const std::string& ambiente = "1") {
    // The program prints this path in its heading, and esperado rebuilds it from the same nome;
    // both must use the same one.
    const auto arquivo = pasta / (nome + ".xml");
    testsupport::writeFile(arquivo, nfetest::Escrever(n).xml);
    // The clock is set a day after the fixed time of the rule tests, so a note issued an hour
    // before that time is 25 hours old. Error output is discarded and input is empty, leaving
    // standard output alone to compare. The quotes keep a path with blanks in one argument.
    const testsupport::CommandResult r = testsupport::runCommand(
        std::string(BENCH_COMPONENT) + " rules --now 2026-12-11T10:00:00 --uf SP --ambiente " + ambiente + " '" +
        arquivo.string() + "' 2>/dev/null </dev/null");
    if (status) *status = r.status;
    return r.output;
  }
  std::string esperado(const std::string& nome, const std::string& linhas) {
    return "== " + (pasta / (nome + ".xml")).string() + "\n" + linhas;
  }
};

TEST_F(BenchRegras, ReportsEachNewRuleWithItsCodeAndTextAndTheUntouchedNotesAsOK) {
  // Starts at a value other than the expected 0, so a status left unset cannot pass.
  int status = -1;
  EXPECT_EQ(julgar(nfeValida(), "valida", &status), esperado("valida", "OK\n"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(julgar(nfeInterestadualValida(), "interestadual"), esperado("interestadual", "OK\n"));

  // 1234 is the number of the factory's note. Lines end in a bare line feed here, unlike the CRLF
  // of the component's own error text.
  const std::string cabecalho = std::string(kCabecalho) + "1234\n";
  // Each case's name also names its file. The changes are lambdas without captures, as a plain
  // function pointer requires, and linha may hold several lines when one change breaks several
  // rules.
  const struct {
    const char* nome;
    void (*mudar)(NFe&);
    const char* linha;
  } casos[] = {
      {"518", [](NFe& n) { n.Det[0].Prod.CFOP = "1102"; },
       "518-Rejeição: CFOP de entrada para NF-e de saída [nItem: 1]"},
      {"519", [](NFe& n) { n.Ide.tpNF = tnEntrada; }, "519-Rejeição: CFOP de saída para NF-e de entrada [nItem: 1]"},
      {"521",
       [](NFe& n) {
         // The note becomes interstate while its item keeps CFOP 5102 and its in-state rate, so
         // three rules fail. The buyer is made a contributor, and no missing share for the
         // destination state is reported.
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "MG";
         n.Dest.indIEDest = inContribuinte;
       },
       "521-Rejeição: CFOP de Operação Estadual e UF do emitente difere da UF do destinatário para destinatário "
       "contribuinte do ICMS. [nItem: 1]\n"
       "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]\n"
       "Rejeição: CFOP 5102 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]"},
      {"523", [](NFe& n) { n.Det[0].Prod.CFOP = "6101"; },
       "523-Rejeição: CFOP não é de Operação Estadual e UF emitente igual a UF destinatário. [nItem: 1]\n"
       "Rejeição: CFOP 6101 de operação interestadual incompatível com o destino da operação (idDest 1) [nItem: 1]"},
      {"694",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMSUFDest = nfe::ICMSUFDest();
         // The totals go to zero with the removed group; otherwise they would no longer match the
         // items.
         n.Total.ICMSTot.vFCPUFDest = n.Total.ICMSTot.vICMSUFDest = C(0);
       },
       "694-Rejeição: Não informado o grupo de ICMS para a UF de destino [nItem: 1]"},
      {"696", [](NFe& n) { n.Ide.indFinal = cfNao; },
       "696-Rejeição: Operação com não contribuinte deve indicar operação com consumidor final"},
      {"693",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMS.pICMS = C(18);
         // 18 % of 3.00 is 0.54, set in item and total alike so that the rate is the sole error.
         n.Det[0].Imposto.ICMS.vICMS = n.Total.ICMSTot.vICMS = C(0.54);
       },
       "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]"},
      // The imported good at its own 4 %, its share still at 12 %.
      {"697",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMS.orig = oeEstrangeiraImportacaoDireta;
         n.Det[0].Imposto.ICMS.pICMS = C(4);
         // 4 % of 3.00 is 0.12, which makes the item itself correct.
         n.Det[0].Imposto.ICMS.vICMS = n.Total.ICMSTot.vICMS = C(0.12);
       },
       "697-Rejeição: Alíquota interestadual do ICMS com origem diferente do previsto [nItem: 1]"},
      {"698",
       [](NFe& n) {
         n = nfeInterestadualValida();
         nfe::ICMSUFDest& u = n.Det[0].Imposto.ICMSUFDest;
         u.pICMSInter = C(7);
         // All amounts follow the wrong 7 %: the share is 20 - 7 = 13 % of 3.00, or 0.39, and the
         // item's tax is 0.21. What remains wrong is the rate for this pair of states.
         u.vICMSUFDest = n.Total.ICMSTot.vICMSUFDest = C(0.39);
         n.Det[0].Imposto.ICMS.pICMS = C(7);
         n.Det[0].Imposto.ICMS.vICMS = n.Total.ICMSTot.vICMS = C(0.21);
       },
       "698-Rejeição: Alíquota interestadual do ICMS incompatível com as UF envolvidas na operação [nItem: 1]"},
      {"699", [](NFe& n) {
         n = nfeInterestadualValida();
         // The share's value stays at 0.24, although 80 % of it would be 0.19; the expected text
         // still names the percentage alone.
         n.Det[0].Imposto.ICMSUFDest.pICMSInterPart = C(80);
       },
       "699-Rejeição: Percentual do ICMS Interestadual para a UF de destino difere do previsto para o ano da Data "
       "de Emissão [nItem: 1]"},
      {"815",
       [](NFe& n) {
         n = nfeInterestadualValida();
         // The calculated share is 20 - 12 = 8 % of 3.00, or 0.24. The total repeats the wrong
         // 1.00 so the sum still agrees.
         n.Det[0].Imposto.ICMSUFDest.vICMSUFDest = n.Total.ICMSTot.vICMSUFDest = C(1);
       },
       "815-Rejeição: Valor do ICMS Interestadual para UF de Destino difere do calculado [nItem: 1]"},
      {"793",
       [](NFe& n) {
         n = nfeInterestadualValida();
         // 2 % of 3.00 gives 0.06, not 0.10.
         n.Det[0].Imposto.ICMSUFDest.vFCPUFDest = n.Total.ICMSTot.vFCPUFDest = C(0.1);
       },
       "793-Rejeição: Valor do ICMS relativo ao Fundo de Combate à Pobreza na UF de destino difere do calculado "
       "[nItem: 1]"},
      {"cfop-iddest",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Prod.CFOP = "5102";
       },
       "Rejeição: CFOP 5102 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]"},
      // The imported good at the national 12 %, its share at its 4 %.
      {"693-importada",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMS.orig = oeEstrangeiraAdquiridaBrasil;
         nfe::ICMSUFDest& u = n.Det[0].Imposto.ICMSUFDest;
         u.pICMSInter = C(4);
         // With 4 % as the interstate rate the share is 16 % of 3.00, or 0.48, so the share is
         // consistent and the item's 12 % is what exceeds the limit.
         u.vICMSUFDest = n.Total.ICMSTot.vICMSUFDest = C(0.48);
       },
       "693-Rejeição: Alíquota de ICMS superior a definida para a operação interestadual [nItem: 1]"},
      {"cfop-st", [](NFe& n) { n.Det[0].Prod.CFOP = "5405"; },
       "Rejeição: CFOP 5405 de substituição tributária em item sem ICMS-ST (CST 00) [nItem: 1]"},
      {"base-uf-destino",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMSUFDest.vBCUFDest = C(5);
         // 8 % of the wrong base 5.00 is 0.40, so the share agrees with its base and only the base
         // is reported.
         n.Det[0].Imposto.ICMSUFDest.vICMSUFDest = n.Total.ICMSTot.vICMSUFDest = C(0.40);
       },
       "Rejeição: Base de cálculo do ICMS da UF de destino (vBCUFDest 5.00) difere do valor da operação (3.00) e da "
       "BC do ICMS (3.00) [nItem: 1]"},
      {"778", [](NFe& n) { n.Det[0].Prod.NCM = "77081000"; }, "778-Rejeição: Informado NCM inexistente [nItem: 1]"},
      {"882",
       [](NFe& n) {
         // Both codes have a correct check digit: for the first, 2 + 3 x 1 = 5, and 5 more makes
         // 10. The prefix of cEAN is therefore the one fault.
         n.Det[0].Prod.cEAN = "2000000000015";
         n.Det[0].Prod.cEANTrib = "7891000000014";
       },
       "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: 1]"},
      {"904", [](NFe& n) { n.pag[0].tPag = fpSemPagamento; },
       "904-Rejeição: Informado indevidamente campo valor de pagamento"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    NFe n = nfeValida();
    c.mudar(n);
    // Rebuilt after the change, so a case that alters a field of the key still has a matching key.
    rechavear(n);
    EXPECT_EQ(julgar(n, c.nome, &status), esperado(c.nome, cabecalho + c.linha + "\n"));
    // A refused note also ends with status 0; the verdict is in the output, not in the exit
    // status.
    EXPECT_EQ(status, 0);
  }
}

// Goods whose ICMS was retained before (CST 60), without their CEST: a warning in production, the
// note still OK; refused in the test environment.
TEST_F(BenchRegras, ACestMissingUnderSubstitutionIsAWarningInProductionAndARefusalInTheTestEnvironment) {
  NFe n = nfeValida();
  nfe::ICMS& i = n.Det[0].Imposto.ICMS;
  i.CST = cst60;
  // Item and totals are cleared together, keeping the sums equal for goods that carry no ICMS of
  // their own here.
  i.vBC = i.pICMS = i.vICMS = n.Total.ICMSTot.vBC = n.Total.ICMSTot.vICMS = C(0);
  rechavear(n);
  int status = -1;
  EXPECT_EQ(julgar(n, "producao", &status),
            esperado("producao", "aviso: 806 - Operação com ICMS-ST sem informação do CEST [nItem: 1]\nOK\n"));
  EXPECT_EQ(status, 0);
  // The note's environment has to change along with the option passed below. The key need not be
  // rebuilt, as the environment is not among the fields it is made from.
  n.Ide.tpAmb = taHomologacao;
  EXPECT_EQ(julgar(n, "homologacao", &status, "2"),
            esperado("homologacao", std::string(kCabecalho) + "1234\n" +
                                        "806-Rejeição: Operação com ICMS-ST sem informação do CEST [nItem: 1]\n"));
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace fiscal::teste
