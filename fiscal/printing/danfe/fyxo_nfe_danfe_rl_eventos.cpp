// The A4 printer's event and number-voiding reports: which event goes with which note, the file
// names and the PDF information.

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/printing/danfe/danfe_evento_layout.h"
#include "fiscal/printing/danfe/danfe_inutilizacao_layout.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "platform/report/pdf_export.h"
#include "platform/report/preview/preview_port.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"

#include <sstream>
#include <stdexcept>

namespace fiscal::printing {

namespace {

// nNF 1234 gives "1234" plain and "000.001.234" when formatar is true.
std::string numeroNota(const nfe::NFe& nfe, bool formatar) {
  const std::string n = std::to_string(nfe.Ide.nNF);
  return formatar ? FormatarNumeroDocumentoFiscal(n) : n;
}

// Local to the voiding's PDF: the event's keywords come from AdicionaInformacaoPDF, so a change of
// wording here does not reach them.
std::string palavrasChave(const nfe::NFe& nfe, const std::string& numero) {
  return "Número:" + numero + "; Data de emissão: " + platform::formatDateTime("dd/mm/yyyy", nfe.Ide.dEmi) +
         "; Destinatário: " + nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF;
}

platform::report::PdfInfo infoPdf(const InformacaoPDF& i) { return {i.titulo, "Vondrel", i.palavrasChave, "Vondrel"}; }

void esvaziar(std::ostream& stream) { DFeReportFortes::EsvaziarStream(stream); }

// Only what was read as an event or a voiding gets a report: a file that was none (another
// document, an event inside some envelope) leaves no identification behind.
void exigirIdentificacao(const EventoImpressao& evento) {
  // Both values are trimmed first, so blanks alone count as missing. An event that has an id but
  // no chNFe is refused too.
  if (platform::trim(evento.id).empty() || platform::trim(evento.chNFe).empty())
    throw EFyxoNFeException("Evento sem identificação");
}
void exigirIdentificacao(const InutilizacaoImpressao& inutilizacao) {
  if (platform::trim(inutilizacao.ID).empty()) throw EFyxoNFeException("Inutilização sem identificação");
}

}  // namespace

InformacaoPDF InformacaoPDFEvento(const nfe::NFe& nfe, bool formatarNumeroDocumento) {
  // Takes the DANFE's information whole and replaces just the title, so a change to the DANFE's
  // keywords reaches the events as well.
  InformacaoPDF info = AdicionaInformacaoPDF(nfe, formatarNumeroDocumento);
  info.titulo = "Evento - Nota fiscal nº " + numeroNota(nfe, formatarNumeroDocumento);
  return info;
}

InformacaoPDF InformacaoPDFInutilizacao(const nfe::NFe& nfe) {
  const std::string numero = numeroNota(nfe, true);
  return {"Inutilização - Nota fiscal nº " + numero, palavrasChave(nfe, numero)};
}

// Throws when no component is linked, so callers get either a list, which may be empty, or an
// exception.
std::vector<EventoImpressao> FyxoNFeDANFeRL::Eventos() const {
  if (!FyxoNFE()) throw EFyxoNFeException("Componente FyxoNFe não atribuído");
  const FonteEventosImpressao padrao;
  // Both branches are const lvalues of the same type, so the chosen source is used in place:
  // nothing is copied, and a derived source set through setFonteEventos keeps its own overrides.
  return (fonteEventos_ ? *fonteEventos_ : padrao).Eventos(*FyxoNFE());
}

InutilizacaoImpressao FyxoNFeDANFeRL::Inutilizacao() const {
  if (!FyxoNFE()) throw EFyxoNFeException("Componente FyxoNFe não atribuído");
  const FonteEventosImpressao padrao;
  auto inutilizacao = (fonteEventos_ ? *fonteEventos_ : padrao).Inutilizacao(*FyxoNFE());
  // Unlike events, where an empty list simply prints nothing, a missing voiding is an error: the
  // printing methods need exactly one.
  if (!inutilizacao) throw EFyxoNFeException("Nenhuma inutilização carregada para imprimir");
  return *inutilizacao;
}

const nfe::NFe* FyxoNFeDANFeRL::NotaDoEvento(const EventoImpressao& evento) const {
  // Both sides are reduced to digits before comparing, so a letter prefix on the note's ID does
  // not stop it from matching the bare key of the event. The pointer returned refers to the
  // component's own note, which must stay loaded while the report is built.
  const std::string chave = platform::onlyDigits(evento.chNFe);
  for (int i = 0; i < NotasCarregadasCount(); ++i)
    if (platform::onlyDigits(NotaCarregada(i).infNFe.ID) == chave) return &NotaCarregada(i);
  return nullptr;
}

// Checks the identification before any layout work, then lets the layout fill one band report and
// the preparer turn it into pages. Each call builds its own report, so events never share pages.
// nfe may be null, for an event whose note is not loaded.
platform::report::PreparedReport FyxoNFeDANFeRL::PrepararEvento(const EventoImpressao& evento,
                                                                const nfe::NFe* nfe) const {
  exigirIdentificacao(evento);
  platform::report::BandReport report;
  DanfeEventoLayout(*this, evento, nfe, *fonts_).montar(report);
  platform::report::ReportPreparer preparer(*fonts_, Relogio());
  return preparer.prepare({&report});
}

platform::report::PreparedReport FyxoNFeDANFeRL::PrepararInutilizacao(const InutilizacaoImpressao& inutilizacao,
                                                                      const nfe::NFe* nfe) const {
  platform::report::BandReport report;
  exigirIdentificacao(inutilizacao);
  DanfeInutilizacaoLayout(*this, inutilizacao, nfe, *fonts_).montar(report);
  platform::report::ReportPreparer preparer(*fonts_, Relogio());
  return preparer.prepare({&report});
}

// Common end of event and voiding printing. The job settings are worked out once and serve both
// routes: the preview receives them in its options, the printer directly. With MostraPreview on,
// nothing is sent to the printer from here.
void FyxoNFeDANFeRL::ImprimirRelatorio(const platform::report::PreparedReport& preparado, const InformacaoPDF& info) {
  ReportJob job;
  DFeReportFortes::AjustarReport(job, *this);
  // Set after AjustarReport, so the prepared report's title is the one the job carries.
  job.printJob.title = preparado.title;
  if (MostraPreview) {
    if (!preview_) throw std::runtime_error("Visualização não disponível");
    platform::report::PreviewOptions opcoes;
    opcoes.caption = "DANFe";
    opcoes.pdfInfo = infoPdf(info);
    opcoes.printJob = job.printJob;
    preview_->preview(preparado, opcoes);
    return;
  }
  printers_.print(preparado, *fonts_, job.printJob);
}

// Writes to the stream when one is given, otherwise to a file. Only the file route touches
// ArquivoPDF, adding its name to those already there, so callers that begin a new batch must clear
// the property first.
void FyxoNFeDANFeRL::GravarPDF(const platform::report::PreparedReport& preparado, const InformacaoPDF& info,
                               const std::string& nomePadrao, std::ostream* stream) {
  const platform::report::PdfExport pdf(*fonts_);
  PdfFilter filter;
  if (stream) {
    DFeReportFortes::AjustarFiltroStream(filter, *this);
    // The whole PDF is rendered in memory before the first byte is written, so a rendering failure
    // adds nothing to the stream.
    const QByteArray bytes = pdf.render(preparado, infoPdf(info));
    stream->write(bytes.constData(), bytes.size());
    if (!*stream) throw std::runtime_error("PDF stream refused the bytes");
    return;
  }
  DFeReportFortes::AjustarFiltroPDF(filter, *this, ArquivoPDFPadrao(nomePadrao));
  pdf.save(preparado, infoPdf(info), filter.file);
  // Runs after save, so a file whose saving threw is not listed. Two events leave "first.pdf", CR
  // LF, "second.pdf", with no separator at either end.
  setArquivoPDF(ArquivoPDF().empty() ? filter.file.string() : ArquivoPDF() + "\r\n" + filter.file.string());
}

void FyxoNFeDANFeRL::SalvarPDFEvento(const EventoImpressao& evento, const nfe::NFe* nfe, std::ostream* stream) {
  const auto preparado = PrepararEvento(evento, nfe);
  // Without a note there is no number, recipient or date to quote, so the PDF takes the report's
  // own title and no keywords.
  const InformacaoPDF info = nfe ? InformacaoPDFEvento(*nfe, FormatarNumeroDocumento) : InformacaoPDF{preparado.title, ""};
  GravarPDF(preparado, info, platform::onlyDigits(evento.id) + "-procEventoNFe.pdf", stream);
}

void FyxoNFeDANFeRL::SalvarPDFInutilizacao(const InutilizacaoImpressao& inutilizacao, const nfe::NFe* nfe,
                                           std::ostream* stream) {
  const auto preparado = PrepararInutilizacao(inutilizacao, nfe);
  const InformacaoPDF info = nfe ? InformacaoPDFInutilizacao(*nfe) : InformacaoPDF{preparado.title, ""};
  GravarPDF(preparado, info, platform::onlyDigits(inutilizacao.ID) + "-procInutNFe.pdf", stream);
}

void FyxoNFeDANFeRL::ImprimirEVENTO(const nfe::NFe* nfe) {
  // Matching by key applies only when no note was passed and some are loaded. A note passed in
  // goes with every event of the batch, whatever its key.
  const bool porChave = !nfe && NotasCarregadasCount() > 0;
  for (const EventoImpressao& evento : Eventos()) {
    const nfe::NFe* nota = porChave ? NotaDoEvento(evento) : nfe;
    ImprimirRelatorio(PrepararEvento(evento, nota),
                      nota ? InformacaoPDFEvento(*nota, FormatarNumeroDocumento) : InformacaoPDF{"Evento", ""});
  }
}

void FyxoNFeDANFeRL::ImprimirEVENTOPDF(const nfe::NFe* nfe) {
  // GravarPDF appends to this property, so without the reset the names of an earlier run would
  // stay in front of the new ones.
  setArquivoPDF("");
  const bool porChave = !nfe && NotasCarregadasCount() > 0;
  for (const EventoImpressao& evento : Eventos()) SalvarPDFEvento(evento, porChave ? NotaDoEvento(evento) : nfe, nullptr);
}

void FyxoNFeDANFeRL::ImprimirEVENTOPDF(std::ostream& stream, const nfe::NFe* nfe) {
  const auto eventos = Eventos();
  // Leaves before any emptying: with no events the stream keeps what it held.
  if (eventos.empty()) return;
  if (nfe) {
    const std::string chave = platform::onlyDigits(nfe->infNFe.ID);
    for (const EventoImpressao& evento : eventos)
      if (platform::onlyDigits(evento.chNFe) == chave) {
        // Each path empties the stream just before writing, so it holds a single PDF. The first
        // event with the note's key wins and later ones are not looked at.
        esvaziar(stream);
        return SalvarPDFEvento(evento, nfe, &stream);
      }
    esvaziar(stream);
    // The note passed in matched no event, so its data must not appear: the first event is printed
    // with a null note.
    return SalvarPDFEvento(eventos.front(), nullptr, &stream);
  }
  if (NotasCarregadasCount() == 0) {
    esvaziar(stream);
    return SalvarPDFEvento(eventos.front(), nullptr, &stream);
  }
  // Every event is prepared and written in turn, each replacing the one before: of three events,
  // the stream ends with the third. An unidentified event still throws, even if a later one would
  // have replaced it.
  for (const EventoImpressao& evento : eventos) {
    esvaziar(stream);
    SalvarPDFEvento(evento, NotaDoEvento(evento), &stream);
  }
}

void FyxoNFeDANFeRL::ImprimirINUTILIZACAO(const nfe::NFe* nfe) {
  ImprimirRelatorio(PrepararInutilizacao(Inutilizacao(), nfe),
                    nfe ? InformacaoPDFInutilizacao(*nfe) : InformacaoPDF{"Inutilização", ""});
}

void FyxoNFeDANFeRL::ImprimirINUTILIZACAOPDF(const nfe::NFe* nfe) {
  setArquivoPDF("");
  SalvarPDFInutilizacao(Inutilizacao(), nfe, nullptr);
}

void FyxoNFeDANFeRL::ImprimirINUTILIZACAOPDF(std::ostream& stream, const nfe::NFe* nfe) {
  // Fetched before the stream is emptied, so a missing component or voiding throws while the
  // stream still has its old content.
  const InutilizacaoImpressao inutilizacao = Inutilizacao();
  esvaziar(stream);
  SalvarPDFInutilizacao(inutilizacao, nfe, &stream);
}

}  // namespace fiscal::printing
