/*
 * Prepares a list of notes with their total from rows that are pulled one at a time. A Fonte opens
 * the rows and gives a Leitor, which yields the next row until there are none; montar() ties both
 * to the report's handlers, so each preparation opens the source again and the sum restarts.
 * Previewing and PDF export both prepare into a PageStore first and then hand that store on. The
 * reader is released at the end of a preparation, whether it succeeded or failed.
 */
#include "frontend/relatorios/frm_rel_nfe.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>
#include <stdexcept>

#include "platform/db/db_session.h"
#include "platform/report/page_store.h"
#include "platform/report/pdf_pages.h"
#include "platform/report/preview/preview_port.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"

using namespace platform::report;

namespace {

constexpr char kDinheiro[] = "#,##0.00";

// A null column gives an empty text.
std::string texto(const QSqlQuery& q, int coluna) {
  const QVariant v = q.value(coluna);
  return v.isNull() ? std::string() : v.toString().toStdString();
}

}  // namespace

// The session is held by reference and must outlive the report, while the SQL and its values are
// kept in the Fonte so that the query can run again for each preparation.
FrmRelNfe::Fonte FrmRelNfe::consulta(platform::db::DbSession& sessao, std::string sql, std::vector<QVariant> valores) {
  return [&sessao, sql = std::move(sql), valores = std::move(valores)]() -> Leitor {
    // Forward only: the rows are read once, in order, and none is kept behind the one read.
    auto q = std::make_shared<QSqlQuery>(sessao.database());
    q->setForwardOnly(true);
    bool feita = q->prepare(QString::fromStdString(sql));
    // Binding is skipped after a failed prepare, so the error raised below is still the one from
    // prepare.
    for (size_t i = 0; feita && i < valores.size(); ++i) q->bindValue(static_cast<int>(i), valores[i]);
    if (!feita || !q->exec())
      throw std::runtime_error("Erro ao ler as notas do relatório: " + q->lastError().text().toStdString());
    const QSqlRecord r = q->record();
    int col[5];
    const char* const nomes[5] = {"DATA_EMI", "NUMERO", "CHAVENFE", "VALOR_NF", "NATOP"};
    for (int i = 0; i < 5; ++i) {
      // Columns are found by name, once per opening, so their order in the select is free and
      // extra ones do no harm. A missing one stops the report before the first row is read.
      col[i] = r.indexOf(nomes[i]);
      if (col[i] < 0) throw std::runtime_error(std::string("A consulta do relatório não traz a coluna ") + nomes[i]);
    }
    // The reader shares ownership of the query, which stays open until the last copy of the reader
    // is gone.
    return [q, col0 = col[0], col1 = col[1], col2 = col[2], col3 = col[3], col4 = col[4]]() -> std::optional<Linha> {
      if (!q->next()) {
        // The end of the rows and a read that failed look alike; only the error says which.
        if (q->lastError().isValid())
          throw std::runtime_error("Erro ao ler as notas do relatório: " + q->lastError().text().toStdString());
        return std::nullopt;
      }
      // A null date becomes a default Date and a null value counts as 0, so such a note still gets
      // its line.
      const QDate d = q->value(col0).toDate();
      return Linha{d.isValid() ? platform::Date(d.year(), d.month(), d.day()) : platform::Date(), texto(*q, col1),
                   texto(*q, col2), q->value(col3).toDouble(), texto(*q, col4)};
    };
  };
}

FrmRelNfe::Fonte FrmRelNfe::daLista(std::vector<Linha> linhas) {
  // The readers share one unchanging list and each keeps its own position, so a second preparation
  // starts at the first row again. With two rows, the third call finds i = 2 and returns nothing.
  auto todas = std::make_shared<const std::vector<Linha>>(std::move(linhas));
  return [todas]() -> Leitor {
    return [todas, i = size_t{0}]() mutable -> std::optional<Linha> {
      if (i >= todas->size()) return std::nullopt;
      return (*todas)[i++];
    };
  };
}

// The bands are built once, here. Their handlers capture `this`, so the object must not be copied
// or moved while they exist.
FrmRelNfe::FrmRelNfe(Fonte linhas) : fonte_(std::move(linhas)) { montar(); }

