/*
 * Produces the NFC-e receipt and sends it to a printer, a preview, a PDF file or a PDF stream.
 * Each public print method first fixes the note in FpNFe through AtribuirNFe, then ImprimirInterno
 * has prepararInterno lay out the pages and picks the destination. prepararInterno reads FpNFe
 * without a check, so that order must hold. One font table serves the layout, the page
 * preparation, the printer and the PDF export. Printing can also be split in two, with
 * PrepararDANFE making the pages and ImprimirPreparado sending them.
 */
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"

#include "fiscal/printing/danfe/danfce_fortes_layout.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "platform/report/pdf_export.h"
#include "platform/report/preview/preview_port.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"

#include <cmath>
#include <stdexcept>

namespace fiscal::printing {

namespace {

// The alias is added to the table passed in, so others sharing that table see it too; a null
// pointer gets a new table.
std::shared_ptr<platform::report::FontTable> tabelaComFonteDoItem(std::shared_ptr<platform::report::FontTable> t) {
  if (!t) t = std::make_shared<platform::report::FontTable>();
  // The item font of the receipt is a fixed-pitch face.
  t->alias("Lucida Console", "Liberation Mono");
  return t;
}

platform::report::PdfInfo infoPdf(const std::string& titulo) { return {titulo, "Vondrel", "NFC-e", "Vondrel"}; }

}  // namespace

FyxoNFeDANFCeFortes::FyxoNFeDANFCeFortes() : FyxoNFeDANFCeFortes(nullptr) {}

FyxoNFeDANFCeFortes::FyxoNFeDANFCeFortes(std::shared_ptr<platform::report::FontTable> fonts)
    : fonts_(tabelaComFonteDoItem(std::move(fonts))), printers_(platform::printers::Printers::fromEnvironment()) {}

FyxoNFeDANFCeFortes::~FyxoNFeDANFCeFortes() = default;

// Keeps a pointer and not a copy: the note must stay alive until its pages are prepared. A note
// given by the caller wins; with null, the first loaded note is taken, and just that one.
void FyxoNFeDANFCeFortes::AtribuirNFe(const nfe::NFe* nfe) {
  if (nfe) {
    FpNFe = nfe;
    return;
  }
  if (!FyxoNFE()) throw std::runtime_error("Componente FyxoNFe não atribuído");
  // Reading a note the component does not hold would print garbage: refuse instead.
  if (NotasCarregadasCount() <= 0) throw EFyxoNFeException("Nenhuma NF-e carregada para impressão");
  FpNFe = &NotaCarregada(0);
}

// Leaves in titulo the name that also becomes the job title and the PDF file name. Without a
// NomeDocumento it is built from the digits of the note's ID, ending in "-nfe.xml", or
// "-cancelado-nfe.xml" for a cancellation.
platform::report::PreparedReport FyxoNFeDANFCeFortes::prepararInterno(bool cancelado, bool resumido,
                                                                      std::string& titulo) {
  const nfe::NFe& n = *FpNFe;
  titulo = NomeDocumento();
  if (titulo.empty())
    titulo = platform::onlyDigits(n.infNFe.ID) + (cancelado ? "-cancelado" : "") + "-nfe.xml";

  platform::report::BandReport report;
  report.title = titulo;
  // Converts the roll width from report units to whole millimetres: were a millimetre 3.78 units,
  // 302 would give 79.9 and round to 80.
  const double larguraMm = std::round(LarguraBobina / report.units.fromMillimetres(1));
  report.page = FormularioContinuo ? platform::report::PageSetup::continuousPaper(larguraMm)
                                   : platform::report::PageSetup::custom(larguraMm, 400);
  DFeReportFortes::AjustarMargem(report, *this);

  // Turning ImprimeItens off gives a full sale the same layout flag as a summary. The layout stays
  // in scope until the pages are prepared.
  DanfceFortesLayout layout(*this, n, FyxoNFE(), *fonts_, resumido || !ImprimeItens);
  if (cancelado)
    layout.montarCancelamento(report);
  else
    layout.montarVenda(report);
  platform::report::ReportPreparer preparer(*fonts_, Relogio());
  return preparer.prepare(report);
}

platform::report::PreparedReport FyxoNFeDANFCeFortes::Preparar(const nfe::NFe* nfe, bool cancelado, bool resumido) {
  AtribuirNFe(nfe);
  std::string titulo;
  return prepararInterno(cancelado, resumido, titulo);
}

// The pages and title are returned together, so ImprimirPreparado needs neither FpNFe nor the
// note.
FyxoNFeDANFCeFortes::ReciboPreparado FyxoNFeDANFCeFortes::PrepararDANFE(const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ReciboPreparado r;
  r.paginas = prepararInterno(false, false, r.titulo);
  return r;
}

void FyxoNFeDANFCeFortes::ImprimirPreparado(const ReciboPreparado& recibo) {
  ReportJob job;
  DFeReportFortes::AjustarReport(job, *this);
  job.printJob.title = recibo.titulo;
  if (MostraPreview) {
    // A preview without a port is an error; it does not fall back to the printer.
    if (!preview_) throw std::runtime_error("Visualização não disponível");
    platform::report::PreviewOptions opcoes;
    opcoes.pdfInfo = infoPdf(recibo.titulo);
    opcoes.printJob = job.printJob;
    preview_->preview(recibo.paginas, opcoes);
  } else {
    printers_.print(recibo.paginas, *fonts_, job.printJob);
  }
}

void FyxoNFeDANFCeFortes::ImprimirInterno(bool cancelado, bool resumido, TFyxoNFeDANFCeFiltro filtro,
                                          std::ostream* stream) {
  ReciboPreparado recibo;
  recibo.paginas = prepararInterno(cancelado, resumido, recibo.titulo);
  if (filtro == fiNenhum) {
    ImprimirPreparado(recibo);
    return;
  }
  const std::string& titulo = recibo.titulo;
  const platform::report::PreparedReport& preparado = recibo.paginas;
  const platform::report::PdfExport pdf(*fonts_);
  // The pages are already laid out at this point, so fiHTML fails only after that work.
  if (filtro != fiPDF) throw std::runtime_error("Filtro de impressão não suportado");
  PdfFilter filter;
  if (stream) {
    DFeReportFortes::AjustarFiltroStream(filter, *this);
    const QByteArray bytes = pdf.render(preparado, infoPdf(titulo));
    stream->write(bytes.constData(), bytes.size());
    // A failed write only sets the stream's state, so it is tested here and turned into an
    // exception.
    if (!*stream) throw std::runtime_error("PDF stream refused the bytes");
    return;
  }
  const size_t ponto = titulo.rfind('.');
  // Swaps the extension from the last dot on: "123-nfe.xml" becomes "123-nfe.pdf". A title without
  // a dot just gains ".pdf".
  const std::string nome = (ponto == std::string::npos ? titulo : titulo.substr(0, ponto)) + ".pdf";
  DFeReportFortes::AjustarFiltroPDF(filter, *this, PathPDF() + nome);
  pdf.save(preparado, infoPdf(titulo), filter.file);
  // Recorded after the save, so a save that throws leaves the earlier path in place. The stream
  // branch returns before this and does not touch it.
  setArquivoPDF(filter.file.string());
}

void FyxoNFeDANFCeFortes::ImprimirDANFE(const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(false, false, fiNenhum, nullptr);
}

void FyxoNFeDANFCeFortes::ImprimirDANFEResumido(const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(false, true, fiNenhum, nullptr);
}

void FyxoNFeDANFCeFortes::ImprimirDANFEPDF(const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(false, false, fiPDF, nullptr);
}

void FyxoNFeDANFCeFortes::ImprimirDANFEPDF(std::ostream& stream, const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(false, false, fiPDF, &stream);
}

void FyxoNFeDANFCeFortes::ImprimirDANFEResumidoPDF(const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(false, true, fiPDF, nullptr);
}

void FyxoNFeDANFCeFortes::ImprimirDANFEResumidoPDF(std::ostream& stream, const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(false, true, fiPDF, &stream);
}

void FyxoNFeDANFCeFortes::ImprimirDANFECancelado(const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(true, true, fiNenhum, nullptr);
}

// An event is printed as the cancellation receipt. The call is virtual, so overriding
// ImprimirDANFECancelado changes this one as well.
void FyxoNFeDANFCeFortes::ImprimirEVENTO(const nfe::NFe* nfe) { ImprimirDANFECancelado(nfe); }

void FyxoNFeDANFCeFortes::ImprimirEVENTOPDF(const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(true, true, fiPDF, nullptr);
}

void FyxoNFeDANFCeFortes::ImprimirEVENTOPDF(std::ostream& stream, const nfe::NFe* nfe) {
  AtribuirNFe(nfe);
  ImprimirInterno(true, true, fiPDF, &stream);
}

}  // namespace fiscal::printing
