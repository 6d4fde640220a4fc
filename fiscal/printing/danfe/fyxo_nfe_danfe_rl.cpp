/*
 * Prints, previews or exports to PDF the A4 DANFE of one given note or of the notes loaded in the
 * component. NotasParaImprimir settles the list and Preparar lays out each note, chaining the
 * reports into one set of pages. Printing sends the whole list as a single job, while PDF export
 * goes through SalvarPDF one note at a time. The type of DANFE picks the layout and also decides
 * whether the EAN setting may be on.
 */
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/printing/danfe/danfe_paisagem_layout.h"
#include "fiscal/printing/danfe/danfe_retrato_layout.h"
#include "fiscal/printing/danfe/danfe_simplificado_layout.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "platform/report/pdf_export.h"
#include "platform/report/preview/preview_port.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"

#include <sstream>
#include <stdexcept>

namespace fiscal::printing {

std::string nomeDaFonte(TNomeFonte nome) {
  switch (nome) {
    case nfCourierNew: return "Courier New";
    case nfArial: return "Arial";
    // Times New Roman leaves the switch to share the final return with any value outside the enum.
    case nfTimesNewRoman: break;
  }
  return "Times New Roman";
}

// Builds the PDF title and keywords; the same number text goes into both, formatted or plain
// according to the flag.
InformacaoPDF AdicionaInformacaoPDF(const nfe::NFe& nfe, bool formatarNumeroDocumento) {
  const std::string n = std::to_string(nfe.Ide.nNF);
  const std::string numero = formatarNumeroDocumento ? FormatarNumeroDocumentoFiscal(n) : n;
  InformacaoPDF info;
  info.titulo = "DANFE - Nota fiscal nº " + numero;
  info.palavrasChave = "Número:" + numero + "; Data de emissão: " +
                       platform::formatDateTime("dd/mm/yyyy", nfe.Ide.dEmi) +
                       "; Destinatário: " + nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF +
                       "; Valor total: " + textoMonetario(nfe.Total.ICMSTot.vNF);
  return info;
}

namespace {

platform::report::PdfInfo infoPdf(const InformacaoPDF& i) { return {i.titulo, "Vondrel", i.palavrasChave, "Vondrel"}; }

}  // namespace

FyxoNFeDANFeRL::FyxoNFeDANFeRL() : FyxoNFeDANFeRL(nullptr) {}

FyxoNFeDANFeRL::FyxoNFeDANFeRL(std::shared_ptr<platform::report::FontTable> fonts)
    : fonts_(fonts ? std::move(fonts) : std::make_shared<platform::report::FontTable>()),
      printers_(platform::printers::Printers::fromEnvironment()) {}

FyxoNFeDANFeRL::~FyxoNFeDANFeRL() = default;

// A given note is returned alone and needs no component. Otherwise the list points into the
// component's own notes, so these must stay loaded while it is in use; with none loaded the list
// is empty and no exception is raised.
std::vector<const nfe::NFe*> FyxoNFeDANFeRL::NotasParaImprimir(const nfe::NFe* nfe) const {
  if (nfe) return {nfe};
  if (!FyxoNFE()) throw EFyxoNFeException("Componente FyxoNFe não atribuído");
  std::vector<const nfe::NFe*> notas;
  for (int i = 0; i < NotasCarregadasCount(); ++i) notas.push_back(&NotaCarregada(i));
  return notas;
}

platform::report::PreparedReport FyxoNFeDANFeRL::Preparar(const std::vector<const nfe::NFe*>& notas, bool pdf) const {
  // The layouts keep the cursors their bands' handlers read: they live until the pages are made.
  std::vector<platform::report::BandReport> reports(notas.size());
  // The three layout classes need no common base: shared_ptr<void> still destroys each one as the
  // type it was created with.
  std::vector<std::shared_ptr<void>> layouts;
  // Holds addresses of elements of reports, which is sized up front and must not grow after this
  // point.
  std::vector<platform::report::BandReport*> cadeia;
  const auto montar = [&](auto layout, platform::report::BandReport& report) {
    layout->montar(report);
    layouts.push_back(std::move(layout));
  };
  for (size_t i = 0; i < notas.size(); ++i) {
    switch (LayoutEscolhido()) {
      case LayoutDANFe::Paisagem:
        montar(std::make_shared<DanfePaisagemLayout>(*this, *notas[i], FyxoNFE(), *fonts_, pdf), reports[i]);
        break;
      case LayoutDANFe::Simplificado:
        montar(std::make_shared<DanfeSimplificadoLayout>(*this, *notas[i], *fonts_), reports[i]);
        break;
      default:
        montar(std::make_shared<DanfeRetratoLayout>(*this, *notas[i], FyxoNFE(), *fonts_, pdf), reports[i]);
        break;
    }
    cadeia.push_back(&reports[i]);
  }
  platform::report::ReportPreparer preparer(*fonts_, Relogio());
  return preparer.prepare(cadeia);
}

void FyxoNFeDANFeRL::ImprimirDANFE(const nfe::NFe* nfe) {
  const auto notas = NotasParaImprimir(nfe);
  // With no note loaded, printing ends quietly, before the job or the pages are prepared.
  if (notas.empty()) return;
  ReportJob job;
  DFeReportFortes::AjustarReport(job, *this);
  const platform::report::PreparedReport preparado = Preparar(notas);
  job.printJob.title = preparado.title;
  if (MostraPreview) {
    if (!preview_) throw std::runtime_error("Visualização não disponível");
    platform::report::PreviewOptions opcoes;
    opcoes.caption = "DANFe";
    // A preview of several notes has a single set of PDF data, taken from the last note.
    opcoes.pdfInfo = infoPdf(AdicionaInformacaoPDF(*notas.back(), FormatarNumeroDocumento));
    opcoes.printJob = job.printJob;
    preview_->preview(preparado, opcoes);
    return;
  }
  printers_.print(preparado, *fonts_, job.printJob);
}

// Lays out one note with the pdf flag on. A stream receives the bytes directly; without one, the
// file name comes from the digits of the note's ID followed by "-nfe.pdf".
void FyxoNFeDANFeRL::SalvarPDF(const nfe::NFe& nfe, std::ostream* stream) {
  const platform::report::PreparedReport preparado = Preparar({&nfe}, true);
  const platform::report::PdfExport pdf(*fonts_);
  const auto info = infoPdf(AdicionaInformacaoPDF(nfe, FormatarNumeroDocumento));
  PdfFilter filter;
  if (stream) {
    DFeReportFortes::AjustarFiltroStream(filter, *this);
    const QByteArray bytes = pdf.render(preparado, info);
    stream->write(bytes.constData(), bytes.size());
    if (!*stream) throw std::runtime_error("PDF stream refused the bytes");
    return;
  }
  DFeReportFortes::AjustarFiltroPDF(filter, *this, ArquivoPDFPadrao(platform::onlyDigits(nfe.infNFe.ID) + "-nfe.pdf"));
  pdf.save(preparado, info, filter.file);
  // Adds to the paths already recorded, one per line, so a run over several notes ends with the
  // full list.
  setArquivoPDF(ArquivoPDF().empty() ? filter.file.string() : ArquivoPDF() + "\r\n" + filter.file.string());
}

void FyxoNFeDANFeRL::ImprimirDANFEPDF(const nfe::NFe* nfe) {
  // Cleared first, because SalvarPDF appends and would otherwise keep the paths of an earlier run.
  setArquivoPDF("");
  if (nfe) {
    SalvarPDF(*nfe, nullptr);
    return;
  }
  const auto notas = NotasParaImprimir(nullptr);
  // The destructor puts the index back to 0 even when a save throws halfway through the list.
  struct VoltaAoZero {
    int& indice;
    ~VoltaAoZero() { indice = 0; }
  } volta{IndexImpressaoIndividual};
  for (size_t i = 0; i < notas.size(); ++i) {
    // Set before the save, so code that reads the index during it sees the position of the current
    // note.
    IndexImpressaoIndividual = static_cast<int>(i);
    SalvarPDF(*notas[i], nullptr);
  }
}

void FyxoNFeDANFeRL::ImprimirDANFEPDF(std::ostream& stream, const nfe::NFe* nfe) {
  for (const nfe::NFe* nota : NotasParaImprimir(nfe)) {
    DFeReportFortes::EsvaziarStream(stream);
    SalvarPDF(*nota, &stream);
  }
}

void FyxoNFeDANFeRL::SetTipoDANFE(TpcnTipoImpressao value) {
  // The base setter goes first because the test below reads the type back. Once portrait has
  // switched the EAN off, changing to another type does not bring it back.
  FyxoNFeDANFEClass::SetTipoDANFE(value);
  if (TipoDANFE() == tiRetrato) exibeEAN_ = false;
}

// Under portrait a true is discarded, so choose the type before asking for the EAN.
void FyxoNFeDANFeRL::SetExibeEAN(bool value) { exibeEAN_ = TipoDANFE() == tiRetrato ? false : value; }

LayoutDANFe FyxoNFeDANFeRL::LayoutEscolhido() const {
  switch (TipoDANFE()) {
    case tiPaisagem: return LayoutDANFe::Paisagem;
    case tiSimplificado: return LayoutDANFe::Simplificado;
    // Any type other than landscape and simplified is laid out as portrait.
    default: return LayoutDANFe::Retrato;
  }
}

}  // namespace fiscal::printing
