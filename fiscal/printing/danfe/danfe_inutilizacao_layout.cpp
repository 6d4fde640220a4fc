/*
 * Lays out the number-voiding report on a BandReport as three title bands and a page footer.
 * montar drives it all: it sets the page, fills the bands through rotulo and celula, and keeps
 * hold of the justification memo until the end. The text fields go through campos_, which files
 * them under a tag, while frames and lines go straight to the band. Heights are settled last,
 * because the memo can only be measured once the fonts are applied, and the voiding band and its
 * frame follow from that height.
 */
#include "fiscal/printing/danfe/danfe_inutilizacao_layout.h"

#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/vocabulary/formatadores.h"
#include "platform/text.h"

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandKind;
using platform::report::BandReport;
using platform::report::Element;
using platform::report::FontSpec;

namespace {

// Full width of the form. The cells of each row must add up to it, as in 400 + 200 + 118 or 450 +
// 268.
constexpr double kLargura = 718;
// Height of one cell row: the caption takes 2 to 12 and the value 12 to 25, which leaves 1 before
// the next row.
constexpr double kLinha = 26;
constexpr int kTagTexto = 0, kTagValor = 70;

}  // namespace

// Only the system is trimmed, so " Loja " with "ana" gives "Loja - ana", while a user made of
// blanks still counts as set.
std::string textoSistemaUsuario(const std::string& sistema, const std::string& usuario) {
  std::string texto = platform::trim(sistema);
  if (!usuario.empty()) texto = texto.empty() ? usuario : texto + " - " + usuario;
  return texto.empty() ? "Vondrel - emissão de documentos fiscais" : texto;
}

// The printer and the voiding data are held by reference and the note by pointer, so they must
// outlive this object; the note may be null. units_ is declared before campos_ and is therefore
// already constructed when passed to it.
DanfeInutilizacaoLayout::DanfeInutilizacaoLayout(const FyxoNFeDANFeRL& printer, const InutilizacaoImpressao& inutilizacao,
                                                 const nfe::NFe* nfe, const platform::report::FontTable& fonts)
    : p_(printer), i_(inutilizacao), n_(nfe), campos_(fonts, units_) {}

Element& DanfeInutilizacaoLayout::rotulo(Band& band, std::string nome, double x, double y, double largura, double altura,
                                         std::string texto, bool negrito, Align alinhamento) {
  return campos_.add(band,
                     Element::label(std::move(nome), x, y, largura, altura, std::move(texto),
                                    FontSpec{"Times New Roman", 8, 0, negrito}, alinhamento),
                     kTagTexto);
}

// Here y comes before x, unlike in rotulo, and `valor` is the value element's name, not its text,
// which is `texto`. The caption and the divider take that name plus "Titulo" and "Divisor", so it
// must be unique within the band.
void DanfeInutilizacaoLayout::celula(Band& band, double y, double x, double largura, const std::string& legenda,
                                     const std::string& valor, const std::string& texto) {
  if (x > 0) band.add(Element::line(valor + "Divisor", x, y, x, y + kLinha));
  rotulo(band, valor + "Titulo", x + 4, y + 2, largura - 8, 10, legenda);
  campos_.add(band, Element::label(valor, x + 4, y + 12, largura - 8, 13, texto, FontSpec{"Times New Roman", 9, 0, true}),
              kTagValor);
}

