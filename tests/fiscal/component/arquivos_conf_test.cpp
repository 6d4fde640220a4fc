/*
 * Checks the folder paths that ArquivosConfNFe composes for notes, events, number voiding and
 * downloads, and that the folders then exist on disk. Each test works under a temporary root given
 * through CORVANEX_ROOT, so the default base is the root's Docs folder. The separation switches
 * choose the levels, but only while OrdenacaoPath is empty: the first composition fills it, and
 * later calls follow that order. A test that changes switches between two calls therefore has to
 * clear the order first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal/component/settings/configuracoes_nfe.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "tests/fiscal/component/configuracoes_teste.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal {
namespace {

namespace fs = std::filesystem;
using teste::DonoTeste;

const std::string CNPJ = "12345678000195";
const platform::DateTime Maio17(2024, 5, 17, 10, 30);

// Members are built in declaration order, and cfg depends on it: the root folder and the
// environment variable must exist before cfg is made, and dono and relogio are handed to its
// constructor.
class ArquivosConfTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  DonoTeste dono;
  // Deliberately a different year and month from Maio17, so a path shows whether it was dated by
  // the clock (202501) or by the date passed in (202405).
  platform::FixedClock relogio{platform::DateTime(2025, 1, 2, 3, 4, 5)};
  ConfiguracoesNFe cfg{&dono, relogio};
  ArquivosConfNFe& arq = cfg.Arquivos();
  std::string docs() const { return raiz.path().generic_string() + "/Docs/"; }
};

struct CasoPasta {
  const char* nome;
  bool cnpj, ie, modelo, ano, mes, dia, literal;
  int modeloNota;
  std::string esperado;  // after <raiz>/Docs/
};

// The month level is "202405" by itself but splits into "2024/05" once the year has its own level.
// The day brings the month with it, which is why "day alone" expects "202405/17".
const CasoPasta casosPasta[] = {
    {"no switch", false, false, false, false, false, false, false, 55, ""},
    {"CNPJ model month and literal", true, false, true, false, true, false, true, 55,
     "12345678000195/NFe/202405/NFe"},
    {"day alone", false, false, false, false, false, true, false, 55, "202405/17"},
    {"year and month", false, false, false, true, true, false, false, 55, "2024/05"},
    {"year alone", false, false, false, true, false, false, false, 55, "2024"},
    {"year month and day", false, false, false, true, true, true, false, 55, "2024/05/17"},
    {"IE after CNPJ", true, true, false, false, false, false, false, 55, "12345678000195/110042490114"},
    // The literal is not repeated right after the model level of the same name.
    {"model 65 and literal", false, false, true, false, false, false, true, 65, "NFCe"},
    {"model 0 takes the owner's name", false, false, true, false, false, false, false, 0, "NFe"},
    {"an unknown model takes the owner's model level", false, false, true, false, false, false, true, 57, "NFe"},
};

class PastaNFeTest : public ArquivosConfTest, public testing::WithParamInterface<CasoPasta> {};

TEST_P(PastaNFeTest, GetPathNFeComposesAndCreatesTheFolder) {
  const auto& c = GetParam();
  arq.setSepararPorCNPJ(c.cnpj);
  arq.setSepararPorIE(c.ie);
  arq.setSepararPorModelo(c.modelo);
  arq.setSepararPorAno(c.ano);
  arq.setSepararPorMes(c.mes);
  // The "day alone" row has just set the month switch to false and still expects the month level,
  // so this call has to come after setSepararPorMes.
  if (c.dia) arq.setSepararPorDia(true);
  arq.setAdicionarLiteral(c.literal);
  const std::string pasta = arq.GetPathNFe(Maio17, "12.345.678/0001-95", "110.042.490.114", c.modeloNota);
  EXPECT_EQ(pasta, docs() + c.esperado);
  EXPECT_TRUE(fs::is_directory(pasta));
}

INSTANTIATE_TEST_SUITE_P(Arquivos, PastaNFeTest, testing::ValuesIn(casosPasta),
                         [](const auto& caso) { return testsupport::nomeDoCaso(caso); });

TEST_F(ArquivosConfTest, NoSwitchLeavesTheOrderEmpty) {
  EXPECT_EQ(arq.GetPathNFe(Maio17, CNPJ, "", 55), docs());
  EXPECT_EQ(arq.OrdenacaoPath().Count(), 0u);
}

TEST_F(ArquivosConfTest, TheFirstCompositionFillsTheOrderWhichThenDecidesTheLevels) {
  arq.setSepararPorCNPJ(true);
  arq.setAdicionarLiteral(true);
  EXPECT_EQ(arq.GetPathNFe(Maio17, CNPJ, "", 55), docs() + CNPJ + "/NFe");
  ASSERT_EQ(arq.OrdenacaoPath().Count(), 2u);
  EXPECT_EQ(arq.OrdenacaoPath().Items(0).Item, opCNPJ);
  EXPECT_EQ(arq.OrdenacaoPath().Items(1).Item, opLiteral);

  // Turning the switch off changes nothing yet, because the order still holds opCNPJ from the
  // first call. Only after Clear() is it rebuilt from the switches, leaving the literal.
  arq.setSepararPorCNPJ(false);
  EXPECT_EQ(arq.GetPathNFe(Maio17, CNPJ, "", 55), docs() + CNPJ + "/NFe");
  arq.OrdenacaoPath().Clear();
  EXPECT_EQ(arq.GetPathNFe(Maio17, CNPJ, "", 55), docs() + "NFe");
}

// The CNPJ and literal switches stay off here, yet both levels appear, since a filled order
// decides by itself. opNenhum keeps its place in the list but adds no folder.
TEST_F(ArquivosConfTest, ACallerOrderPutsTheLevelsInItsOwnOrder) {
  arq.setSepararPorMes(true);
  arq.OrdenacaoPath().Add(opLiteral);
  arq.OrdenacaoPath().Add(opData);
  arq.OrdenacaoPath().Add(opNenhum);
  arq.OrdenacaoPath().Add(opCNPJ);
  EXPECT_EQ(arq.GetPathNFe(Maio17, CNPJ, "", 55), docs() + "NFe/202405/" + CNPJ);
  EXPECT_EQ(arq.OrdenacaoPath().Items(2).GetDisplayName(), "(nenhum)");
  EXPECT_EQ(arq.OrdenacaoPath().Items(3).GetDisplayName(), "CNPJ");
}

TEST_F(ArquivosConfTest, APathNFeEndingInTheLiteralGetsNoSecondLevel) {
  arq.setAdicionarLiteral(true);
  const std::string base = raiz.path().generic_string() + "/Notas/NFe";
  arq.setPathNFe(base);
  EXPECT_EQ(arq.GetPathNFe(Maio17, CNPJ, "", 55), base);
  // Model 65 has the literal NFCe, which differs from the base's last folder NFe, so the level is
  // added.
  EXPECT_EQ(arq.GetPathNFe(Maio17, CNPJ, "", 65), base + "/NFCe");
}

TEST_F(ArquivosConfTest, AnEmptyCNPJTakesTheCertificatesWhenACertificateSourceIsSet) {
  arq.setSepararPorCNPJ(true);
  cfg.Certificados().setArquivoPFX("/c/cert.pfx");
  dono.facade.cnpj = "98.765.432/0001-98";
  EXPECT_EQ(arq.GetPathNFe(Maio17, "", "", 55), docs() + "98765432000198");
}

TEST_F(ArquivosConfTest, WithoutACertificateSourceTheCNPJLevelIsLeftOutAndTheFacadeNotAsked) {
  arq.setSepararPorCNPJ(true);
  arq.setAdicionarLiteral(true);
  EXPECT_EQ(arq.GetPathNFe(Maio17, "", "", 55), docs() + "NFe");
  // No recorded call means the certificate was never requested, not merely that its answer was
  // unused.
  EXPECT_TRUE(dono.facade.chamadas.empty());
}

TEST_F(ArquivosConfTest, ACertificateThatFailsToLoadStillReportsItsError) {
  arq.setSepararPorCNPJ(true);
  // A serial number counts as a certificate source, so the load is tried and its error comes out
  // instead of the level being dropped.
  cfg.Certificados().setNumeroSerie("ABC");
  EXPECT_THROW(arq.GetPathNFe(Maio17, "", "", 55), std::runtime_error);
}

TEST_F(ArquivosConfTest, GetPathInuIsDatedNowAndGetPathEventoAddsTheEventType) {
  arq.setSepararPorMes(true);
  arq.setAdicionarLiteral(true);
  EXPECT_EQ(arq.GetPathInu(CNPJ, ""), docs() + "202501/Inu");
  arq.OrdenacaoPath().Clear();
  const std::string evento = arq.GetPathEvento(teCancelamento, CNPJ, "", Maio17);
  EXPECT_EQ(evento, docs() + "202405/Evento/" + TpEventoToDescStr(teCancelamento));
  EXPECT_TRUE(fs::is_directory(evento));
}

TEST_F(ArquivosConfTest, TheDownloadFolderStartsFromPathSalvarAndAddsTheIssuersLettersAndDigits) {
  arq.DownloadDFe().SepararPorNome = true;
  arq.setAdicionarLiteral(true);
  const std::string pasta = arq.GetPathDownload("Loja São João Ltda.", CNPJ, "", Maio17);
  // Spaces, the full stop and accented letters are dropped, not transliterated: "São João" leaves
  // "SoJoo".
  EXPECT_EQ(pasta, docs() + "LojaSoJooLtda/Down");
  EXPECT_EQ(arq.DownloadDFe().PathDownload, docs());
  // The single entry is the literal; the issuer's name is a level outside the order.
  EXPECT_EQ(arq.OrdenacaoPath().Count(), 1u);
  EXPECT_TRUE(fs::is_directory(pasta));
  // With an empty issuer name no name level is added, although SepararPorNome is still on.
  EXPECT_EQ(arq.GetPathDownloadEvento(teCCe, "", CNPJ, "", Maio17),
            docs() + "Evento/" + TpEventoToDescStr(teCCe));
}

TEST_F(ArquivosConfTest, ARootWithoutOwnerComposesFromAnEmptyBase) {
  ConfiguracoesNFe semDono(nullptr, relogio);
  const std::string base = raiz.path().generic_string() + "/livre";
  semDono.Arquivos().setPathNFe(base);
  semDono.Arquivos().setSepararPorModelo(true);
  EXPECT_EQ(semDono.Arquivos().GetPathNFe(Maio17, "", "", 0), base + "/NFe");
  // With neither an owner nor a path there is no base to compose from, and GetPath raises instead
  // of returning an empty path.
  ConfiguracoesNFe vazia(nullptr, relogio);
  EXPECT_THROW(vazia.Arquivos().GetPath("", ""), EFyxoException);
}

}  // namespace
}  // namespace fiscal
