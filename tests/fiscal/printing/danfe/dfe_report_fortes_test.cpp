// The report routines: PDF file checks, the logo, and the two text-fitting routines measured with
// the engine's fonts.

#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_class.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace fiscal::printing;
namespace fs = std::filesystem;

// Builds a real PNG in memory, so the same bytes can serve as a file and as inline logo data. Its
// 4 by 3 size differs from the 2 by 2 image the logo test starts with, so a width of 4 proves that
// the picture was replaced.
std::string pngBytes() {
  QImage img(4, 3, QImage::Format_RGB32);
  // A new QImage of a given size has uninitialised pixels, so they are filled before saving.
  img.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Returns the message of the exception, or a marker text when nothing was thrown, so a missing
// error fails the comparison with a readable value.
std::string mensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nenhum erro)";
}

TEST(DFeReportFortes, PdfFileNamesAreCheckedAndTheirFolderCreated) {
  testsupport::TempDir root;
  // Points the root folder at the temporary one for this test. Declared after it, the variable is
  // restored before the folder object is destroyed.
  testsupport::ScopedEnv env("CORVANEX_ROOT", root.path().c_str());
  FyxoNFeDANFCEClass p;
  PdfFilter f;
  EXPECT_EQ(mensagemDe([&] { DFeReportFortes::AjustarFiltroPDF(f, p, "   "); }),
            "Erro ao gerar PDF. Arquivo não informado");

  // A regular file stands where a folder is needed, so creating "sub" below it must fail whatever
  // the user's permissions are. The temporary stream closes at the end of the statement, so the
  // file exists by the next call.
  std::ofstream(root / "arquivo") << "x";
  const std::string bloqueada = (root / "arquivo" / "sub").string();
  EXPECT_EQ(mensagemDe([&] { DFeReportFortes::AjustarFiltroPDF(f, p, bloqueada + "/a.pdf"); }),
            "Erro ao gerar PDF. Diretório: " + bloqueada + " não pode ser criado");

  // A name without a folder is placed under the root.
  DFeReportFortes::AjustarFiltroPDF(f, p, "nota.pdf");
  EXPECT_EQ(f.file, root.path() / "nota.pdf");
  EXPECT_TRUE(f.showProgress);

  DFeReportFortes::AjustarFiltroPDF(f, p, (root / "a" / "b" / "c.pdf").string());
  EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
}

TEST(DFeReportFortes, TheLogoComesFromAFileFromDataOrNotAtAll) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env("CORVANEX_ROOT", dir.path().c_str());
  const std::string png = pngBytes();
  std::ofstream(dir / "logo.png", std::ios::binary) << png;
  std::ofstream(dir / "lixo.png", std::ios::binary) << "not an image";
  struct Case {
    const char* name;
    std::string logo;
    bool loads;
  } cases[] = {
      {"file", (dir / "logo.png").string(), true},
      {"file by its Windows path", "C:\\Corvanex\\logo.png", true},
      {"image data", png, true},
      {"garbage text", "garbage that is not a picture", false},
      {"a file that is no picture", (dir / "lixo.png").string(), false},
      {"blank", "   ", false},
  };
  for (const auto& c : cases) {
    // Starts as a valid image, so the isNull check below shows that a failed load clears it
    // instead of leaving the old picture.
    QImage img(2, 2, QImage::Format_RGB32);
    EXPECT_EQ(DFeReportFortes::CarregarLogo(img, c.logo), c.loads) << c.name;
    EXPECT_EQ(img.isNull(), !c.loads) << c.name;
    if (c.loads) {
      EXPECT_EQ(img.width(), 4) << c.name;
    }
  }
}

