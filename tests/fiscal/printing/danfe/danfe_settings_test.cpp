// The printer family's settings: clamps, exclusions, PDF folder and name, number formats,
// refusals, and what the printers read of the fiscal component's settings.

#include "tests/fiscal/printing/danfe/componente_nfce.h"
#include "tests/fiscal/printing/danfe/nota_nfce.h"

#include "fiscal/printing/danfe/fyxo_nfe_danfce_class.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_class.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

using namespace fiscal::printing;

// Runs the printers' settings through tables of cases, where a small function changes a printer
// and the result is compared with the expected text. The first table covers setters that clamp,
// ignore or exclude one another, and the number formats. The folder tests then go from the plain
// PDF path to one with subfolders, which needs a component, a loaded note and a clock before the
// path is read. The rest checks refused operations, the cancelled flag after a failure and the
// line-break mark taken from the component.
struct SettingCase {
  const char* name;
  // Gets both printers and uses one or both as the case needs. Returning text lets a single table
  // compare integers, flags, decimals and formatted numbers.
  std::function<std::string(FyxoNFeDANFEClass&, FyxoNFeDANFCEClass&)> run;
  std::string expected;
};

TEST(DanfeSettings, ClampsExcludesAndStoresAsTheFamilyDoes) {
  const SettingCase cases[] = {
      {"qCom 7 stores 4", [](auto& a, auto&) { a.CasasDecimais.setQCom(7); return std::to_string(a.CasasDecimais.qCom()); }, "4"},
      {"vUnCom 12 stores 10", [](auto& a, auto&) { a.CasasDecimais.setVUnCom(12); return std::to_string(a.CasasDecimais.vUnCom()); }, "10"},
      {"Aliquota -1 stores 0", [](auto& a, auto&) { a.CasasDecimais.setAliquota(-1); return std::to_string(a.CasasDecimais.Aliquota()); }, "0"},
      {"negative NumCopias is ignored", [](auto& a, auto&) { a.setNumCopias(3); a.setNumCopias(-2); return std::to_string(a.NumCopias()); }, "3"},
      {"one line switches two lines off",
       [](auto&, auto& c) { c.setImprimeEmDuasLinhas(true); c.setImprimeEmUmaLinha(true);
         // The two flags are joined as digits, one line first, so "10" means one line on and two
         // lines off. The setter called last wins.
         return std::to_string(c.ImprimeEmUmaLinha()) + std::to_string(c.ImprimeEmDuasLinhas()); }, "10"},
      {"two lines switches one line off",
       [](auto&, auto& c) { c.setImprimeEmUmaLinha(true); c.setImprimeEmDuasLinhas(true);
         // The same pair in the opposite order gives "01", which shows that the exclusion works
         // both ways.
         return std::to_string(c.ImprimeEmUmaLinha()) + std::to_string(c.ImprimeEmDuasLinhas()); }, "01"},
      {"switching one off touches nothing else",
       [](auto&, auto& c) { c.setImprimeEmUmaLinha(true); c.setImprimeEmDuasLinhas(false);
         // Only switching a flag on clears its partner. If passing false also flipped the partner,
         // this would not stay "10".
         return std::to_string(c.ImprimeEmUmaLinha()) + std::to_string(c.ImprimeEmDuasLinhas()); }, "10"},
      {"custom percentage needs ptPersonalizado",
       [](auto& a, auto&) { a.setTributosPercentualPersonalizado(12.5); return std::to_string(a.TributosPercentualPersonalizado()); }, "0.000000"},
      {"custom percentage under ptPersonalizado",
       [](auto& a, auto&) { a.setTributosPercentual(ptPersonalizado); a.setTributosPercentualPersonalizado(12.5);
         // The kind has to be set before the percentage, because a percentage given under another
         // kind is dropped. std::to_string prints six decimals, hence 12.500000.
         return std::to_string(a.TributosPercentualPersonalizado()); }, "12.500000"},
      {"leaving ptPersonalizado clears the percentage",
       [](auto& a, auto&) { a.setTributosPercentual(ptPersonalizado); a.setTributosPercentualPersonalizado(12.5);
         // Moving to another kind resets the percentage to zero, so an old custom value does not
         // linger behind a kind that has no use for it.
         a.setTributosPercentual(ptValorNF); return std::to_string(a.TributosPercentualPersonalizado()); }, "0.000000"},
      {"quantity without fraction", [](auto& a, auto&) { return a.FormatarQuantidade(3, false); }, "3"},
      {"quantity with forced decimals", [](auto& a, auto&) { return a.FormatarQuantidade(3, true); }, "3,00"},
      {"quantity with fraction", [](auto& a, auto&) { return a.FormatarQuantidade(1234.5, false); }, "1.234,50"},
      {"quantity by mask",
       [](auto& a, auto&) { a.CasasDecimais.Formato = tdetMascara; a.CasasDecimais.MaskqCom = ",0.000";
         // The mask is written with a comma for thousands and a point for decimals, while the
         // output uses the Brazilian separators: 2.5 under ",0.000" becomes 2,500.
         return a.FormatarQuantidade(2.5, false); }, "2,500"},
      {"unit value with 4 decimals", [](auto& a, auto&) { a.CasasDecimais.setVUnCom(4); return a.FormatarValorUnitario(1.5); }, "1,5000"},
      {"unit value with no decimals", [](auto& a, auto&) { a.CasasDecimais.setVUnCom(0); return a.FormatarValorUnitario(1234.4); }, "1.234"},
      {"tax rate", [](auto& a, auto&) { return a.FormatarAliquota(18); }, "18,00"},
      {"defaults of the receipt",
       [](auto&, auto& c) { return std::to_string(c.LarguraBobina) + " " + std::to_string(c.EspacoFinal) + " " +
                                   std::to_string(c.DescricaoPagamentos.size()); }, "302 38 2"},
  };
  // A new pair of printers for each case keeps a clamp or mask set by one from reaching the next,
  // so the cases can be reordered freely.
  for (const auto& c : cases) {
    FyxoNFeDANFEClass a4;
    FyxoNFeDANFCEClass receipt;
    EXPECT_EQ(c.run(a4, receipt), c.expected) << c.name;
  }
}

