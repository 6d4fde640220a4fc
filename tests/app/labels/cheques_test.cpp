// The cheque dialog and its report: the monthly series, each band's texts and places, bad input,
// and the PDF's page and text positions read back.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/labels/frm_cad_cheque.h"
#include "app/labels/relatorio_cheque.h"
#include "platform/report/font_table.h"
#include "platform/report/pdf_export.h"
#include "platform/report/preview/preview_port.h"
#include "platform/text.h"
#include "tests/app/app_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::report::DrawItem;
using platform::report::PreparedReport;

// Keeps what the preview would have shown.
class PreviewGuardado : public platform::report::PreviewPort {
 public:
  std::vector<PreparedReport> mostrados;
  std::vector<std::string> titulos;
  void preview(const PreparedReport& r, const platform::report::PreviewOptions& o) override {
    mostrados.push_back(r);
    titulos.push_back(o.pdfInfo.title);
  }
};

class Cheques : public AppFixture {
 protected:
  // The fields are written after FormCreate so that nothing it sets can replace them. The dialog
  // gets the fixture's preview by pointer, so it must not outlive the fixture.
  std::unique_ptr<FrmCadCheque> dialogo(const std::string& quantidade, const std::string& data,
                                        const std::string& valor = "1.234,56",
                                        const std::string& nome = "Fulano de Tal") {
    auto c = std::make_unique<FrmCadCheque>(*ctx, ui, fontes, &preview);
    c->FormCreate();
    c->edtNominal = nome;
    c->edtValor = valor;
    c->edtQuantidade = quantidade;
    c->edtLocal = "Curitiba";
    c->edtData = data;
    return c;
  }
  static std::vector<std::string> datas(const FrmCadCheque& c) {
    std::vector<std::string> out;
    for (const Cheque& ch : c.RxMemoryData1) out.push_back(platform::formatDate(ch.VENCIMENTO));
    return out;
  }
  // The text items of one page's band `n` (0 first), by element name.
  static std::multimap<std::string, const DrawItem*> itens(const PreparedReport& r, double topoBanda) {
    // Takes the first page's texts whose top lies within 76.2 mm from topoBanda on; the 0.01
    // absorbs rounding. The pointers lead into r, so they end with it, and a further preview that
    // makes mostrados grow can move it. A wrapped text has several items under one name, hence the
    // multimap.
    std::multimap<std::string, const DrawItem*> out;
    for (const DrawItem& it : r.pages.at(0).items)
      if (it.kind == DrawItem::Kind::Text && it.rect.top() >= topoBanda - 0.01 && it.rect.top() < topoBanda + 76.2)
        out.emplace(it.element, &it);
    return out;
  }

  platform::report::FontTable fontes;
  PreviewGuardado preview;
};

TEST_F(Cheques, TheSeriesRunsByCalendarMonthsAfterTheFirstDateAscending) {
  // The first cheque falls one month after the typed date. Months are counted from that date, not
  // from the cheque before: 31/10 gives 30/11 and then 31/12, where stepping on from 30/11 would
  // give 30/12. A day the month lacks becomes its last one.
  const struct {
    const char* quantidade;
    const char* data;
    std::vector<std::string> datas;
  } casos[] = {
      {"3", "10/03/2026", {"10/04/2026", "10/05/2026", "10/06/2026"}},
      {"1", "31/01/2026", {"28/02/2026"}},
      {"1", "31/01/2024", {"29/02/2024"}},
      {"2", "31/10/2026", {"30/11/2026", "31/12/2026"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.data);
    auto c = dialogo(caso.quantidade, caso.data);
    c->gerarSerie();
    EXPECT_EQ(datas(*c), caso.datas);
  }
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  EXPECT_EQ(preview.mostrados.size(), 4u);
  EXPECT_EQ(preview.titulos[0], "Cheque");
}

TEST_F(Cheques, EachBandHoldsItsChequesTextsWhereTheFormExpectsThem) {
  auto c = dialogo("3", "10/03/2026");
  EXPECT_EQ(c->lblCaptionForm, " Cheque   ");
  c->gerarSerie();
  ASSERT_EQ(preview.mostrados.size(), 1u);
  const PreparedReport& r = preview.mostrados[0];
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_DOUBLE_EQ(r.pages[0].width, 214.3);
  EXPECT_DOUBLE_EQ(r.pages[0].height, 329.9);
  const std::string extenso = "Mil, duzentos e trinta e quatro reais e cinquenta e seis centavos";
  const struct {
    int cheque;
    const char* elemento;
    std::string texto;
    double left, top;  // within the band
  } casos[] = {
      {0, "QRDBText1", "1.234,56", 168.3, 0.5},
      {0, "QRLabelExtenso", extenso, 55.8, 9.5},
      {0, "QRDBText2", "Fulano de Tal", 43.4, 23.0},
      {0, "QRDBText3", "Curitiba", 80.2, 29.6},
      {0, "QRLabelDiaMes", "10      Abril", 136.3, 29.6},
      {0, "QRLabelAno", "2026", 181.5, 29.6},
      {0, "QRDBText4", "1.234,56", 0.8, 29.4},
      {0, "QRDBText5", "10/04/2026", 0.8, 35.5},
      {0, "QRDBText6", "Fulano de Tal", 0.8, 41.5},
      {1, "QRLabelDiaMes", "10      Maio", 136.3, 29.6},
      {2, "QRLabelDiaMes", "10      Junho", 136.3, 29.6},
      {2, "QRDBText5", "10/06/2026", 0.8, 35.5},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.cheque) + " " + caso.elemento);
    // Bands start under the top margin, one 76.2 mm apart; positions count from the left margin.
    const double topo = 3 + 76.2 * caso.cheque;
    // For cheque 2 the band starts at 3 + 152.4 = 155.4 mm, so its QRDBText5 belongs at 190.9.
    const auto achados = itens(r, topo);
    auto it = achados.find(caso.elemento);
    ASSERT_NE(it, achados.end());
    // Compares the whole text, so an element that wrapped onto a second line fails here.
    EXPECT_EQ(it->second->text, caso.texto);
    EXPECT_NEAR(it->second->rect.left(), 5 + caso.left, 1e-9);
    EXPECT_NEAR(it->second->rect.top(), topo + caso.top, 1e-9);
  }
}

