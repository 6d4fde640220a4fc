/*
 * Lays out the one-page printout of an NF-e event, such as a correction letter, a cancellation or
 * a recipient's statement, as the bands of a report. The work runs in a fixed order: bands and
 * elements are created with blank or placeholder texts, then filled, then fonts are applied, then
 * heights are measured, and the watermark is placed last from those heights. The steps find each
 * other's work by band and element name, so a name changed in one place must change in the others.
 * The event type decides the title, the blocks shown, the texts of the conditions block and how
 * far down the watermark is centred.
 */
#include "fiscal/printing/danfe/danfe_evento_layout.h"

#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/formatadores.h"
#include "platform/text.h"

#include <QImage>

#include <algorithm>
#include <filesystem>

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandKind;
using platform::report::BandReport;
using platform::report::Element;
using platform::report::FontSpec;

namespace {

// Role tags: captions, block titles, header texts, values.
constexpr int kTagLegenda = 10, kTagTitulo = 30, kTagCabecalho = 40, kTagValor = 70;
// The columns of each boxed row add up to this width, for example 100 + 100 + 180 + 362 for the
// note's identification and 480 + 140 + 122 for a party. Widening one cell means narrowing another
// in the same row.
constexpr double kLargura = 742;
constexpr double kLinha = 24;      // a boxed row: caption and value
constexpr double kTopoQuadro = 12;  // frames under a block title
// Fixed, unlike the justification and correction blocks, which grow with their text. It limits
// both forms of the conditions: the memo is cut to the lines that fit, and fixed lines stop after
// eleven of 12 units each.
constexpr double kAlturaCondicoes = 139;

// The role tag picks the font here and is also handed to campos_ with the element. Header texts
// have no case of their own and share the value font through the default.
FontSpec fonteDoPapel(int tag) {
  switch (tag) {
    case kTagLegenda: return {"Arial", 0, 7};
    case kTagTitulo: return {"Arial", 0, 9, true};
    case kTagValor: return {"Arial", 0, 10};
    default: return {"Arial", 0, 10};
  }
}

// The start is tested first because substr throws when it lies past the end, while a count that is
// too long is merely clamped. A short or empty key therefore gives short or empty pieces instead
// of an exception.
std::string trecho(const std::string& s, size_t inicio, size_t n) { return inicio < s.size() ? s.substr(inicio, n) : ""; }

// In these masks nn is the minutes and mm the month.
std::string dataHora(const platform::DateTime& d) { return platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d); }

std::string dinheiroMascara(platform::Currency v) { return platform::formatFloat("#,###,###,###,##0.00", v.toDouble()); }

// The texts the conditions block shows for an event type, and its title; none keeps the design.
struct Condicoes {
  std::string titulo = "CONDIÇÕES DE USO";
  std::string memo;                  // wrapped at the block's width
  // When this list has entries they take the place of memo, so an event type fills one or the
  // other.
  std::vector<std::string> linhas;   // fixed lines printed as they stand
};

// After the break that starts condition I, every later numbered condition ("; II - ",
// "; III - ", ...) starts a line of its own too, so each condition stands on its own line.
std::string condicoesNumeradas(const std::string& texto) {
  // The search relies on the break that condicoes has already put before condition I. Text ahead
  // of it is copied untouched, so a semicolon in the introduction never starts a new line.
  const size_t inicio = texto.find(":\r\nI");
  // Without that break the text is not taken as a numbered list and comes back unchanged.
  if (inicio == std::string::npos) return texto;
  std::string r = texto.substr(0, inicio);
  for (size_t i = inicio; i < texto.size(); ++i) {
    if (texto[i] == ';' && i + 2 < texto.size() && texto[i + 1] == ' ') {
      // Scans a run of I, V and X after the semicolon and blank. In "; III - x" the run is "III"
      // and is followed by " -", so a break is made; in "; e" the run is empty, and in "; Item" it
      // is followed by "te", so both are copied as they stand.
      size_t j = i + 2;
      while (j < texto.size() && (texto[j] == 'I' || texto[j] == 'V' || texto[j] == 'X')) ++j;
      if (j > i + 2 && texto.compare(j, 2, " -") == 0) {
        r += ";\r\n";
        // With the loop's own increment, this resumes at the first letter of the numeral: "a; II -
        // b" becomes "a;", a line break, then "II - b".
        ++i;  // the blank after the semicolon gives way to the break
        continue;
      }
    }
    r += texto[i];
  }
  return r;
}

}  // namespace

