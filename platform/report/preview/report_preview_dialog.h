#pragma once
// The preview window: the pages rendered to images, one at a time, with page navigation, zoom,
// "Imprimir" and "Salvar PDF".

#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/report/preview/preview_port.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace platform::report {

class ReportPreviewDialog : public QDialog {
 public:
  ReportPreviewDialog(const PreparedReport& report, const FontTable& fonts, const printers::Printers& printers,
                      PreviewOptions options, QWidget* parent = nullptr);
  // Over pages read one at a time: only the page shown is drawn.
  ReportPreviewDialog(const PageSource& pages, const FontTable& fonts, const printers::Printers& printers,
                      PreviewOptions options, QWidget* parent = nullptr);

  int pageCount() const { return pages_.pageCount(); }
  int currentPage() const { return current_; }  // from 0
  double zoom() const { return zoom_; }
  const QImage& pageImage() const { return image_; }

  void showPage(int index);
  // The size the dialog opens with inside `available` (a screen's work area): a page's worth
  // (900 × 1000) when there is room, else the room there is, leaving space for the window
  // manager's frame; the page scrolls inside.
  static QSize initialSize(const QRect& available);
  void setZoom(double zoom);
  // Where "Salvar PDF" writes; returns empty when the operator gives up. Defaults to a file dialog.
  void setPdfPathChooser(std::function<std::string()> chooser) { choosePdfPath_ = std::move(chooser); }

  void print();
  void savePdf();

 private:
  void build();
  void render();
  void showError(const std::string& text);

  std::unique_ptr<ReportPages> held_;  // the pages of a report given whole
  const PageSource& pages_;
  const FontTable& fonts_;
  const printers::Printers& printers_;
  PreviewOptions options_;
  std::function<std::string()> choosePdfPath_;
  int current_ = 0;
  double zoom_ = 1.0;
  QImage image_;

  QScrollArea* scroll_ = nullptr;
  QLabel* pageView_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QPushButton* first_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* last_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
};

// Prints pages read one at a time, as Printers::print prints a report held whole; false when the
// operator cancelled the print dialog.
bool printPages(const printers::Printers& printers, const PageSource& pages, const FontTable& fonts,
                const printers::PrintJob& job);

// The port of the windows: the dialog, modal, over `parent`.
class DialogPreviewPort final : public PreviewPort {
 public:
  DialogPreviewPort(const FontTable& fonts, const printers::Printers& printers, QWidget* parent = nullptr)
      : fonts_(fonts), printers_(printers), parent_(parent) {}
  void preview(const PreparedReport& report, const PreviewOptions& options) override;
  void previewPages(const PageSource& pages, const PreviewOptions& options) override;

 private:
  const FontTable& fonts_;
  const printers::Printers& printers_;
  QWidget* parent_;
};

}  // namespace platform::report
