// Round trips: a note's INI text read back into a new note writes the same text again, and the XML
// made from the text is the original note's.

#include <gtest/gtest.h>

#include "bench/nfe/nota_exemplo.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/fiscal/component/ini/ini_teste.h"
#include "tests/support/case_name.h"

namespace fiscal::teste {
namespace {

// The path starts at the source root fixed when the test is built, so it does not depend on the
// working directory.
std::string fixture(const std::string& nome) { return std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/" + nome; }

struct CasoIdaVolta {
  const char* nome;
  const char* arquivo;  // a writer's golden note, or empty for the built-in note of the writer bench
  TpcnModeloDF modelo;
};

class IdaVolta : public IniTeste, public testing::WithParamInterface<CasoIdaVolta> {};

// The text is the sole link between two components: the first writes it, the second reads it and
// writes again. Equal texts show the reader lost nothing the writer puts down; equal infNFe
// elements show the note itself is the same.
TEST_P(IdaVolta, TheTextReadBackWritesTheSameTextAndTheOriginalInfNFe) {
  const CasoIdaVolta& c = GetParam();
  nfe.Configuracoes().Geral().setModeloDF(c.modelo);
  auto& origem = nfe.NotasFiscais();
  // An empty name has '\0' as its first character, which selects the built-in note.
  if (*c.arquivo) {
    ASSERT_TRUE(origem.LoadFromFile(fixture(c.arquivo), true));
  } else {
    NotaFiscal& n = origem.Add();
    bench::MontarNotaExemplo(n.NFe(), 7, 50);
    // A note built in memory has neither key nor XML until it is generated, and the writer refuses
    // a note without a valid key.
    n.GerarXML();
  }
  const std::string original = origem.Items(0).XMLOriginal();
  const std::string ini1 = origem.GerarIni();

  FyxoNFe outro{&fabrica};
  // The second component takes no settings from the first, so the model is set again to match.
  outro.Configuracoes().Geral().setModeloDF(c.modelo);
  outro.Configuracoes().WebServices().setUF("SP");
  outro.Configuracoes().WebServices().TimeZoneConf().setModoDeteccao(tzPCN);
  ASSERT_TRUE(outro.NotasFiscais().LoadFromIni(ini1));
  const std::string ini2 = outro.NotasFiscais().GerarIni();

  // The reader ignores the protocol section, so it is taken out of both texts first.
  EXPECT_EQ(semSecao(ini2, "procNFe"), semSecao(ini1, "procNFe"));
  // XMLOriginal is read without a GerarXML call, so loading from the text must already have filled
  // it.
  EXPECT_EQ(infNFe(outro.NotasFiscais().Items(0).XMLOriginal()), infNFe(original));
}

INSTANTIATE_TEST_SUITE_P(Notas, IdaVolta,
                         testing::Values(CasoIdaVolta{"the writer's NF-e", "nfe_w_nota.xml", moNFe},
                                         CasoIdaVolta{"the writer's NFC-e", "nfe_w_nfce.xml", moNFCe},
                                         CasoIdaVolta{"the writer's note with every group", "nfe_w_maxima.xml", moNFe},
                                         CasoIdaVolta{"the bench's built-in note", "", moNFe}),
                         testsupport::nomeDoCaso<CasoIdaVolta>);

using IdaVoltaProcessada = IniTeste;

TEST_F(IdaVoltaProcessada, TheProtocolIsWrittenButNotReadBack) {
  ASSERT_TRUE(nfe.NotasFiscais().LoadFromString(xmlNota(3, 100)));
  const std::string ini1 = nfe.NotasFiscais().GerarIni();
  // The authorised note shows its protocol values, with the offset kept in dhRecbto.
  EXPECT_EQ(linhas(ini1, "procNFe"),
            (std::vector<std::string>{"tpAmb=1", "verAplic=SP_NFE_PL_009_V4",
                                      "chNFe=",
                                      "dhRecbto=01/12/2026 10:00:00-03:00", "nProt=135200000000123",
                                      "digVal=" + std::string(kDigestFixo), "cStat=100",
                                      "xMotivo=Autorizado o uso da NF-e"}));
  EXPECT_TRUE(ini1.ends_with("xMotivo=Autorizado o uso da NF-e\r\n"));

  NotaFiscal& lida = ler(ini1);
  EXPECT_EQ(lida.cStat(), 0);
  EXPECT_TRUE(lida.NFe().procNFe.nProt.empty());
  // `ler` added the note to the same collection, so it is asked for by index; GerarIni would write
  // note 0 again.
  const std::string ini2 = nfe.NotasFiscais().Items(1).GerarNFeIni();
  EXPECT_EQ(semSecao(ini2, "procNFe"), semSecao(ini1, "procNFe"));
  // Shows that the texts do differ, and so that taking out the section above mattered.
  EXPECT_NE(ini2, ini1);
}


TEST_F(IdaVoltaProcessada, AnImportDeclarationKeepsItsAcquirerWhateverItsIntermediation) {
  for (TpcnTipoIntermedio tipo : {tiContaPropria, tiContaOrdem, tiEncomenda}) {
    SCOPED_TRACE(static_cast<int>(tipo));
    // GerarIni writes the first note of the collection, so the notes of the round before must go.
    nfe.NotasFiscais().Clear();
    NotaFiscal& n = nfe.NotasFiscais().Add();
    n.NFe() = nfetest::NotaValida();
    auto& di = n.NFe().Det[0].Prod.DI.New();
    di.nDi = "2412345678";
    di.dDi = platform::DateTime(2024, 5, 1);
    di.xLocDesemb = "SANTOS";
    di.UFDesemb = "SP";
    di.dDesemb = platform::DateTime(2024, 5, 2);
    di.cExportador = "EXP1";
    di.tpViaTransp = tvRodoviaria;
    di.tpIntermedio = tipo;
    // The acquirer is filled in for all three kinds, own account included, so dropping it for one
    // kind fails in that round.
    di.CNPJ = nfetest::kCNPJDestinatario;
    di.UFTerceiro = "RJ";
    auto& adi = di.adi.New();
    adi.nAdicao = 1;
    adi.nSeqAdi = 1;
    adi.cFabricante = "FAB1";
    n.GerarXML();
    NotaFiscal& lida = ler(nfe.NotasFiscais().GerarIni());
    const auto& volta = lida.NFe().Det[0].Prod.DI[0];
    EXPECT_EQ(volta.CNPJ, nfetest::kCNPJDestinatario);
    EXPECT_EQ(volta.UFTerceiro, "RJ");
    // `n` is still used after `ler` has added a second note to the collection.
    EXPECT_EQ(infNFe(lida.XMLOriginal()), infNFe(n.XMLOriginal()));
  }
}

}  // namespace
}  // namespace fiscal::teste