TEST_F(Cheques, ALongPayeeWrapsInsideTheStubsBoxAndNeverMovesTheNextCheque) {
  const std::string nome = "Comercial de Materiais de Construção Irmãos Albuquerque e Filhos Limitada";
  // Four cheques still fit one page: the last band ends at 3 + 4 x 76.2 = 307.8 of 329.9 mm.
  auto c = dialogo("4", "05/01/2026", "99,90", nome);
  c->gerarSerie();
  ASSERT_EQ(preview.mostrados.size(), 1u);
  const PreparedReport& r = preview.mostrados[0];
  ASSERT_EQ(r.pages.size(), 1u);
  int bandas = 0;
  for (const DrawItem& it : r.pages[0].items)
    if (it.kind == DrawItem::Kind::Band) {
      // Expects tops at 3, 79.2, 155.4 and 231.6 in the order of the items; a band stretched by
      // the long name would push the next one down.
      EXPECT_NEAR(it.rect.top(), 3 + 76.2 * bandas++, 1e-9);
    }
  EXPECT_EQ(bandas, 4);
  std::string canhoto;
  int linhas = 0;
  // A multimap keeps entries with the same key in the order they were added, so the lines join in
  // the order the page holds them.
  for (const auto& [nomeElemento, it] : itens(r, 3)) {
    if (nomeElemento != "QRDBText6") continue;
    ++linhas;
    canhoto += (canhoto.empty() ? "" : " ") + it->text;
    // The box ends at 3 + 41.5 + 15.1 = 59.6 mm, above the next band at 79.2.
    EXPECT_LE(it->rect.top() + it->rect.height(), 3 + 41.5 + 15.1 + 1e-9);
  }
  EXPECT_GE(linhas, 2);
  // rfind at position 0 asks whether nome starts with canhoto. With the size check below, it means
  // that words beyond the box are left out and the rest stay in order.
  EXPECT_EQ(nome.rfind(canhoto, 0), 0u) << canhoto;
  EXPECT_LT(canhoto.size(), nome.size());
}

TEST_F(Cheques, BadInputIsToldAndBuildsNothingWhileNoChequeStillPreviewsAnEmptyPage) {
  // The dot is a thousands mark: 1.234,56 passes in other tests, 10.5 doesn't. Messages quote the
  // text as typed, and a bad date is laid to the first cheque. 1001 is one over the limit.
  const struct {
    const char* quantidade;
    const char* valor;
    const char* data;
    const char* mensagem;
  } casos[] = {
      {"2,5", "10,00", "10/03/2026", "Quant.: valor inválido: '2,5'"},
      {"abc", "10,00", "10/03/2026", "Quant.: valor inválido: 'abc'"},
      {"", "10,00", "10/03/2026", "Quant.: valor inválido: ''"},
      {"2", "1,2,3", "10/03/2026", "valor: valor inválido: '1,2,3'"},
      {"2", "10.5", "10/03/2026", "valor: valor inválido: '10.5'"},
      {"2", "10,00", "31/02/2026", "Vencimento 1: data inválida: '31/02/2026'"},
      {"2", "10,00", "2026-03-10", "Vencimento 1: data inválida: '2026-03-10'"},
      {"1001", "10,00", "10/03/2026", "A quantidade de cheques deve ser de no máximo 1000."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.mensagem);
    ui.shown.clear();
    auto c = dialogo(caso.quantidade, caso.data, caso.valor);
    // A stale row, to show that a refused run also empties the table.
    c->RxMemoryData1.push_back({});
    c->gerarSerie();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{caso.mensagem});
    EXPECT_TRUE(c->RxMemoryData1.empty());
  }
  // No refused input reached the preview, so the two reports counted below come from 0 and -3.
  EXPECT_TRUE(preview.mostrados.empty());

  for (const char* quantidade : {"0", "-3"}) {
    auto c = dialogo(quantidade, "10/03/2026");
    c->gerarSerie();
    EXPECT_TRUE(c->RxMemoryData1.empty());
  }
  ASSERT_EQ(preview.mostrados.size(), 2u);
  for (const auto& r : preview.mostrados) {
    ASSERT_EQ(r.pages.size(), 1u);
    for (const DrawItem& it : r.pages[0].items) EXPECT_NE(it.kind, DrawItem::Kind::Text);
  }
}