void FrmRelNfe::montar() {
  BandReport& r = qrRelNfe;
  r.title = "Relatório de NF-e";
  r.page = PageSetup::a4Portrait();
  r.page.setMargins(10);
  r.units = Units::pixels();
  // Asked after the page, margins and units are set, so keep that order. The last column takes
  // whatever remains to the right of 534.
  const double largura = r.bandWidth();
  const FontSpec titulo{"Arial", 14, 0, true};
  const FontSpec normal{"Arial", 9};
  const FontSpec negrito{"Arial", 9, 0, true};

  r.beforePrint = [this](BandReport&) {
    // The source is opened here, so a query that cannot run raises its error from within the
    // preparation.
    leitor_ = fonte_();
    atual_.reset();
    totalPeriodo_ = 0;
    linhasImpressas_ = 0;
  };
  r.nextRecord = [this] {
    atual_ = leitor_();
    return atual_.has_value();
  };

  Band& b1 = r.addBand(BandKind::Title, "QRBand1", 86);
  b1.add(Element::label("QRLabel1", 0, 4, largura, 24, "", titulo, Align::Centre));
  b1.add(Element::label("QRLabel2", 0, 30, largura, 18, "", {"Arial", 11}, Align::Centre));
  b1.add(Element::line("QRShape1", 0, 54, largura, 54));
  b1.add(Element::label("QRLabel3", 0, 62, 70, 16, "Data ", negrito));
  b1.add(Element::label("QRLabel4", 74, 62, 66, 16, "Num. Nota", negrito));
  b1.add(Element::label("QRLabel5", 144, 62, 86, 16, "Valor", negrito, Align::Right));
  b1.add(Element::label("QRLabel6", 240, 62, 290, 16, "Chave NF-e", negrito));
  b1.add(Element::label("QRLabel7", 534, 62, largura - 534, 16, "Natureza da Operação ", negrito));
  // The texts are read when the title is prepared, so callers may set them after construction but
  // before preparing.
  b1.beforePrint = [this](BandEvent& e) {
    e.band.element("QRLabel1").text = lbltextRelatorio;
    e.band.element("QRLabel2").text = lblPeriodo;
    totalPeriodo_ = 0;
  };

  Band& b2 = r.addBand(BandKind::Detail, "QRBand2", 18);
  b2.add(Element::label("QRDBText1", 0, 1, 70, 16, "", normal));
  b2.add(Element::label("QRDBText2", 74, 1, 66, 16, "", normal));
  b2.add(Element::label("QRDBText4", 144, 1, 86, 16, "", normal, Align::Right));
  b2.add(Element::label("QRDBText3", 240, 1, 290, 16, "", normal));
  b2.add(Element::label("QRDBText5", 534, 1, largura - 534, 16, "", normal));
  b2.beforePrint = [this](BandEvent& e) {
    // Holds a row because nextRecord returned true just before; after the last row atual_ is empty
    // and must not be read.
    const Linha& l = *atual_;
    e.band.element("QRDBText1").text = l.DATA_EMI.isNull() ? std::string() : platform::formatDate(l.DATA_EMI);
    e.band.element("QRDBText2").text = l.NUMERO;
    e.band.element("QRDBText3").text = l.CHAVENFE;
    e.band.element("QRDBText4").text = platform::formatFloat(kDinheiro, l.VALOR_NF);
    e.band.element("QRDBText5").text = l.NATOP;
    // The total covers the lines prepared, so this must run once per row.
    totalPeriodo_ += l.VALOR_NF;
    ++linhasImpressas_;
  };

  Band& b3 = r.addBand(BandKind::Summary, "QRBand3", 26);
  b3.add(Element::line("QRShape2", 0, 2, largura, 2));
  b3.add(Element::label("QRLabel8", 74, 6, 66, 16, "Total : ", negrito));
  // Same left edge and width as the value column, so the total lines up under the values.
  b3.add(Element::label("lblTotal", 144, 6, 86, 16, "", negrito, Align::Right));
  b3.beforePrint = [this](BandEvent& e) {
    e.band.element("lblTotal").text = platform::formatFloat(kDinheiro, totalPeriodo_);
  };
}

PreparedReport FrmRelNfe::preparar(const FontTable& fontes, const platform::Clock& relogio) {
  ReportPreparer preparador(fontes, relogio);
  PreparedReport pronto;
  try {
    pronto = preparador.prepare(qrRelNfe);
  } catch (...) {
    // Releases the query on failure too; otherwise it would stay open on the session for as long
    // as this object lives. paginasRetidas_ keeps the figure of the preparation before.
    leitor_ = nullptr;
    throw;
  }
  leitor_ = nullptr;  // the query's rows go with it
  paginasRetidas_ = preparador.mostPagesHeld();
  return pronto;
}

// Works as the other overload does, but the pages go to `destino`; after a failure, it may already
// hold some of them.
void FrmRelNfe::preparar(PageSink& destino, const FontTable& fontes, const platform::Clock& relogio) {
  ReportPreparer preparador(fontes, relogio);
  try {
    preparador.prepare(qrRelNfe, destino);
  } catch (...) {
    leitor_ = nullptr;
    throw;
  }
  leitor_ = nullptr;
  paginasRetidas_ = preparador.mostPagesHeld();
}

void FrmRelNfe::visualizar(PreviewPort& preview, const FontTable& fontes, const platform::Clock& relogio,
                           const std::string& impressora) {
  PageStore paginas(lbltextRelatorio);
  preparar(paginas, fontes, relogio);
  PreviewOptions opcoes;
  opcoes.caption = lbltextRelatorio;
  opcoes.pdfInfo.title = lbltextRelatorio;
  opcoes.printJob.printer = impressora;
  opcoes.printJob.title = lbltextRelatorio;
  opcoes.maximised = true;  // the preview's zoom starts at 100 %
  // The store is local to this call, so the preview must be done with its pages before it returns.
  preview.previewPages(paginas, opcoes);
}

void FrmRelNfe::exportarPdf(const std::filesystem::path& arquivo, const FontTable& fontes,
                            const platform::Clock& relogio) {
  PageStore paginas(lbltextRelatorio);
  // All the pages are prepared before savePdf() is called, so a failing query raises before any
  // PDF writing starts.
  preparar(paginas, fontes, relogio);
  PdfInfo info;
  info.title = lbltextRelatorio;
  savePdf(fontes, paginas, info, arquivo);
}