TEST(DFeReportFortes, AjustarReportAndAjustarLogoApplyTheSettings) {
  FyxoNFeDANFCEClass p;
  p.Impressora = "Caixa";
  p.setNumCopias(2);
  p.MostraSetup = true;
  ReportJob job;
  DFeReportFortes::AjustarReport(job, p);
  EXPECT_EQ(job.printJob.printer, "Caixa");
  EXPECT_EQ(job.printJob.copies, 2);
  EXPECT_FALSE(job.printJob.showDialog) << "the dialog is for printing without preview";
  // The same job is adjusted again: MostraSetup was already on, and turning the preview off is
  // what lets the dialog through.
  p.MostraPreview = false;
  DFeReportFortes::AjustarReport(job, p);
  EXPECT_TRUE(job.printJob.showDialog);

  platform::report::Element img;
  ExpandeLogoMarcaConfig c;
  DFeReportFortes::AjustarLogo(img, c);
  EXPECT_EQ(img.pictureMode, platform::report::PictureMode::Stretch);
  c.Esticar = false;
  c.Dimensionar = true;
  c.Topo = 5;
  c.Largura = 40;
  DFeReportFortes::AjustarLogo(img, c);
  EXPECT_EQ(img.pictureMode, platform::report::PictureMode::Scale);
  EXPECT_EQ(img.top, 5);
  EXPECT_EQ(img.width, 40);
  EXPECT_EQ(img.height, 0);
}

// A width of 1 can never hold the address, so those rows shrink until the lower limit stops them:
// 5 for a minimum of 5, and 1 for a minimum of 0.
TEST(DFeReportFortes, DiminuirFonteSeNecessarioStopsAtTheMinimumAndNeverBelowOne) {
  platform::report::FontTable fonts;
  const auto units = platform::report::Units::pixels();
  struct Case {
    const char* name;
    double width;
    int minimo;
    double expected;
  } cases[] = {
      {"fits already", 2000, 5, 10},
      {"minimum of 0 stops at 1", 1, 0, 1},
      {"minimum of 5", 1, 5, 5},
  };
  for (const auto& c : cases) {
    auto memo = platform::report::Element::memo("m", 0, 0, c.width, 10, "https://www.nfce.fazenda.sp.gov.br/consulta",
                                                {"Arial", 10});
    DFeReportFortes::DiminuirFonteSeNecessario(memo, c.minimo, fonts, units);
    EXPECT_EQ(memo.font.points, c.expected) << c.name;
  }
  // At a width of 150 the exact size depends on the font, so the result is checked by its
  // property: the chosen size fits and one point more does not.
  auto memo = platform::report::Element::memo("m", 0, 0, 150, 10, "https://www.nfce.fazenda.sp.gov.br/consulta",
                                              {"Arial", 10});
  DFeReportFortes::DiminuirFonteSeNecessario(memo, 1, fonts, units);
  EXPECT_LE(fonts.width(memo.font, units, memo.text), 150);
  memo.font.points += 1;
  EXPECT_GT(fonts.width(memo.font, units, memo.text), 150) << "one point more would not fit";
}

// The number is the total length in characters. "a|b|c" has 3 letters, so 8 leaves 5 blanks for 2
// bars: 2 for the first and 3 for the last. Without bars the blanks go to the end. The accented
// row shows that characters are counted, not UTF-8 bytes.
TEST(DFeReportFortes, SpreadingSharesTheBlanksAndGivesTheRemainderToTheLastBars) {
  EXPECT_EQ(espalharTexto("a|b|c", 7), "a  b  c");
  EXPECT_EQ(espalharTexto("a|b|c", 8), "a  b   c");
  EXPECT_EQ(espalharTexto("a|b|c", 6), "a b  c");
  EXPECT_EQ(espalharTexto("abc", 5), "abc  ");
  EXPECT_EQ(espalharTexto("é|ã", 4), "é  ã");
}

TEST(DFeReportFortes, EspacejarTextoGraficoGivesTheWidestSpreadBelowTheWidth) {
  platform::report::FontTable fonts;
  const auto units = platform::report::Units::pixels();
  // Courier New is a fixed-pitch font, so one more blank adds the same width wherever it goes; the
  // check with a blank at the end relies on that.
  const platform::report::FontSpec font{"Courier New", 7};
  const std::string legenda = "#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total";
  for (double largura : {250.0, 290.0, 400.0}) {
    const std::string s = DFeReportFortes::EspacejarTextoGrafico(legenda, largura, font, fonts, units);
    // The limit is strict: a text exactly as wide as the space counts as too wide.
    EXPECT_LT(fonts.width(font, units, s), largura);
    EXPECT_GE(fonts.width(font, units, s + " "), largura) << "one blank more reaches the width";
    EXPECT_EQ(s.find('|'), std::string::npos);
  }
}

}  // namespace
