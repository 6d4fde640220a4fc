/*
 * Shows prepared pages one at a time in a modal window and sends them to a printer or a PDF file.
 * Both constructors end in the same widget setup, which finishes with a first drawing. Navigation
 * and zoom then change the current index or factor and redraw through one method, which also
 * refreshes the label and the buttons. Printing and saving ignore that state and go through the
 * whole page source.
 */
#include "platform/report/preview/report_preview_dialog.h"

#include "platform/report/pdf_pages.h"
#include "platform/report/report_painter.h"

#include <algorithm>

#include <QComboBox>
#include <QRect>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace platform::report {

namespace {
constexpr double kScreenDpi = 96.0;
const double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};
}  // namespace

// The reference to the pages binds to the object just made here, so the owning pointer must stay
// declared before that reference in the class; members initialise in declaration order.
ReportPreviewDialog::ReportPreviewDialog(const PreparedReport& report, const FontTable& fonts,
                                         const printers::Printers& printers, PreviewOptions options, QWidget* parent)
    : QDialog(parent), held_(std::make_unique<ReportPages>(report)), pages_(*held_), fonts_(fonts),
      printers_(printers), options_(std::move(options)) {
  build();
}

// Nothing is owned here: the caller's page source must outlive the dialog, as must the fonts and
// printers.
ReportPreviewDialog::ReportPreviewDialog(const PageSource& pages, const FontTable& fonts,
                                         const printers::Printers& printers, PreviewOptions options, QWidget* parent)
    : QDialog(parent), pages_(pages), fonts_(fonts), printers_(printers), options_(std::move(options)) {
  build();
}

QSize ReportPreviewDialog::initialSize(const QRect& available) {
  // A title bar and borders the window manager adds around the dialog, which the work area must
  // hold as well.
  constexpr int kFrameWidth = 16, kFrameHeight = 48;
  // An area of 1920 x 1040 leaves 1904 x 992, so the dialog opens at 900 x 992. The floors of 320
  // and 240 win over a tiny area, even where the result is larger than it.
  const QSize room(std::max(320, available.width() - kFrameWidth), std::max(240, available.height() - kFrameHeight));
  return QSize(900, 1000).boundedTo(room);
}