// Gives the heading shown both at the top of the page and over the event block. A type without a
// case gets the same placeholder text the bands are created with.
std::string nomeDoEvento(TpcnTpEvento tipo) {
  switch (tipo) {
    case teCCe: return "CARTA DE CORREÇÃO ELETRÔNICA";
    case teCancelamento: return "CANCELAMENTO DE NF-E";
    case teManifDestConfirmacao: return "CONFIRMAÇÃO DA OPERAÇÃO";
    case teManifDestCiencia: return "CIÊNCIA DA EMISSÃO/OPERAÇÃO";
    case teManifDestDesconhecimento: return "DESCONHECIMENTO DA OPERAÇÃO";
    case teManifDestOperNaoRealizada: return "OPERAÇÃO NÃO REALIZADA";
    case teEPECNFe: return "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC";
    case tePedProrrog1:
    case tePedProrrog2: return "EVENTO DE PEDIDO DE PRORROGAÇÃO";
    case teCanPedProrrog1:
    case teCanPedProrrog2: return "EVENTO DE CANCELAMENTO DO PEDIDO DE PRORROGAÇÃO";
    case teCancSubst: return "CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO";
    case teComprEntregaNFe: return "EVENTO DE COMPROVANTE DE ENTREGA";
    case teCancComprEntregaNFe: return "EVENTO DE CANCELAMENTO DO COMPROVANTE DE ENTREGA";
    case teAtorInteressadoNFe: return "EVENTO DE ATOR INTERESSADO";
    case teInsucessoEntregaNFe: return "INSUCESSO DE ENTREGA DE NFE";
    case teCancInsucessoEntregaNFe: return "CANCELAMENTO DE INSUCESSO DE ENTREGA DE NFE";
    default: return "NOME DO EVENTO";
  }
}

// Starts from the defaults of BlocosEvento and changes only what differs for the type, so a type
// that is not listed keeps those defaults. condicoes uses the flags to show or hide bands, and
// marcaDagua uses marcaAteDestinatario.
BlocosEvento blocosEvento(TpcnTpEvento tipo) {
  BlocosEvento b;
  switch (tipo) {
    case teCCe: b.justificativa = false; break;
    case teCancelamento:
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
      // The conditions band holds the "CORREÇÃO" caption: hiding it hides the caption too.
      b.condicoes = b.correcao = b.legendaCorrecao = false;
      // The watermark is then centred over the blocks down to the recipient's, leaving the ones
      // after it out of the sum.
      b.marcaAteDestinatario = true;
      break;
    case teEPECNFe: b.justificativa = b.correcao = b.legendaCorrecao = false; break;
    case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe: b.condicoes = b.correcao = b.legendaCorrecao = false; break;
    default: break;
  }
  return b;
}

// Cuts the fields out of the access key by zero-based position: year at 2, month at 4, model at
// 20, series at 22 and the nine-digit number at 25. A number of 000123456 prints as 000.123.456,
// and the digits 2403 at position 2 print as 03/24. An empty key leaves just the separators.
IdentificacaoChave identificacaoDaChave(const std::string& chNFe) {
  IdentificacaoChave id;
  id.modelo = trecho(chNFe, 20, 2);
  id.serie = trecho(chNFe, 22, 3);
  id.numero = trecho(chNFe, 25, 3) + "." + trecho(chNFe, 28, 3) + "." + trecho(chNFe, 31, 3);
  id.mesAno = trecho(chNFe, 4, 2) + "/" + trecho(chNFe, 2, 2);
  return id;
}