TEST(DanfeSettings, PathPDFAndNomeDocumentoSplitFolderAndName) {
  testsupport::TempDir root;
  // The default PDF folder is derived from this variable, so it must stay set while the cases run.
  // It points at the temporary folder, which makes the expected default root + "/pdf/".
  testsupport::ScopedEnv env("CORVANEX_ROOT", root.path().c_str());
  struct Case {
    const char* name;
    std::function<void(FyxoNFeDANFCEClass&)> set;
    std::string path, nome;
  } cases[] = {
      {"empty folder is the install folder's pdf", [](auto&) {}, root.path().string() + "/pdf/", ""},
      {"folder with file name", [](auto& p) { p.setPathPDF("/tmp/saida/recibo.pdf"); }, "/tmp/saida/", "recibo.pdf"},
      {"folder alone gets its delimiter", [](auto& p) { p.setPathPDF("  /tmp/saida  "); }, "/tmp/saida/", ""},
      {"name without extension gets .pdf", [](auto& p) { p.setNomeDocumento("recibo"); }, root.path().string() + "/pdf/", "recibo.pdf"},
      {"name with folder moves the folder", [](auto& p) { p.setNomeDocumento("/tmp/outra/recibo.pdf"); }, "/tmp/outra/", "recibo.pdf"},
      {"empty values change nothing",
       [](auto& p) { p.setPathPDF("/tmp/a/"); p.setNomeDocumento("x"); p.setPathPDF(""); p.setNomeDocumento("  "); }, "/tmp/a/", "x.pdf"},
  };
  // Both getters are checked in every case because either setter can move both parts: a path
  // ending in a file name also sets the name, and a name with a folder also replaces the path.
  // Blanks around a path are trimmed, so "  /tmp/saida  " becomes "/tmp/saida/", and an empty or
  // blank value leaves the earlier one in place.
  for (const auto& c : cases) {
    FyxoNFeDANFCEClass p;
    c.set(p);
    EXPECT_EQ(p.PathPDF(), c.path) << c.name;
    EXPECT_EQ(p.NomeDocumento(), c.nome) << c.name;
  }
}

