// bench_component rules driven as an outside checker drives it: a note of the rule tests filed as
// XML, untouched and changed to break each CFOP and destination rule, judged with the clock at the
// next day and São Paulo's production services.

#include <gtest/gtest.h>

#include <string>

#include "tests/fiscal/component/rules/regras_teste.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace fiscal::teste {
namespace {

using nfe::NFe;

class BenchRegras : public testing::Test {
 protected:
  testsupport::TempDir pasta;

  // The bench's standard output for the note filed as `nome`.
  std::string julgar(NFe n, const std::string& nome, int* status = nullptr) {
    const auto arquivo = pasta / (nome + ".xml");
    testsupport::writeFile(arquivo, nfetest::Escrever(n).xml);
    const testsupport::CommandResult r = testsupport::runCommand(
        std::string(BENCH_COMPONENT) + " rules --now 2026-12-11T10:00:00 --uf SP --ambiente 1 '" + arquivo.string() +
        "' 2>/dev/null </dev/null");
    if (status) *status = r.status;
    return r.output;
  }
  std::string esperado(const std::string& nome, const std::string& linhas) {
    return "== " + (pasta / (nome + ".xml")).string() + "\n" + linhas;
  }
};

TEST_F(BenchRegras, ReportsEachNewRuleWithItsCodeAndTextAndTheUntouchedNotesAsOK) {
  int status = -1;
  EXPECT_EQ(julgar(nfeValida(), "valida", &status), esperado("valida", "OK\n"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(julgar(nfeInterestadualValida(), "interestadual"), esperado("interestadual", "OK\n"));

  const std::string cabecalho = std::string(kCabecalho) + "1234\n";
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
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "MG";
         n.Dest.indIEDest = inContribuinte;
       },
       "521-Rejeição: CFOP de Operação Estadual e UF do emitente difere da UF do destinatário para destinatário "
       "contribuinte do ICMS. [nItem: 1]"},
      {"523", [](NFe& n) { n.Det[0].Prod.CFOP = "6101"; },
       "523-Rejeição: CFOP não é de Operação Estadual e UF emitente igual a UF destinatário. [nItem: 1]"},
      {"694",
       [](NFe& n) {
         n = nfeInterestadualValida();
         n.Det[0].Imposto.ICMSUFDest = nfe::ICMSUFDest();
         n.Total.ICMSTot.vFCPUFDest = n.Total.ICMSTot.vICMSUFDest = C(0);
       },
       "694-Rejeição: Não informado o grupo de ICMS para a UF de destino [nItem: 1]"},
      {"696", [](NFe& n) { n.Ide.indFinal = cfNao; },
       "696-Rejeição: Operação com não contribuinte deve indicar operação com consumidor final"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    NFe n = nfeValida();
    c.mudar(n);
    rechavear(n);
    EXPECT_EQ(julgar(n, c.nome, &status), esperado(c.nome, cabecalho + c.linha + "\n"));
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
}  // namespace fiscal::teste
