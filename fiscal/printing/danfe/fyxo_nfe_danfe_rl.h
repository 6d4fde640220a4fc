#pragma once
// The A4 DANFE printer: the settings its layouts read (fonts, column widths, row heights, item
// spacing and colours, logo placement, watermark picture), the layout it chooses by TipoDANFE,
// and the title and keywords its PDFs carry.

#include "fiscal/printing/danfe/evento_impressao.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_class.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/report/prepared_report.h"

#include <memory>
#include <vector>

#include <string>

namespace platform::report {
class PreviewPort;
}

namespace fiscal::printing {

enum TNomeFonte { nfTimesNewRoman, nfCourierNew, nfArial };

// The fonts of the A4 layouts; sizes are points.
struct Fonte {
  TNomeFonte Nome = nfTimesNewRoman;
  bool Negrito = false;
  int TamanhoFonteRazaoSocial = 8;
  int TamanhoFonteEndereco = 0;
  int TamanhoFonteInformacoesComplementares = 8;
  int TamanhoFonteDemaisCampos = 8;
};

// The layout forms the A4 printer can draw.
enum class LayoutDANFe { Retrato, Paisagem, Simplificado };

// The face name a report font of TNomeFonte stands for.
std::string nomeDaFonte(TNomeFonte nome);

// What a DANFE's PDF tells about the note in its document information.
struct InformacaoPDF {
  std::string titulo;
  std::string palavrasChave;
};
// Title "DANFE - Nota fiscal nº " + number (000.001.234 when formatted) and the keywords with
// number, emission date, recipient, CNPJ and total.
InformacaoPDF AdicionaInformacaoPDF(const nfe::NFe& nfe, bool formatarNumeroDocumento);
// An event's PDF: "Evento - Nota fiscal nº " + number, keywords as the DANFE's.
InformacaoPDF InformacaoPDFEvento(const nfe::NFe& nfe, bool formatarNumeroDocumento);
// A voiding's PDF: "Inutilização - Nota fiscal nº " + number always grouped (000.001.234), and the
// keywords without the total.
InformacaoPDF InformacaoPDFInutilizacao(const nfe::NFe& nfe);

class FyxoNFeDANFeRL : public FyxoNFeDANFEClass {
 public:
  // Fonts, printers and the preview come from outside; without them the printer uses a font
  // table of its own, the printers of the environment, and cannot preview.
  FyxoNFeDANFeRL();
  explicit FyxoNFeDANFeRL(std::shared_ptr<platform::report::FontTable> fonts);
  ~FyxoNFeDANFeRL() override;

  void setPreviewPort(platform::report::PreviewPort* port) { preview_ = port; }
  void setPrinters(platform::printers::Printers printers) { printers_ = std::move(printers); }
  const platform::report::FontTable& fonts() const { return *fonts_; }

  std::string ClassName() const override { return "TFyxoNFeDANFeRL"; }

  std::string MarcadAgua;  // path of a watermark picture, drawn when the file exists
  int LarguraCodProd = 54;
  fiscal::printing::Fonte Fonte;
  int AltLinhaComun = 30;
  int EspacoEntreProdutos = 7;
  bool AlternaCoresProdutos = false;
  unsigned CorDestaqueProdutos = 0xFFFFFF;
  int TamanhoLogoHeight = 0;
  int TamanhoLogoWidth = 0;
  int RecuoEndereco = 0;
  int RecuoEmpresa = 0;
  int RecuoLogo = 0;
  bool LogoemCima = false;
  bool ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = false;

  // The portrait layout has no GTIN column: switching to it, or asking for the column in it,
  // leaves ExibeEAN off.
  void SetTipoDANFE(TpcnTipoImpressao value) override;
  bool ExibeEAN() const { return exibeEAN_; }
  virtual void SetExibeEAN(bool value);

  // Landscape and simplified by name; every other type prints the portrait layout.
  LayoutDANFe LayoutEscolhido() const;

  // A null note stands for every note of the linked component: one print job (or preview) of
  // them all, each counting its own pages; none loaded prints nothing.
  void ImprimirDANFE(const nfe::NFe* nfe = nullptr) override;
  // Without a note, one file per loaded note, their names joined by CR LF in ArquivoPDF.
  void ImprimirDANFEPDF(const nfe::NFe* nfe = nullptr) override;
  // The stream ends with the PDF of the given note, or of the last loaded one.
  void ImprimirDANFEPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;

  // The pages of the notes as one job, as printing prepares them.
  platform::report::PreparedReport Preparar(const std::vector<const nfe::NFe*>& notas, bool pdf = false) const;

  // Where the event and voiding reports find the component's events and voiding; without one set,
  // the component's own view of its events (no results, no voiding).
  void setFonteEventos(std::shared_ptr<const FonteEventosImpressao> fonte) { fonteEventos_ = std::move(fonte); }

  // One report per event of the component's batch. Without a note and with notes loaded, each
  // event goes with the first note of its key (or none); otherwise with the given note.
  void ImprimirEVENTO(const nfe::NFe* nfe = nullptr) override;
  // One file per event, digits of its Id + "-procEventoNFe.pdf", the names joined by CR LF.
  void ImprimirEVENTOPDF(const nfe::NFe* nfe = nullptr) override;
  // With a note, the first event of its key (or the first event without note data); without,
  // each event with its note, the stream ending with the last; with no note loaded at all, the
  // first event without note data.
  void ImprimirEVENTOPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;
  void ImprimirINUTILIZACAO(const nfe::NFe* nfe = nullptr) override;
  // Digits of the voiding's ID + "-procInutNFe.pdf".
  void ImprimirINUTILIZACAOPDF(const nfe::NFe* nfe = nullptr) override;
  void ImprimirINUTILIZACAOPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;

  platform::report::PreparedReport PrepararEvento(const EventoImpressao& evento, const nfe::NFe* nfe) const;
  platform::report::PreparedReport PrepararInutilizacao(const InutilizacaoImpressao& inutilizacao,
                                                        const nfe::NFe* nfe) const;

 private:
  std::vector<const nfe::NFe*> NotasParaImprimir(const nfe::NFe* nfe) const;
  void SalvarPDF(const nfe::NFe& nfe, std::ostream* stream);
  std::vector<EventoImpressao> Eventos() const;
  InutilizacaoImpressao Inutilizacao() const;
  // The first loaded note whose key is the event's, or null.
  const nfe::NFe* NotaDoEvento(const EventoImpressao& evento) const;
  void ImprimirRelatorio(const platform::report::PreparedReport& preparado, const InformacaoPDF& info);
  void SalvarPDFEvento(const EventoImpressao& evento, const nfe::NFe* nfe, std::ostream* stream);
  void SalvarPDFInutilizacao(const InutilizacaoImpressao& inutilizacao, const nfe::NFe* nfe, std::ostream* stream);
  void GravarPDF(const platform::report::PreparedReport& preparado, const InformacaoPDF& info,
                 const std::string& nomePadrao, std::ostream* stream);

  bool exibeEAN_ = false;
  std::shared_ptr<platform::report::FontTable> fonts_;
  platform::printers::Printers printers_;
  platform::report::PreviewPort* preview_ = nullptr;
  std::shared_ptr<const FonteEventosImpressao> fonteEventos_;
};

}  // namespace fiscal::printing