TEST(DanfeSettings, UsaSeparadorPathPDFFilesByTheComponentsSubFolder) {
  testsupport::TempDir root;
  const std::string base = root.path().string() + "/";
  struct Case {
    const char* name;
    // Receives the component's file settings, the component, its loaded notes and the printer, so
    // a case can alter whichever of them decides the subfolder.
    std::function<void(fiscal::ArquivosConfNFe&, fiscal::FyxoNFe&, std::vector<fiscal::nfe::NFe>&,
                       FyxoNFeDANFCEClass&)>
        arrange;
    std::string expected;
  } cases[] = {
      {"no note loaded keeps the folder", [](auto&, auto&, auto& notas, auto&) { notas.clear(); }, base},
      {"CNPJ, month of issue and the model literal",
       [](auto& a, auto&, auto&, auto&) {
         a.setSepararPorCNPJ(true);
         a.setSepararPorMes(true);
         a.setAdicionarLiteral(true);
         // Takes the month from the note's issue date, giving 202401. The levels then nest as
         // CNPJ, month and model literal.
         a.setEmissaoPathNFe(true);
       },
       base + "12345678000195/202401/NFCe/"},
      {"without EmissaoPathNFe the month is the printer's today",
       [](auto& a, auto&, auto&, auto&) { a.setSepararPorMes(true); }, base + "202612/"},
      {"the model level is the note's model, not the component's",
       [](auto& a, auto&, auto& notas, auto&) {
         // Only the note is changed to model 55 while the component keeps its own model, so the
         // NFe folder can come from nowhere but the note.
         a.setSepararPorModelo(true);
         notas[0].Ide.modelo = 55;
       },
       base + "NFe/"},
      {"a note of no model takes the component's",
       [](auto& a, auto& nfe, auto& notas, auto&) {
         a.setSepararPorModelo(true);
         // With the note's model at 0 the component's model is the fallback, and it is set here so
         // that the fallback gives a known folder.
         nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
         notas[0].Ide.modelo = 0;
       },
       base + "NFe/"},
      {"IndexImpressaoIndividual chooses the note",
       [](auto& a, auto&, auto& notas, auto& p) {
         a.setSepararPorIE(true);
         // The copy differs from the first note in its IE alone, so the folder name tells which
         // note was read. The index counts from zero, so 1 is the second note.
         notas.push_back(notas[0]);
         notas[1].Emit.IE = "999888777666";
         p.IndexImpressaoIndividual = 1;
       },
       base + "999888777666/"},
      {"an index past the notes takes the first",
       [](auto& a, auto&, auto&, auto& p) {
         a.setSepararPorIE(true);
         // Only one note is loaded, so index 5 is out of range and has to fall back to the first
         // note instead of reading past the list.
         p.IndexImpressaoIndividual = 5;
       },
       base + "111222333444/"},
  };
  // December 2026 is far from the notes' January 2024, so 202612 and 202401 cannot be confused
  // when a case checks which date gave the month.
  const platform::FixedClock hoje(platform::DateTime(2026, 12, 12, 9, 0, 0));
  for (const auto& c : cases) {
    // Declared before the printer, which is handed its address, so the component is destroyed
    // after it.
    testsupport::ComponenteNFCe componente;
    componente.notas.notas.push_back(testsupport::notaNFCe());
    FyxoNFeDANFCEClass p;
    p.setRelogio(hoje);
    p.SetFyxoNFE(&componente.nfe);
    p.setPathPDF(root.path().string());
    // Runs after the common setup, so a case can override the defaults or empty the note list.
    c.arrange(componente.nfe.Configuracoes().Arquivos(), componente.nfe, componente.notas.notas, p);
    // The case's settings are already in place here, yet the path is still the plain folder: the
    // component's separation rules count only once the printer's own flag is on.
    EXPECT_EQ(p.PathPDF(), base) << c.name << ": only with UsaSeparadorPathPDF";
    p.UsaSeparadorPathPDF = true;
    EXPECT_EQ(p.PathPDF(), c.expected) << c.name;
    // The test makes no subfolder itself, so the folder has to come from the printer's calls
    // above. Reading PathPDF is therefore not free of side effects when subfolders are in use.
    EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.name;
  }
}