struct Palavra {
  double x, y;
};

// The words of a PDF with their top-left corners in points, as pdftotext finds them.
std::multimap<std::string, Palavra> palavras(const std::string& pdf) {
  const std::string html = testsupport::runCommand("pdftotext -bbox '" + pdf + "' -").output;
  // The re delimiter is needed because the pattern holds a parenthesis followed by a quote, which
  // would end a plain raw string. Only xMin, yMin and the word are captured.
  static const std::regex palavra(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
  std::multimap<std::string, Palavra> out;
  for (std::sregex_iterator i(html.begin(), html.end(), palavra), fim; i != fim; ++i)
    out.emplace((*i)[3], Palavra{std::stod((*i)[1]), std::stod((*i)[2])});
  return out;
}

TEST_F(Cheques, ThePdfKeepsThePageSizeAndTheTextsLandAtTheirMillimetres) {
  testsupport::TempDir pasta;
  auto c = dialogo("2", "10/03/2026");
  c->gerarSerie();
  ASSERT_EQ(preview.mostrados.size(), 1u);
  const auto pdf = (pasta / "cheques.pdf").string();
  // Saves the very report the preview received, so the positions checked are those of the export
  // and not of a second build.
  platform::report::PdfExport(fontes).save(preview.mostrados[0], {"Cheque", "", "", "Vondrel"}, pdf);
  const std::string info = testsupport::runCommand("pdfinfo '" + pdf + "'").output;
  // 214.3 x 329.9 mm, in the whole points Qt keeps.
  EXPECT_NE(info.find("Page size:       607 x 935 pts"), std::string::npos) << info;
  const auto achadas = palavras(pdf);
  // Points per millimetre, about 2.835: the page's 214.3 mm make 607.5 points and its 329.9 mm
  // make 935.2, reported as 607 and 935.
  const double pt = 72 / 25.4;
  // ocorrencia counts in reading order: "Fulano" 0 is the payee at 23.0 mm, above the stub's at
  // 41.5. "Abril" has x -1, meaning unchecked, since it follows the day within one text and its
  // left edge isn't the element's.
  const struct {
    const char* palavra;
    int ocorrencia;
    double xMm, yMm;  // the text's top-left corner on the page
  } casos[] = {
      {"Curitiba", 0, 5 + 80.2, 3 + 29.6},
      {"2026", 0, 5 + 181.5, 3 + 29.6},
      {"Abril", 0, -1, 3 + 29.6},
      {"10/04/2026", 0, 5 + 0.8, 3 + 35.5},
      {"10/05/2026", 0, 5 + 0.8, 3 + 76.2 + 35.5},
      {"Fulano", 0, 5 + 43.4, 3 + 23.0},
      {"Mil,", 0, 5 + 55.8, 3 + 9.5},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.palavra);
    auto [de, ate] = achadas.equal_range(caso.palavra);
    std::vector<Palavra> lista;
    for (auto i = de; i != ate; ++i) lista.push_back(i->second);
    // equal_range gives the words in the order pdftotext wrote them; sorting by y and then x makes
    // the index run from top to bottom.
    std::sort(lista.begin(), lista.end(), [](const Palavra& a, const Palavra& b) {
      return std::tie(a.y, a.x) < std::tie(b.y, b.x);
    });
    ASSERT_GT(lista.size(), static_cast<size_t>(caso.ocorrencia));
    const Palavra& p = lista[caso.ocorrencia];
    if (caso.xMm >= 0) {
      EXPECT_NEAR(p.x, caso.xMm * pt, 1.5);
    }
    // The font's box starts within a point of the text's top edge.
    EXPECT_NEAR(p.y, caso.yMm * pt, 1.5);
  }
}

}  // namespace