void DanfeInutilizacaoLayout::montar(BandReport& r) {
  r.page = platform::report::PageSetup::a4Portrait();
  units_ = r.units;
  // Comes after the page assignment, which replaces the whole setup, margins included.
  DFeReportFortes::AjustarMargem(r, p_);
  r.title = "Inutilização";

  Band& titulo = r.addBand(BandKind::Title, "rlb_01_Titulo", 66);
  titulo.add(Element::frame("rliTitulo", 0, 0, kLargura, 64));
  rotulo(titulo, "rllTitulo", 0, 6, kLargura, 24, "INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", true, Align::Centre)
      .font.points = 16;
  rotulo(titulo, "rllMsg1", 0, 34, kLargura, 12, "Não possui valor fiscal, simples representação do fato indicado abaixo.",
         false, Align::Centre);
  rotulo(titulo, "rllMsg2", 0, 48, kLargura, 12, "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", false,
         Align::Centre);

  // The issuer is filled from the note but the band never prints.
  Band& emitente = r.addBand(BandKind::Title, "rlb_02_Emitente", 14 + 3 * kLinha);
  emitente.visible = false;
  rotulo(emitente, "rllTituloEmitente", 0, 0, 300, 12, "EMITENTE", true);
  // Copied by value because the blank note is a temporary that dies with this statement, while
  // `ee` refers into the copy. Without a note the plain fields are then empty, and only the
  // composed or formatted ones need to test n_.
  const auto e = n_ ? n_->Emit : nfe::NFe().Emit;
  const auto& ee = e.EnderEmit;
  celula(emitente, 14, 0, 500, "NOME / RAZÃO SOCIAL", "rllRazaoEmitente", e.xNome);
  celula(emitente, 14, 500, 218, "CNPJ", "rllCNPJEmitente", n_ ? FormatarCNPJouCPF(e.CNPJCPF) : "");
  celula(emitente, 14 + kLinha, 0, 400, "ENDEREÇO", "rllEnderecoEmitente",
         n_ ? ee.xLgr + ", " + ee.nro + (ee.xCpl.empty() ? "" : " " + ee.xCpl) : "");
  celula(emitente, 14 + kLinha, 400, 200, "BAIRRO", "rllBairroEmitente", ee.xBairro);
  celula(emitente, 14 + kLinha, 600, 118, "CEP", "rllCEPEmitente", n_ && ee.CEP ? FormatarCEP(ee.CEP) : "");
  celula(emitente, 14 + 2 * kLinha, 0, 400, "MUNICÍPIO", "rllMunEmitente", ee.xMun);
  celula(emitente, 14 + 2 * kLinha, 400, 150, "FONE / FAX", "rllFoneEmitente", n_ ? FormatarFone(ee.fone) : "");
  celula(emitente, 14 + 2 * kLinha, 550, 168, "INSCRIÇÃO ESTADUAL", "rllInscEstEmitente", e.IE);

  // The height stays 0 until the justification has been measured at the end.
  Band& inut = r.addBand(BandKind::Title, "rlb_03_Inutilizacao", 0);
  rotulo(inut, "rllTituloInutilizacao", 4, 2, 400, 12, "INUTILIZAÇÃO DE NUMERAÇÃO", true);
  // Leaves room for the heading, which ends at 14; the rows then start at 16, 42 and 68 and the
  // justification at 94.
  const double y0 = 16;
  celula(inut, y0, 0, 200, "ORGÃO", "rllOrgao", std::to_string(i_.cUF));
  // Any environment other than production prints the no-fiscal-value caption.
  celula(inut, y0, 200, 518, "AMBIENTE", "rllTipoAmbiente",
         i_.tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL");
  // Found by the "Titulo" suffix that celula adds; captions are otherwise not bold.
  inut.element("rllTipoAmbienteTitulo").font.bold = true;
  inut.element("rllOrgaoTitulo").font.bold = true;
  celula(inut, y0 + kLinha, 0, 150, "MODELO", "rllModelo", std::to_string(i_.Modelo));
  celula(inut, y0 + kLinha, 150, 150, "SÉRIE", "rllSerie", std::to_string(i_.Serie));
  celula(inut, y0 + kLinha, 300, 150, "ANO", "rllAno", std::to_string(i_.ano));
  // A single voided number still prints as a range, such as "7 a 7".
  celula(inut, y0 + kLinha, 450, 268, "NÚMERAÇÃO INUTILIZADA", "rllNumeracao",
         std::to_string(i_.nNFIni) + " a " + std::to_string(i_.nNFFin));
  // A voiding without the authority's reply has no protocol date and no status: both cells stay
  // blank, as on the event report, instead of showing a zero date and "0 -".
  const bool semData = i_.dhRecbto < platform::DateTime(1900, 1, 1);
  celula(inut, y0 + 2 * kLinha, 0, 300, "Nº PROTOCOLO", "rllProtocolo",
         semData ? i_.nProt : i_.nProt + " " + platform::formatDateTime("dd/mm/yyyy hh:nn:ss", i_.dhRecbto));
  // A zero status drops the reason text as well.
  celula(inut, y0 + 2 * kLinha, 300, 418, "STATUS", "rllStatus",
         i_.cStat == 0 ? std::string() : std::to_string(i_.cStat) + " - " + i_.xMotivo);
  for (int k = 1; k <= 3; ++k)
    inut.add(Element::line("rliLinha" + std::to_string(k), 0, y0 + (k - 1) * kLinha, kLargura, y0 + (k - 1) * kLinha));
  const double yj = y0 + 3 * kLinha;
  inut.add(Element::line("rliLinha4", 0, yj, kLargura, yj));
  rotulo(inut, "rllTituloJustificativa", 4, yj + 2, 300, 10, "JUSTIFICATIVA");
  // The height of 12 is provisional and is replaced once the text is measured.
  Element& just = campos_.add(inut,
                              Element::memo("rlmJustificativa", 4, yj + 14, kLargura - 8, 12,
                                            quebrarLinhas(i_.xJust, p_.CaractereQuebraDeLinha()),
                                            FontSpec{"Times New Roman", 9, 0, true}),
                              kTagValor);

  Band& rodape = r.addBand(BandKind::PageFooter, "rlb_07_Rodape", 16);
  rotulo(rodape, "rllDataHoraImpressao", 0, 3, 360, 10,
         "DATA E HORA DA IMPRESSÃO: " + platform::formatDateTime("dd/mm/yyyy hh:nn:ss", p_.Relogio().now()));
  rotulo(rodape, "rllSistema", 360, 3, 358, 10, textoSistemaUsuario(p_.Sistema, p_.Usuario), false, Align::Right);

  // Must run before the memo is measured, since a font changed afterwards would leave its height
  // wrong.
  campos_.aplicarFontes(r, p_.Fonte, -1);
  // The justification grows with its lines; the bordered band holds it whole.
  just.height = campos_.alturaMemo(just);
  // The memo's top is 94 + 14 = 108, so a memo 24 high gives a band of 108 + 24 + 4 = 136.
  inut.height = just.top + just.height + 4;
  // Every rectangle of the form is drawn with a pen of width 1.
  r.band("rlb_01_Titulo").element("rliTitulo").penWidth = 1;
  // Added last because it needs the final band height; it is 1 shorter, so its bottom line falls
  // inside the band.
  inut.add(Element::frame("rliInutilizacao", 0, 0, kLargura, inut.height - 1, static_cast<unsigned>(platform::report::Side::All), 1));
}

}  // namespace fiscal::printing
