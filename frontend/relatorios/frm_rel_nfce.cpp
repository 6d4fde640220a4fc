/*
 * Lays out and prints the NFC-e sales totals as a narrow strip, one group per issue date with a
 * line per row of the query. FrmRelNfce settles the dates, turns the query's rows into
 * VendaNfceTipoPag, picks the strip width and the printer, and hands the rows to a RelNfceLayout
 * built for that one print. The layout's handlers then run while ReportPreparer walks the rows:
 * they share the row index, the kept group date and two running sums, so their results depend on
 * header, detail and footer being prepared in that order.
 */
#include "frontend/relatorios/frm_rel_nfce.h"

#include <QDate>
#include <QSqlRecord>

#include <algorithm>
#include <system_error>

#include "app/dm_db.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "platform/clock.h"
#include "platform/printers/printers.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"

using namespace platform::report;

namespace {

constexpr char kDinheiro[] = "#,##0.00";

// What differs between the two layouts: the strip's width and the sizes of the texts.
struct Medidas {
  // Millimetres; the text sizes below are in points and become millimetres through altura().
  double largura;
  double titulo, grupo, detalhe, rodape, somaCaption, somaValor;
};
constexpr Medidas kEstreita{50, 8, 9, 7, 7, 7, 8};
constexpr Medidas kLarga{69, 10, 11, 10, 10, 10, 10};

// Height in millimetres of a line of text: points to millimetres at 72 to the inch, plus half
// again as spacing. For 12 points, 12 * 25.4 / 72 * 1.5 = 6.35 mm.
double altura(double pontos) { return pontos * 25.4 / 72.0 * 1.5; }

}  // namespace

RelNfceLayout::RelNfceLayout(Largura largura, std::vector<VendaNfceTipoPag> linhas, std::string logo)
    : linhas_(std::move(linhas)), logo_(std::move(logo)) {
  // Runs after linhas_ and logo_ are filled, because the title band's height depends on whether
  // there is a logo. The handlers set here capture `this`, which is why the class cannot be
  // copied.
  montar(largura);
}

void RelNfceLayout::montar(Largura largura) {
  const Medidas m = largura == Largura::Larga ? kLarga : kEstreita;
  BandReport& r = report;
  r.title = "Relatório de Vendas por período";
  r.page = PageSetup::a4Portrait();
  // The page is A4, but the elements stay within `w`, so the print is a 50 or 69 mm strip at the
  // left of it.
  r.page.marginLeftMm = r.page.marginTopMm = r.page.marginBottomMm = 10;
  r.page.marginRightMm = 0;
  r.units = Units::millimetres();
  const double w = m.largura;
  const auto dados = [](double pt) { return FontSpec{"Lato", pt}; };
  const auto rotulo = [](double pt, bool negrito = false) { return FontSpec{"Arial", pt, 0, negrito}; };

  // Puts the row index before the first row and clears the sums, so preparing the same layout
  // again starts afresh.
  r.beforePrint = [this](BandReport&) {
    linha_ = -1;
    totalGrupo_ = total_ = 0;
  };
  // Steps first and tests afterwards: from -1 the first call lands on row 0, and with no rows 0 <
  // 0 ends the report at once. atual() checks no bounds, so it may be used only while this has
  // returned true.
  r.nextRecord = [this] { return ++linha_ < static_cast<int>(linhas_.size()); };

  const double logoAlt = logo_.empty() ? 0 : 15;
  Band& titulo = r.addBand(BandKind::Title, largura == Largura::Larga ? "QRBand5" : "QRBand1", 0);
  double y = 0;
  if (!logo_.empty()) {
    Element logo = Element::picture("QRImage1", 0, 0, w, logoAlt, nullptr);
    logo.file = logo_;
    titulo.add(std::move(logo));
    // Without a logo the texts start at 0; with one they start at 16 mm, below its 15 mm. The
    // narrow title band is then about 28.6 mm high instead of 12.6.
    y = logoAlt + 1;
  }
  titulo.add(Element::label("QRLabel1", 0, y, w, altura(m.titulo), "Relatório de Vendas por período",
                            rotulo(m.titulo, true), Align::Centre));
  y += altura(m.titulo) + 1;
  titulo.add(Element::frame("QRShape1", 0, y, w, altura(12)));
  titulo.add(Element::label("QRLabel2", 0, y, w, altura(12), "-----", rotulo(12), Align::Centre));
  titulo.height = y + altura(12) + 1;

  Group g;
  g.name = "QRGroup1";
  // The key is the date alone, so the payment types of one day share a group. The rows must arrive
  // with equal dates together, since linhas() keeps the query's order.
  g.key = [this] { return platform::toIsoDate(atual().DATA_EMI); };
  g.header = Band("QRGroup1", BandKind::GroupHeader, altura(m.grupo) + 1);
  g.header->add(Element::label("QRLabel3", 0, 0.5, w * 0.3, altura(m.grupo), "Data", rotulo(m.grupo, true)));
  g.header->add(Element::label("QRDBText1", w * 0.3, 0.5, w * 0.7, altura(m.grupo), "", dados(m.grupo)));
  g.header->beforePrint = [this](BandEvent& e) {
    // Kept for the footer. Past the last row linha_ equals the number of rows, where atual() would
    // read beyond the vector, so the footer must not call it.
    dataGrupo_ = atual().DATA_EMI;
    totalGrupo_ = 0;
    e.band.element("QRDBText1").text = platform::formatDate(dataGrupo_);
  };
  // The footer's handler already sees the next group's record: the date and its sum are kept.
  g.footer = Band("QRBand3", BandKind::GroupFooter, altura(m.rodape) + 1);
  g.footer->add(Element::label("QRLabel4", 0, 0.5, w * 0.3, altura(m.rodape), "Total Em  ", rotulo(m.rodape, true)));
  g.footer->add(Element::label("QRLabel5", w * 0.3, 0.5, w * 0.35, altura(m.rodape), "", dados(m.rodape)));
  g.footer->add(
      Element::label("QRExpr1", w * 0.65, 0.5, w * 0.35, altura(m.rodape), "", dados(m.rodape), Align::Right));
  g.footer->beforePrint = [this](BandEvent& e) {
    e.band.element("QRLabel5").text = platform::formatDate(dataGrupo_);
    e.band.element("QRExpr1").text = platform::formatFloat(kDinheiro, totalGrupo_);
  };
  r.groups.push_back(std::move(g));

  Band& detalhe = r.addBand(BandKind::Detail, "QRBand2", altura(m.detalhe) + 0.5);
  detalhe.add(Element::label("QRDBText2", 0, 0.25, w * 0.12, altura(m.detalhe), "", dados(m.detalhe), Align::Right));
  detalhe.add(Element::label("QRDBText3", w * 0.15, 0.25, w * 0.5, altura(m.detalhe), "", dados(m.detalhe)));
  detalhe.add(
      Element::label("QRDBText4", w * 0.65, 0.25, w * 0.35, altura(m.detalhe), "", dados(m.detalhe), Align::Right));
  detalhe.beforePrint = [this](BandEvent& e) {
    const VendaNfceTipoPag& l = atual();
    e.band.element("QRDBText2").text = std::to_string(l.contnota);
    e.band.element("QRDBText3").text = l.tippag;
    e.band.element("QRDBText4").text = platform::formatFloat(kDinheiro, l.valor);
    // Both sums grow as lines are prepared, so this must run once per row. Rows of 10 and 5.50 on
    // one date and 4 on the next give footers of 15.50 and 4 and a final total of 19.50.
    totalGrupo_ += l.valor;
    total_ += l.valor;
  };

  // Caption and value share a line, so it takes the taller of the two: in the narrow layout the 8
  // point value, not the 7 point caption.
  const double hs = altura(std::max(m.somaCaption, m.somaValor));
  Band& soma = r.addBand(BandKind::Summary, "QRBand4", hs + altura(m.somaCaption) + 2);
  soma.add(Element::label("QRLabel6", 0, 1, w * 0.6, hs, "Soma Total: R$ ", rotulo(m.somaCaption, true)));
  soma.add(Element::label("QRExpr2", w * 0.6, 1, w * 0.4, hs, "", dados(m.somaValor), Align::Right));
  soma.add(Element::label("QRLabel7", 0, hs + 1.5, w, altura(m.somaCaption), "-", rotulo(m.somaCaption)));
  soma.beforePrint = [this](BandEvent& e) {
    e.band.element("QRExpr2").text = platform::formatFloat(kDinheiro, total_);
  };
}

