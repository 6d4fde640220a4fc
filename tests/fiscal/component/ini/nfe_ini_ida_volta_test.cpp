// Round trips: a note's INI text read back into a new note writes the same text again, and the XML
// made from the text is the original note's.

#include <gtest/gtest.h>

#include "bench/nfe/nota_exemplo.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/fiscal/component/ini/ini_teste.h"
#include "tests/support/case_name.h"

namespace fiscal::teste {
namespace {

std::string fixture(const std::string& nome) { return std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/" + nome; }

struct CasoIdaVolta {
  const char* nome;
  const char* arquivo;  // a writer's golden note, or empty for the built-in note of the writer bench
  TpcnModeloDF modelo;
};

class IdaVolta : public IniTeste, public testing::WithParamInterface<CasoIdaVolta> {};

TEST_P(IdaVolta, TheTextReadBackWritesTheSameTextAndTheOriginalInfNFe) {
  const CasoIdaVolta& c = GetParam();
  nfe.Configuracoes().Geral().setModeloDF(c.modelo);
  auto& origem = nfe.NotasFiscais();
  if (*c.arquivo) {
    ASSERT_TRUE(origem.LoadFromFile(fixture(c.arquivo), true));
  } else {
    NotaFiscal& n = origem.Add();
    bench::MontarNotaExemplo(n.NFe(), 7, 50);
    n.GerarXML();
  }
  const std::string original = origem.Items(0).XMLOriginal();
  const std::string ini1 = origem.GerarIni();

  FyxoNFe outro{&fabrica};
  outro.Configuracoes().Geral().setModeloDF(c.modelo);
  outro.Configuracoes().WebServices().setUF("SP");
  outro.Configuracoes().WebServices().TimeZoneConf().setModoDeteccao(tzPCN);
  ASSERT_TRUE(outro.NotasFiscais().LoadFromIni(ini1));
  const std::string ini2 = outro.NotasFiscais().GerarIni();

  EXPECT_EQ(semSecao(ini2, "procNFe"), semSecao(ini1, "procNFe"));
  EXPECT_EQ(infNFe(outro.NotasFiscais().Items(0).XMLOriginal()), infNFe(original));
}

INSTANTIATE_TEST_SUITE_P(Notas, IdaVolta,
                         testing::Values(CasoIdaVolta{"the writer's NF-e", "nfe_w_nota.xml", moNFe},
                                         CasoIdaVolta{"the writer's NFC-e", "nfe_w_nfce.xml", moNFCe},
                                         CasoIdaVolta{"the bench's built-in note", "", moNFe}),
                         testsupport::nomeDoCaso<CasoIdaVolta>);

}  // namespace
}  // namespace fiscal::teste