// nfe may be null when the event is printed without its note: the report title is then "Evento"
// and the issuer and recipient bands are hidden. units_ receives the report's own units only in
// montar.
DanfeEventoLayout::DanfeEventoLayout(const FyxoNFeDANFeRL& printer, const EventoImpressao& evento, const nfe::NFe* nfe,
                                     const platform::report::FontTable& fonts)
    : p_(printer), e_(evento), n_(nfe), fonts_(fonts), campos_(fonts, units_) {}

// Creates a label in the font of its role and registers it through campos_ under the same tag, so
// that aplicarFontes can treat it by role later. Adding more elements to the band may move this
// one, so the returned reference should not be kept across further additions.
Element& DanfeEventoLayout::rotulo(Band& band, std::string nome, double x, double y, double largura, double altura,
                                   std::string texto, int tag, Align alinhamento) {
  return campos_.add(band, Element::label(std::move(nome), x, y, largura, altura, std::move(texto), fonteDoPapel(tag), alinhamento),
                     tag);
}

// Builds one boxed cell from the name in valor: the value label takes that name, and the caption
// and divider add "Titulo" and "Divisor" to it. The value starts empty and preencher fills it by
// name. In a row of 24 the caption takes 1 to 9 and the value 10 to 23.
void DanfeEventoLayout::celula(Band& band, double y, double x, double largura, const std::string& legenda,
                               const std::string& valor) {
  // The first cell of a row needs no divider, since the frame already draws its left edge.
  if (x > 0) band.add(Element::line(valor + "Divisor", x, y, x, y + kLinha));
  rotulo(band, valor + "Titulo", x + 3, y + 1, largura - 6, 8, legenda, kTagLegenda);
  rotulo(band, valor, x + 3, y + 10, largura - 6, 13, "", kTagValor);
}

// Draws the three-row grid shared by issuer and recipient. The prefix p keeps the names apart:
// "rllEmit" and "Nome" give rllEmitNome, the name preencher looks up.
void DanfeEventoLayout::pessoa(Band& band, const std::string& p) {
  band.add(Element::frame(band.name + "Quadro", 0, kTopoQuadro, kLargura, 3 * kLinha));
  for (int i = 1; i < 3; ++i)
    band.add(Element::line(band.name + "Linha" + std::to_string(i), 0, kTopoQuadro + i * kLinha, kLargura,
                           kTopoQuadro + i * kLinha));
  const struct { int linha; double x, largura; const char* legenda; const char* valor; } cs[] = {
      {0, 0, 480, "NOME / RAZÃO SOCIAL", "Nome"},   {0, 480, 140, "CNPJ / CPF", "CNPJ"},
      {0, 620, 122, "INSCRIÇÃO ESTADUAL", "IE"},    {1, 0, 480, "ENDEREÇO", "Endereco"},
      {1, 480, 140, "BAIRRO / DISTRITO", "Bairro"}, {1, 620, 122, "CEP", "CEP"},
      {2, 0, 480, "MUNICÍPIO", "Cidade"},           {2, 480, 140, "FONE / FAX", "Fone"},
      {2, 620, 122, "UF", "UF"}};
  for (const auto& c : cs) celula(band, kTopoQuadro + c.linha * kLinha, c.x, c.largura, c.legenda, p + c.valor);
  // The band was created with no height; this makes it 12 for the title, 72 for the rows and 2 of
  // gap, 86 in all.
  band.height = kTopoQuadro + 3 * kLinha + 2;
}

// The order of the steps matters. condicoes may add labels, so it comes before the fonts are
// applied; heights depend on the final fonts and texts; the watermark adds up final heights and
// visibility.
void DanfeEventoLayout::montar(BandReport& r) {
  r.page = platform::report::PageSetup::a4Portrait();
  units_ = r.units;
  DFeReportFortes::AjustarMargem(r, p_);
  // The ID of a note carries a text prefix before the key, so only its digits go into the title.
  r.title = n_ ? platform::onlyDigits(n_->infNFe.ID) : std::string("Evento");
  criarBandas(r);
  preencher(r);
  condicoes(r);
  campos_.aplicarFontes(r, p_.Fonte, kTagValor);
  ajustarAlturas(r);
  marcaDagua(r);
}