void ReportPreviewDialog::build() {
  setWindowTitle(QString::fromStdString(options_.caption));
  setModal(true);
  const QScreen* tela = screen();
  resize(initialSize(tela ? tela->availableGeometry() : QRect(0, 0, 900, 1000)));
  if (options_.maximised) setWindowState(windowState() | Qt::WindowMaximized);

  auto* bar = new QHBoxLayout;
  // Adds to the row at once, so the order of the calls is the order on screen.
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    bar->addWidget(b);
    return b;
  };
  first_ = button("btnPrimeira", QStringLiteral("|<"));
  previous_ = button("btnAnterior", QStringLiteral("<"));
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName("lblPagina");
  bar->addWidget(pageLabel_);
  next_ = button("btnProxima", QStringLiteral(">"));
  last_ = button("btnUltima", QStringLiteral(">|"));
  zoomBox_ = new QComboBox(this);
  zoomBox_->setObjectName("cbZoom");
  // The factor travels as item data; the handler reads that, not the percentage text.
  for (double z : kZooms) zoomBox_->addItem(QString::number(static_cast<int>(z * 100)) + "%", z);
  // Index 2 is 1.0, matching the initial zoom. Filling and selecting happen before the signal is
  // connected, since a redraw now would reach a page view that does not exist yet.
  zoomBox_->setCurrentIndex(2);
  bar->addWidget(zoomBox_);
  bar->addStretch();
  QPushButton* printButton = button("btnImprimir", QStringLiteral("Imprimir"));
  QPushButton* saveButton = button("btnSalvarPdf", QStringLiteral("Salvar PDF"));
  QPushButton* closeButton = button("btnFechar", QStringLiteral("Fechar"));

  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  pageView_ = new QLabel;
  pageView_->setObjectName("lblImagem");
  // The scroll area takes ownership of the label, which was made without a parent. It does not
  // resize it, so drawing a page has to set the label's size.
  scroll_->setWidget(pageView_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(scroll_, 1);

  // The handlers pass plain neighbours of the current index and leave the range to the method they
  // call.
  connect(first_, &QPushButton::clicked, this, [this] { showPage(0); });
  connect(previous_, &QPushButton::clicked, this, [this] { showPage(current_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { showPage(current_ + 1); });
  connect(last_, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
  connect(zoomBox_, &QComboBox::currentIndexChanged, this,
          [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
  connect(printButton, &QPushButton::clicked, this, [this] { print(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { savePdf(); });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

  // Set during construction, so a chooser given later replaces it.
  choosePdfPath_ = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar PDF"), QString(), QStringLiteral("PDF (*.pdf)"))
        .toStdString();
  };
  printButton->setEnabled(pageCount() > 0);
  saveButton->setEnabled(pageCount() > 0);
  // Comes last because it uses the label, the buttons and the page view made above.
  render();
}

void ReportPreviewDialog::showPage(int index) {
  // Without pages the upper bound below would be -1, under the lower one, which std::clamp does
  // not allow.
  if (pageCount() == 0) return;
  current_ = std::clamp(index, 0, pageCount() - 1);
  render();
}

void ReportPreviewDialog::setZoom(double zoom) {
  // Keeps the image size within reason; item data that is no number arrives as 0 and becomes 0.1.
  zoom_ = std::clamp(zoom, 0.1, 8.0);
  render();
}

void ReportPreviewDialog::render() {
  const int n = pageCount();
  pageLabel_->setText(n == 0 ? QStringLiteral("Nenhuma página")
                             : QStringLiteral("Página %1 de %2").arg(current_ + 1).arg(n));
  first_->setEnabled(current_ > 0);
  previous_->setEnabled(current_ > 0);
  next_->setEnabled(current_ + 1 < n);
  last_->setEnabled(current_ + 1 < n);
  if (n == 0) {
    image_ = QImage();
    pageView_->clear();
    return;
  }
  const PreparedPage& p = pages_.at(current_);
  const double dpi = kScreenDpi * zoom_;
  const double perInch = p.units.perInch();
  // Page units become inches, then pixels, rounded to nearest: a width of 210 at 25.4 units per
  // inch and 96 dpi is 793.7, so 794 pixels. The minimum of 1 avoids a null image, which cannot be
  // painted on.
  const QSize size(std::max(1, static_cast<int>(p.width / perInch * dpi + 0.5)),
                   std::max(1, static_cast<int>(p.height / perInch * dpi + 0.5)));
  image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read for the pixmap.
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ReportPainter(fonts_).paint(painter, p, QRectF(QPointF(0, 0), QSizeF(size)), dpi);
  }
  pageView_->setPixmap(QPixmap::fromImage(image_));
  pageView_->resize(size);
}

void ReportPreviewDialog::print() {
  // Exceptions stop here because Qt does not support them leaving a slot. A cancelled print
  // returns false, which is dropped, so the operator sees no message.
  try {
    printers::PrintJob job = options_.printJob;
    printPages(printers_, pages_, fonts_, job);
  } catch (const std::exception& e) {
    showError(e.what());
  }
}

void ReportPreviewDialog::savePdf() {
  const std::string path = choosePdfPath_ ? choosePdfPath_() : std::string();
  // An empty path, whether from a cancelled choice or an unset chooser, ends quietly.
  if (path.empty()) return;
  try {
    // The qualifier is needed: inside the class the plain name finds the method itself.
    report::savePdf(fonts_, pages_, options_.pdfInfo, path);
  } catch (const std::exception& e) {
    showError(std::string("Erro ao gerar PDF. ") + e.what());
  }
}

void ReportPreviewDialog::showError(const std::string& text) {
  QMessageBox::critical(this, windowTitle(), QString::fromStdString(text));
}

// An empty source counts as success and never reaches the printer; it also has no first page to
// take the paper size from.
bool printPages(const printers::Printers& printers, const PageSource& pages, const FontTable& fonts,
                const printers::PrintJob& job) {
  if (pages.pageCount() == 0) return true;
  // Paper size in millimetres: 8.5 inches of page width give 215.9.
  const auto sizeOf = [](const PreparedPage& p) {
    const double perInch = p.units.perInch();
    return QSizeF(p.width / perInch * 25.4, p.height / perInch * 25.4);
  };
  const ReportPainter painter(fonts);
  // The job opens with the first page's size, so the loop asks for a new page from the second on.
  // Pages are read inside the callback, one per turn, and the result is whatever the printer call
  // returns.
  return printers.paint(job, sizeOf(pages.at(0)), [&](printers::Canvas& canvas) {
    for (int i = 0; i < pages.pageCount(); ++i) {
      const PreparedPage& p = pages.at(i);
      // A page of another size (a chained report on other paper) changes the paper with it.
      if (i > 0) canvas.newPage(sizeOf(p));
      // Read after the page change and used for both the target rectangle and the painter, so the
      // two agree: 210 units at 25.4 per inch and 300 dpi span about 2480 dots.
      const double dpi = canvas.dotsPerInch();
      const double perInch = p.units.perInch();
      painter.paint(canvas.painter(), p, QRectF(0, 0, p.width / perInch * dpi, p.height / perInch * dpi), dpi);
    }
  });
}

void DialogPreviewPort::preview(const PreparedReport& report, const PreviewOptions& options) {
  // The call blocks until the dialog closes, so the references it holds need to last only that
  // long.
  ReportPreviewDialog dialog(report, fonts_, printers_, options, parent_);
  dialog.exec();
}

// Hands the source straight to the dialog instead of gathering the pages first as the base class
// does, so a long list is not held whole here.
void DialogPreviewPort::previewPages(const PageSource& pages, const PreviewOptions& options) {
  ReportPreviewDialog dialog(pages, fonts_, printers_, options, parent_);
  dialog.exec();
}

}  // namespace platform::report