TEST(DanfeSettings, OperationsAClassDoesNotSupplyAreRefusedByNameAndClass) {
  // The calls go through the base report type, so they reach the operations as a caller holding
  // any printer of the family would. The expected text names the operation and the class, the
  // latter with a leading T that the C++ name lacks.
  const std::vector<std::pair<std::function<void(FyxoDFeDANFeReport&)>, std::string>> cases = {
      {[](auto& p) { p.ImprimirDANFE(); }, "ImprimirDANFE não implementado em: TFyxoNFeDANFEClass"},
      {[](auto& p) { p.ImprimirDANFEResumido(); }, "ImprimirDANFEResumido não implementado em: TFyxoNFeDANFEClass"},
      {[](auto& p) { std::ostringstream s; p.ImprimirDANFEPDF(s); }, "ImprimirDANFEPDF não implementado em: TFyxoNFeDANFEClass"},
      {[](auto& p) { p.ImprimirDANFEResumidoPDF(); }, "ImprimirDANFEResumidoPDF não implementado em: TFyxoNFeDANFEClass"},
      {[](auto& p) { p.ImprimirEVENTOPDF(); }, "ImprimirEVENTOPDF não implementado em: TFyxoNFeDANFEClass"},
      {[](auto& p) { p.ImprimirINUTILIZACAO(); }, "ImprimirINUTILIZACAO não implementado em: TFyxoNFeDANFEClass"},
      {[](auto& p) { std::ostringstream s; p.ImprimirINUTILIZACAOPDF(s); }, "ImprimirINUTILIZACAOPDF não implementado em: TFyxoNFeDANFEClass"},
  };
  for (const auto& [call, message] : cases) {
    FyxoNFeDANFEClass p;
    try {
      call(p);
      // Records the failure without leaving the test, so the remaining operations are still tried.
      ADD_FAILURE() << message;
    } catch (const fiscal::EFyxoNFeException& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // A second class shows that the message follows the printer in use: this one is named
  // TFyxoNFeDANFCeFortes.
  FyxoNFeDANFCeFortes receipt;
  try {
    receipt.ImprimirINUTILIZACAOPDF();
    ADD_FAILURE();
  } catch (const fiscal::EFyxoNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "ImprimirINUTILIZACAOPDF não implementado em: TFyxoNFeDANFCeFortes");
  }
}

// This class refuses ImprimirDANFE, which makes it an easy way to have a print fail. The flag must
// be false after the exception too, or it would carry over to the next print from the same
// printer.
TEST(DanfeSettings, CanceladoIsClearedAgainWhenThePrintFails) {
  FyxoNFeDANFEClass p;
  EXPECT_THROW(p.ImprimirDANFECancelado(), fiscal::EFyxoNFeException);
  EXPECT_FALSE(p.Cancelada);
}

// With no component attached the mark is "|"; once one is attached its web service setting is
// used. The setting is made before attaching, so the test says nothing about later changes to it.
TEST(DanfeSettings, CaractereQuebraDeLinhaIsTheComponentsMark) {
  FyxoNFeDANFCEClass p;
  EXPECT_EQ(p.CaractereQuebraDeLinha(), "|");
  testsupport::ComponenteNFCe c;
  c.nfe.Configuracoes().WebServices().setQuebradeLinha(";");
  p.SetFyxoNFE(&c.nfe);
  EXPECT_EQ(p.CaractereQuebraDeLinha(), ";");
}

}  // namespace