FrmRelNfce::FrmRelNfce(DmNFE& dmNFE, const platform::Clock& clock, const platform::printers::Printers& impressoras,
                       const FontTable& fontes)
    : dmNFE_(dmNFE), clock_(clock), impressoras_(impressoras), fontes_(fontes) {}

// The limit itself counts as narrow: 200 gives Estreita, 201 gives Larga.
RelNfceLayout::Largura FrmRelNfce::larguraDe(int largbobina) {
  return largbobina > 200 ? RelNfceLayout::Largura::Larga : RelNfceLayout::Largura::Estreita;
}

std::vector<VendaNfceTipoPag> FrmRelNfce::linhas(const platform::Date& de, const platform::Date& ate) {
  std::vector<VendaNfceTipoPag> r;
  for (const QSqlRecord& q : dmNFE_.qryRelNfce_total_tipopag(de, ate)) {
    // A null or unreadable date becomes a default Date instead of stopping the report.
    const QDate d = q.value("DATA_EMI").toDate();
    r.push_back({q.value("contnota").toLongLong(), q.value("valor").toDouble(),
                 q.value("tippag").toString().toStdString(),
                 d.isValid() ? platform::Date(d.year(), d.month(), d.day()) : platform::Date()});
  }
  return r;
}

std::string FrmRelNfce::impressora() const {
  const std::string& nome = dmNFE_.dmDb().nomeimpressora;
  const auto nomes = impressoras_.names();
  // The name must match exactly, letter case included.
  return std::find(nomes.begin(), nomes.end(), nome) != nomes.end() ? nome : std::string();
}

void FrmRelNfce::escolherPeriodo(int item) {
  RadioGroup1 = item;
  const platform::Date hoje = clock_.today();
  if (item == 0) {
    edtIni = edtFim = hoje;
  } else if (item == 1) {
    edtIni = platform::Date(hoje.year, hoje.month, 1);
    // The month runs to its last day, even when that is still to come: in April, 1 to 30.
    edtFim = platform::Date(hoje.year, hoje.month, platform::daysInMonth(hoje.year, hoje.month));
  } else {
    // The dates stay as they were, for the operator to fill in.
    return;
  }
  imprimirRelatorio();
}

void FrmRelNfce::imprimirRelatorio() {
  // The logo of the receipts: only with "Imprimir Logomarca" and the file there (a fresh
  // installation has none, and the report prints without it).
  RelNfceLayout layout(larguraDe(dmNFE_.dmDb().largbobina), linhas(edtIni, edtFim), dmNFE_.dmDb().logoDosRecibos());
  // The handlers read the rows through `layout`, so it has to live until prepare() returns.
  const auto pronto = ReportPreparer(fontes_, clock_).prepare(layout.report);
  platform::printers::PrintJob job;
  job.printer = impressora();
  job.title = layout.report.title;
  impressoras_.print(pronto, fontes_, job);
}