// Creates every band with its fixed geometry, whatever the event type; hiding and filling come
// later. The order in which the title bands are added also matters to marcaDagua, which adds up
// r.titles until it meets rlbDestinatario.
void DanfeEventoLayout::criarBandas(BandReport& r) {
  Band& cab = r.addBand(BandKind::PageHeader, "rlbCabecalho", 90);
  cab.add(Element::frame("rliCabecalho", 0, 0, kLargura, 86));
  auto logo = std::make_shared<QImage>();
  const bool temLogo = DFeReportFortes::CarregarLogo(*logo, p_.Logo);
  if (temLogo) cab.add(Element::picture("rliLogo", 4, 4, 78, 78, logo));
  // Without a logo the texts take the whole width.
  const double x = temLogo ? 88 : 8, largura = temLogo ? 650 : 730;
  campos_.add(cab, Element::label("rllTituloEvento", x, 8, largura, 24, "NOME DO EVENTO", {"Arial", 16, 0, true}, Align::Centre),
              kTagCabecalho);
  rotulo(cab, "rllMsg1", x, 42, largura, 14, "Não possui valor fiscal. Simples representação do evento indicado abaixo.",
         kTagCabecalho, Align::Centre);
  rotulo(cab, "rllMsg2", x, 60, largura, 14, "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", kTagCabecalho,
         Align::Centre);

  // The height is 12 for the title, 24 for the first row, 46 for the bar code and key, and 2 of
  // gap: 84.
  Band& nfe = r.addBand(BandKind::Title, "rlbNFe", kTopoQuadro + kLinha + 46 + 2);
  rotulo(nfe, "rllTituloNFe", 0, 0, 400, 10, "NOTA FISCAL ELETRÔNICA", kTagTitulo);
  nfe.add(Element::frame("rliNFe", 0, kTopoQuadro, kLargura, kLinha + 46));
  nfe.add(Element::line("rliNFeLinha1", 0, kTopoQuadro + kLinha, kLargura, kTopoQuadro + kLinha));
  celula(nfe, kTopoQuadro, 0, 100, "MODELO", "rllModelo");
  celula(nfe, kTopoQuadro, 100, 100, "SÉRIE", "rllSerie");
  celula(nfe, kTopoQuadro, 200, 180, "NÚMERO", "rllNumNFe");
  celula(nfe, kTopoQuadro, 380, 362, "MÊS / ANO DA EMISSÃO", "rllEmissao");
  const double y2 = kTopoQuadro + kLinha;
  nfe.add(Element::code128("rlbCodigoBarras", 8, y2 + 5, 364, 36, ""));
  nfe.add(Element::line("rliChaveDivisor", 380, y2, 380, y2 + 46));
  rotulo(nfe, "rllTituloChave", 383, y2 + 4, 354, 8, "CHAVE DE ACESSO", kTagLegenda);
  rotulo(nfe, "rllChave", 383, y2 + 20, 354, 14, "", kTagValor, Align::Centre);

  Band& ev = r.addBand(BandKind::Title, "rlbEvento", kTopoQuadro + 3 * kLinha + 2);
  rotulo(ev, "rllTituloEventoBloco", 0, 0, 600, 10, "NOME DO EVENTO", kTagTitulo);
  ev.add(Element::frame("rliEvento", 0, kTopoQuadro, kLargura, 3 * kLinha));
  for (int i = 1; i < 3; ++i)
    ev.add(Element::line("rliEventoLinha" + std::to_string(i), 0, kTopoQuadro + i * kLinha, kLargura,
                         kTopoQuadro + i * kLinha));
  celula(ev, kTopoQuadro, 0, 120, "ORGAO", "rllOrgao");
  celula(ev, kTopoQuadro, 120, 360, "AMBIENTE", "rllTipoAmbiente");
  celula(ev, kTopoQuadro, 480, 262, "DATA / HORA DO EVENTO", "rllDataHoraEvento");
  celula(ev, kTopoQuadro + kLinha, 0, 120, "EVENTO", "rllTipoEvento");
  celula(ev, kTopoQuadro + kLinha, 120, 360, "DESCRIÇÃO DO EVENTO", "rllDescricaoEvento");
  celula(ev, kTopoQuadro + kLinha, 480, 130, "SEQUÊNCIA DO EVENTO", "rllSequenciaEvento");
  celula(ev, kTopoQuadro + kLinha, 610, 132, "VERSÃO DO EVENTO", "rllVersaoEvento");
  celula(ev, kTopoQuadro + 2 * kLinha, 0, 360, "STATUS", "rllStatus");
  celula(ev, kTopoQuadro + 2 * kLinha, 360, 200, "PROTOCOLO", "rllProtocolo");
  celula(ev, kTopoQuadro + 2 * kLinha, 560, 182, "DATA / HORA DO REGISTRO", "rllDataHoraRegistro");

  // Height zero is provisional here, as is that of its frame: ajustarAlturas sets both once the
  // memo has its text and font.
  Band& just = r.addBand(BandKind::Title, "rlbJustificativa", 0);
  rotulo(just, "rllTituloJustificativa", 0, 0, 400, 10, "JUSTIFICATIVA", kTagTitulo);
  just.add(Element::frame("rliJustificativa", 0, kTopoQuadro, kLargura, 0));
  campos_.add(just, Element::memo("rlmJustificativa", 4, kTopoQuadro + 2, kLargura - 8, 12, "", fonteDoPapel(kTagValor)),
              kTagValor);

  Band& emitente = r.addBand(BandKind::Title, "rlbEmitente", 0);
  rotulo(emitente, "rllTituloEmitente", 0, 0, 400, 10, "EMITENTE", kTagTitulo);
  pessoa(emitente, "rllEmit");
  Band& dest = r.addBand(BandKind::Title, "rlbDestinatario", 0);
  rotulo(dest, "rllTituloDestinatario", 0, 0, 400, 10, "DESTINATÁRIO / REMETENTE", kTagTitulo);
  pessoa(dest, "rllDest");

  // The last 14 units hold the "CORREÇÃO" caption, which starts at 157 in a band of 169, just
  // below the frame that ends at 155. The correction itself is in the summary band, so this
  // caption has to stay at the bottom.
  Band& cond = r.addBand(BandKind::Title, "rlbCondUso", kTopoQuadro + kAlturaCondicoes + 4 + 14);
  rotulo(cond, "rllTituloCondUso", 0, 0, 600, 10, "CONDIÇÕES DE USO", kTagTitulo);
  cond.add(Element::frame("rliCondUso", 0, kTopoQuadro, kLargura, kAlturaCondicoes + 4));
  campos_.add(cond, Element::memo("rlmCondUso", 4, kTopoQuadro + 2, kLargura - 8, kAlturaCondicoes, "",
                                  fonteDoPapel(kTagValor)),
              kTagValor);
  rotulo(cond, "rllCorrecao", 0, kTopoQuadro + kAlturaCondicoes + 6, 300, 10, "CORREÇÃO", kTagTitulo);

  Band& corr = r.addBand(BandKind::Summary, "rlbCorrecao", 0);
  corr.add(Element::frame("rliCorrecao", 0, 0, kLargura, 0));
  campos_.add(corr, Element::memo("rlmCorrecao", 4, 2, kLargura - 8, 12, "", fonteDoPapel(kTagValor)), kTagValor);

  Band& rod = r.addBand(BandKind::PageFooter, "rlbUsuario", 14);
  rotulo(rod, "rllUsuario", 0, 2, 450, 10, "", kTagLegenda);
  rotulo(rod, "rllSistema", 450, 2, 292, 10, "", kTagLegenda, Align::Right);
}

