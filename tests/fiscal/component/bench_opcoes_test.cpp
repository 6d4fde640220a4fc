// The command-line benches of the fiscal component and of the security facade refuse an option
// their mode does not take (exit status 2, nothing done) instead of ignoring it, and every mode
// still takes its own options.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

struct Saida {
  // Starts at a value that equals neither success (0) nor a refused option (2).
  int status = -1;
  std::string texto;  // standard output and standard error
};

// Runs the bench through a shell command line. Error output is merged into the captured text so
// messages can be searched, and input comes from /dev/null so a mode that reads it meets end of
// file instead of waiting. args is inserted as written, so it must already be valid shell text.
Saida rodar(const std::string& programa, const std::string& args) {
  const testsupport::CommandResult r = testsupport::runCommand(programa + " " + args + " 2>&1 </dev/null");
  return {r.status, r.output};
}

std::string fixture(const std::string& nome) { return std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/" + nome; }

class OpcoesDosBenches : public testing::Test {
 protected:
  testsupport::TempDir pasta;
  // Only names a path inside the temporary folder and creates nothing, so its existence later
  // shows that a bench wrote there.
  std::string saida() const { return (pasta / "saida").string(); }
};

// Each row adds one option that is foreign to the mode, either invented or borrowed from another
// mode. The certificate rows name a.pfx, which the test never creates, so the refusal has to come
// before the certificate is opened.
TEST_F(OpcoesDosBenches, EveryModeRefusesAnOptionItDoesNotTakeAndDoesNothing) {
  const std::string nota = fixture("nfe_w_nota.xml");
  const std::string componente = BENCH_COMPONENT;
  const std::string dfe = BENCH_DFE;
  const struct {
    std::string programa;
    std::string args;
    // The option the message must name; a row may carry several others that the mode accepts.
    std::string opcao;
  } casos[] = {
      {componente, "settings show --bogus x", "--bogus"},
      {componente, "settings write " + saida() + ".ini --bogus x", "--bogus"},
      {componente, "settings show --section Geral", "--section"},  // write's option, not show's
      {componente, "path --kind nfe --bogus x", "--bogus"},
      {componente, "mail --save " + saida() + ".eml --to a@b.com.br --bogus x", "--bogus"},
      {componente, "addr NFe SP H --bogus StatusServico 4.00", "--bogus"},
      {componente, "qrcode --bogus x", "--bogus"},
      {componente, "contingencia --bogus " + nota, "--bogus"},
      {componente, "load --out " + saida() + " --bogus " + nota, "--bogus"},
      {componente, "rules --bogus x " + nota, "--bogus"},
      {componente, "ini --out " + saida() + " --gerar " + nota, "--gerar"},  // load's switch, not ini's
      {componente, "sign --pfx a.pfx --password x --out " + saida() + " --bogus " + nota, "--bogus"},
      {dfe, "certs --bogus x", "--bogus"},
      {dfe, "cert --pfx a.pfx --password x --bogus y", "--bogus"},
      {dfe, "hash --pfx a.pfx --password x --digest sha1 --bogus y " + nota, "--bogus"},
      {dfe, "sign --pfx a.pfx --password x --doc NFe --inf infNFe --out " + saida() + " --bogus y " + nota, "--bogus"},
      {dfe, "verify --inf infNFe --schema x " + nota, "--schema"},  // validate's option
      {dfe, "validate --schema x --bogus y " + nota, "--bogus"},
      {dfe, "batch --pfx a.pfx --password x --notes 1 --items 1 --out " + saida() + " --bogus y", "--bogus"},
      {dfe, "send --url https://127.0.0.1:1/ --no-cert --sign", "--sign"},  // hash's switch
      {dfe, "ws status --bogus x", "--bogus"},
  };
  for (const auto& c : casos) {
    // Adds the row's arguments to a failure, since all rows share the same checks.
    SCOPED_TRACE(c.args);
    const Saida s = rodar(c.programa, c.args);
    EXPECT_EQ(s.status, 2) << s.texto;
    EXPECT_NE(s.texto.find("unknown option"), std::string::npos) << s.texto;
    EXPECT_NE(s.texto.find(c.opcao), std::string::npos) << s.texto;
    EXPECT_FALSE(std::filesystem::exists(saida())) << "the mode ran";
  }
}

TEST_F(OpcoesDosBenches, TheModesStillTakeTheirOwnOptions) {
  const std::string nota = fixture("nfe_w_nota.xml");
  const std::string schema = std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/nfe_v4.00.xsd";

  const Saida caminho = rodar(BENCH_COMPONENT, "path --kind nfe --cnpj 11222333000181 --modelo 55 --data 2024-05-01");
  EXPECT_EQ(caminho.status, 0) << caminho.texto;
  const Saida carga = rodar(BENCH_COMPONENT, "load --repeat 1 --out " + saida() + " " + nota);
  EXPECT_EQ(carga.status, 0) << carga.texto;
  EXPECT_TRUE(std::filesystem::exists(saida()));
  // Writes to the same path as the load run above, so this mode has to accept an output that
  // already exists.
  const Saida ini = rodar(BENCH_COMPONENT, "ini --repeat 1 --out " + saida() + " " + nota);
  EXPECT_EQ(ini.status, 0) << ini.texto;
  const Saida validar = rodar(BENCH_DFE, "validate --schema " + schema + " " + nota);
  // Only status 2 is ruled out: whether the note passes the schema is not the subject, just that
  // the option was taken. The verify run below is judged the same way.
  EXPECT_NE(validar.status, 2) << validar.texto;
  EXPECT_EQ(validar.texto.find("unknown option"), std::string::npos) << validar.texto;
  const Saida verificar = rodar(BENCH_DFE, "verify --inf infNFe " + fixture("nfe_assinada.xml"));
  EXPECT_NE(verificar.status, 2) << verificar.texto;
}

}  // namespace