// Writes the event's and the note's data into the elements that criarBandas made, found by band
// and element name. The justification, conditions and correction texts are left to condicoes.
void DanfeEventoLayout::preencher(BandReport& r) {
  const auto definir = [&r](const char* banda, const std::string& nome, const std::string& texto) {
    r.band(banda).element(nome).text = texto;
  };
  const std::string nome = nomeDoEvento(e_.tpEvento);
  definir("rlbCabecalho", "rllTituloEvento", nome);
  definir("rlbEvento", "rllTituloEventoBloco", nome);

  const IdentificacaoChave id = identificacaoDaChave(e_.chNFe);
  definir("rlbNFe", "rllModelo", id.modelo);
  definir("rlbNFe", "rllSerie", id.serie);
  definir("rlbNFe", "rllNumNFe", id.numero);
  definir("rlbNFe", "rllEmissao", id.mesAno);
  definir("rlbNFe", "rllChave", FormatarChaveAcesso(e_.chNFe));
  // Set C holds digit pairs only: a key of anything else prints without its bar code.
  Element& barras = r.band("rlbNFe").element("rlbCodigoBarras");
  barras.text = e_.chNFe;
  // The empty key needs its own test: its length is even and it equals its own digits, so the
  // other two tests would let it through.
  barras.visible = !e_.chNFe.empty() && e_.chNFe.size() % 2 == 0 && platform::onlyDigits(e_.chNFe) == e_.chNFe;

  definir("rlbEvento", "rllOrgao", std::to_string(e_.cOrgao));
  definir("rlbEvento", "rllTipoAmbiente", e_.tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL");
  definir("rlbEvento", "rllDataHoraEvento", dataHora(e_.dhEvento));
  definir("rlbEvento", "rllTipoEvento", e_.tipoEvento);
  definir("rlbEvento", "rllDescricaoEvento", e_.descEvento);
  definir("rlbEvento", "rllSequenciaEvento", std::to_string(e_.nSeqEvento));
  definir("rlbEvento", "rllVersaoEvento", e_.versaoEvento);
  Element& status = r.band("rlbEvento").element("rllStatus");
  status.text = std::to_string(e_.cStat) + " - " + e_.xMotivo;
  // A status code of zero means there is no result to show, so the "0 - " text is hidden.
  status.visible = e_.cStat != 0;
  definir("rlbEvento", "rllProtocolo", e_.nProt);
  Element& registro = r.band("rlbEvento").element("rllDataHoraRegistro");
  registro.text = dataHora(e_.dhRegEvento);
  // A registration date before 1900 is treated as not set; its text is filled in but not shown.
  registro.visible = !(e_.dhRegEvento < platform::DateTime(1900, 1, 1));

  // Without the note there is no party data, so both bands disappear and their space is left out
  // of the watermark's sum as well.
  r.band("rlbEmitente").visible = r.band("rlbDestinatario").visible = n_ != nullptr;
  if (n_) {
    const auto endereco = [](const std::string& lgr, const std::string& nro, const std::string& cpl) {
      // The complement follows the number after a blank and only when there is one: "Rua A, 10
      // Sala 2" or "Rua A, 10".
      return lgr + ", " + nro + (cpl.empty() ? "" : " " + cpl);
    };
    const auto& em = n_->Emit;
    const auto& ee = em.EnderEmit;
    definir("rlbEmitente", "rllEmitNome", em.xNome);
    definir("rlbEmitente", "rllEmitCNPJ", FormatarCNPJouCPF(em.CNPJCPF));
    definir("rlbEmitente", "rllEmitEndereco", endereco(ee.xLgr, ee.nro, ee.xCpl));
    definir("rlbEmitente", "rllEmitBairro", ee.xBairro);
    // A postal code of zero means none was given, and the cell stays blank instead of showing a
    // formatted zero.
    definir("rlbEmitente", "rllEmitCEP", ee.CEP ? FormatarCEP(ee.CEP) : "");
    definir("rlbEmitente", "rllEmitCidade", ee.xMun);
    definir("rlbEmitente", "rllEmitFone", FormatarFone(ee.fone));
    definir("rlbEmitente", "rllEmitUF", ee.UF);
    definir("rlbEmitente", "rllEmitIE", em.IE);
    const auto& d = n_->Dest;
    const auto& ed = d.EnderDest;
    definir("rlbDestinatario", "rllDestNome", d.xNome);
    definir("rlbDestinatario", "rllDestCNPJ", FormatarCNPJouCPF(d.CNPJCPF));
    definir("rlbDestinatario", "rllDestEndereco", endereco(ed.xLgr, ed.nro, ed.xCpl));
    definir("rlbDestinatario", "rllDestBairro", ed.xBairro);
    definir("rlbDestinatario", "rllDestCEP", ed.CEP ? FormatarCEP(ed.CEP) : "");
    definir("rlbDestinatario", "rllDestCidade", ed.xMun);
    definir("rlbDestinatario", "rllDestFone", FormatarFone(ed.fone));
    definir("rlbDestinatario", "rllDestUF", ed.UF);
    definir("rlbDestinatario", "rllDestIE", d.IE);
  }

  Band& rod = r.band("rlbUsuario");
  Element& sistema = rod.element("rllSistema");
  sistema.text = p_.Sistema;
  sistema.visible = !p_.Sistema.empty();
  Element& usuario = rod.element("rllUsuario");
  usuario.text = "DATA / HORA DA IMPRESSÃO: " + dataHora(p_.Relogio().now()) + " - " + p_.Usuario;
  // The print time shares this label with the user name, so an empty user hides both. The time
  // comes from the printer's clock object.
  usuario.visible = !p_.Usuario.empty();
}

// Applies the block flags first and then picks the texts by event type. Texts are also written to
// bands that are hidden, so visibility depends on blocosEvento alone.
void DanfeEventoLayout::condicoes(BandReport& r) {
  const std::string quebra = p_.CaractereQuebraDeLinha();
  const BlocosEvento blocos = blocosEvento(e_.tpEvento);
  Band& just = r.band("rlbJustificativa");
  Band& cond = r.band("rlbCondUso");
  Band& corr = r.band("rlbCorrecao");
  just.visible = blocos.justificativa;
  cond.visible = blocos.condicoes;
  corr.visible = blocos.correcao;
  cond.element("rllCorrecao").visible = blocos.legendaCorrecao;

  Condicoes c;
  std::string justificativa, correcao;
  switch (e_.tpEvento) {
    case teCCe:
      c.memo = condicoesNumeradas(platform::replaceAll(quebrarLinhas(e_.xCondUso, quebra), ": I", ":\r\nI"));
      correcao = quebrarLinhas(e_.xCorrecao, quebra);
      break;
    case teCancelamento:
    case teManifDestOperNaoRealizada: justificativa = e_.xJust; break;
    case teEPECNFe:
      c.titulo = "DESCRIÇÃO";
      c.linhas = {"Destinatário    : " + e_.destCNPJCPF, "Valor da Nota   : " + dinheiroMascara(e_.vNF),
                  "Valor do ICMS   : " + dinheiroMascara(e_.vICMS), "Valor do ICMS ST: " + dinheiroMascara(e_.vST)};
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      c.titulo = "Identificação do Pedido Cancelado";
      c.memo = e_.idPedidoCancelado;
      break;
    // The justification is followed on its own line by the key of the note referred to.
    case teCancSubst: justificativa = e_.xJust + "\r\n" + e_.chNFeRef; break;
    case teComprEntregaNFe:
      c.titulo = "DESCRIÇÃO";
      c.linhas = {"Destinatário: " + e_.xNome,
                  "Data/Hora   : " + platform::formatDateTime("yyyy-mm-dd", e_.dhEntrega) + "T" +
                      platform::formatDateTime("hh:nn:ss", e_.dhEntrega),
                  "Num. Doc.   : " + e_.nDoc};
      break;
    case teAtorInteressadoNFe:
      c.titulo = "ATOR";
      // One line for each authorised document. With no documents the list stays empty and the code
      // below falls back to the memo, which prints blank under the title "ATOR".
      for (const auto& doc : e_.autXML) c.linhas.push_back("CNPJ/CPF: " + doc);
      break;
    case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe: justificativa = e_.xJustMotivo; break;
    default: break;
  }
  cond.element("rllTituloCondUso").text = c.titulo;
  Element& memo = cond.element("rlmCondUso");
  if (!c.linhas.empty()) {
    // Fixed lines keep their own spacing: each is a label of its own under the memo's name.
    memo.visible = false;
    const Element desenho = memo;  // adding labels may move the band's elements
    const double passo = 12;
    // A line is added only if its bottom still fits the block: the eleventh ends at 132, within
    // 139, while a twelfth would end at 144 and is left out.
    for (size_t i = 0; i < c.linhas.size() && (i + 1) * passo <= kAlturaCondicoes; ++i)
      campos_.add(cond, Element::label("rlmCondUso", desenho.left, desenho.top + double(i) * passo, desenho.width, passo,
                                       c.linhas[i], desenho.font),
                  kTagValor);
  } else {
    memo.text = c.memo;
  }
  just.element("rlmJustificativa").text = justificativa;
  corr.element("rlmCorrecao").text = correcao;
}

// Must run after condicoes and aplicarFontes, since both change what is measured.
void DanfeEventoLayout::ajustarAlturas(BandReport& r) {
  // Memos are measured in their final fonts: the frames hold them whole, the conditions memo
  // keeps only the whole lines of its fixed height.
  Band& just = r.band("rlbJustificativa");
  Element& mj = just.element("rlmJustificativa");
  // The frame takes the memo plus 2 units above and below, and the band ends 2 units under the
  // frame. A memo of 36 gives a frame of 40 and a band of 54, title included; the correction band,
  // which has no title, would be 42.
  mj.height = campos_.alturaMemo(mj);
  just.element("rliJustificativa").height = mj.height + 4;
  just.height = kTopoQuadro + mj.height + 6;

  Element& mc = r.band("rlbCondUso").element("rlmCondUso");
  // A memo that gave way to fixed lines is hidden and is left uncut.
  if (mc.visible) mc.text = campos_.cortarLinhas(mc, kAlturaCondicoes);

  Band& corr = r.band("rlbCorrecao");
  Element& mr = corr.element("rlmCorrecao");
  mr.height = campos_.alturaMemo(mr);
  corr.element("rliCorrecao").height = mr.height + 4;
  corr.height = mr.height + 6;
}

// Adds the optional background image. No path, a path that is not a regular file or an image that
// cannot be loaded simply leaves the page without it; the error_code form of the file test reports
// failure without throwing.
void DanfeEventoLayout::marcaDagua(BandReport& r) {
  std::error_code erro;
  if (p_.MarcadAgua.empty() || !std::filesystem::is_regular_file(p_.MarcadAgua, erro)) return;
  auto marca = std::make_shared<QImage>(QString::fromStdString(p_.MarcadAgua));
  if (marca->isNull()) return;
  // Centred across the page; down the page, between its top and the end of the last block that
  // matters for the event.
  const bool ateDestinatario = blocosEvento(e_.tpEvento).marcaAteDestinatario;
  // The sum starts at the top margin, converted to report units, because the bands are printed
  // below it.
  double fim = r.units.fromMillimetres(r.page.marginTopMm);
  for (auto* lista : {&r.pageHeaders, &r.titles, &r.summaries}) {
    for (const Band& b : *lista) {
      if (b.visible) fim += b.height;
      // The recipient's height is added before the loop stops, and the test works by name even
      // when that band is hidden. The second break, after the inner loop, keeps the summary bands
      // out of the sum too.
      if (ateDestinatario && b.name == "rlbDestinatario") break;
    }
    if (ateDestinatario && lista == &r.titles) break;
  }
  // The image's pixel size is used as its size in report units, limited to the page.
  const double largura = std::min<double>(marca->width(), r.pageWidth());
  const double altura = std::min<double>(marca->height(), r.pageHeight());
  platform::report::PageDecoration d;
  d.name = "rliMarcaDagua";
  d.behindBands = true;
  // With an end at 600 and an image 400 high the top is 100. An image taller than the blocks would
  // get a negative top, so it starts at the page's upper edge instead.
  d.elements.push_back(Element::picture("rliMarcaDagua", (r.pageWidth() - largura) / 2,
                                        std::max(0.0, (fim - altura) / 2), largura, altura, marca));
  r.decorations.push_back(std::move(d));
}

}  // namespace fiscal::printing
