/*
 * Builds the report for a printed A4 portrait DANFE, the paper companion of a Brazilian NF-e. Two
 * constant tables and a few measured rows create named elements inside bands; later steps find
 * those elements by name to write texts, set heights and choose fonts. The role tag recorded when
 * an element is created decides which font setting reaches it. The order in montar matters:
 * elements must exist before they are filled, and bands must be complete before fonts are applied.
 * Item rows are written while printing, through callbacks that share one item index kept in the
 * layout object.
 */
#include "fiscal/printing/danfe/danfe_retrato_layout.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/printing/danfe/danfe_retrato_campos.h"
#include "fiscal/printing/danfe/danfe_retrato_regras.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/descricoes_nfe.h"
#include "fiscal/vocabulary/formatadores.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "platform/text.h"

#include <algorithm>
#include <map>

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandKind;
using platform::report::BandReport;
using platform::report::Element;
using platform::report::FontSpec;
using namespace retrato;

// True as soon as one of the three interstate totals is above zero. criarCampos uses it to decide
// which cells exist and preencherTextos to decide which ones to write, so both must go on asking
// this same function.
bool exibePartilha(const nfe::NFe& n) {
  const auto& t = n.Total.ICMSTot;
  return t.vFCPUFDest > platform::Currency() || t.vICMSUFDest > platform::Currency() ||
         t.vICMSUFRemet > platform::Currency();
}

namespace {

// One boxed cell: caption and value, by row of a framed block.
struct Celula {
  // Name of the band that receives the cell; criarCampos looks it up, so the band has to be added
  // before the table is walked.
  const char* banda;
  // Zero-based row inside the block. The cell's top is the block's top plus linha times the common
  // row height, so the rows follow the AltLinhaComun setting without changes to the table.
  int linha;
  // The widths of each row add up to 742, for example 452 + 170 + 120 in the first recipient row.
  // Widening one cell means narrowing another and moving the x of those between them.
  double x, largura;
  const char* legenda;
  // The element's name, not its text. It is also the stem for the names of the divider and the
  // caption, and preencherTextos finds the value by it, so a rename has to be made in both places.
  const char* valor;
  Align alinhamento = Align::Left;
};

// The boxed rows of the first-page blocks, as the authority's A4 portrait arranges them. The
// tax row with the products total and the volume row have rules of their own.
const Celula kCelulas[] = {
    {"rlbEmitente", 0, 0, 452, "NATUREZA DA OPERAÇÃO", "rllNatOperacao"},
    {"rlbEmitente", 0, 452, 290, "", "rllProtocolo", Align::Centre},
    {"rlbEmitente", 1, 0, 248, "INSCRIÇÃO ESTADUAL", "rllInscricaoEstadual"},
    {"rlbEmitente", 1, 248, 248, "INSC.ESTADUAL DO SUBST. TRIBUTÁRIO", "rllInscrEstSubst"},
    {"rlbEmitente", 1, 496, 246, "CNPJ", "rllCNPJ"},

    {"rlbDestinatario", 0, 0, 452, "NOME / RAZÃO SOCIAL", "rllDestNome"},
    {"rlbDestinatario", 0, 452, 170, "CNPJ / CPF", "rllDestCNPJ"},
    {"rlbDestinatario", 0, 622, 120, "DATA DA EMISSÃO", "rllEmissao", Align::Centre},
    {"rlbDestinatario", 1, 0, 362, "ENDEREÇO", "rllDestEndereco"},
    {"rlbDestinatario", 1, 362, 170, "BAIRRO / DISTRITO", "rllDestBairro"},
    {"rlbDestinatario", 1, 532, 90, "CEP", "rllDestCEP"},
    {"rlbDestinatario", 1, 622, 120, "DATA DA SAÍDA / ENTRADA", "rllSaida", Align::Centre},
    {"rlbDestinatario", 2, 0, 322, "MUNICÍPIO", "rllDestCidade"},
    {"rlbDestinatario", 2, 322, 130, "FONE / FAX", "rllDestFone"},
    {"rlbDestinatario", 2, 452, 40, "UF", "rllDestUF"},
    {"rlbDestinatario", 2, 492, 130, "INSCRIÇÃO ESTADUAL", "rllDestIE"},
    {"rlbDestinatario", 2, 622, 120, "HORA DA SAÍDA", "rllHoraSaida", Align::Centre},

    {"rlbImposto", 1, 0, 115, "VALOR DO FRETE", "rllValorFrete", Align::Right},
    {"rlbImposto", 1, 115, 115, "VALOR DO SEGURO", "rllValorSeguro", Align::Right},
    {"rlbImposto", 1, 230, 115, "DESCONTO", "rllDescontos", Align::Right},
    {"rlbImposto", 1, 345, 115, "OUTRAS DESP. ACESS.", "rllAcessorias", Align::Right},
    {"rlbImposto", 1, 460, 116, "VALOR DO IPI", "rllValorIPI", Align::Right},
    {"rlbImposto", 1, 576, 166, "VALOR TOTAL DA NOTA", "rllValorTotal", Align::Right},

    {"rlbTransp", 0, 0, 300, "RAZÃO SOCIAL", "rllTransNome"},
    {"rlbTransp", 0, 300, 130, "FRETE POR CONTA", "rllTransModFrete"},
    {"rlbTransp", 0, 430, 90, "CÓDIGO ANTT", "rllTransCodigoANTT"},
    {"rlbTransp", 0, 520, 80, "PLACA DO VEÍCULO", "rllTransPlaca"},
    {"rlbTransp", 0, 600, 30, "UF", "rllTransUFPlaca"},
    {"rlbTransp", 0, 630, 112, "CNPJ / CPF", "rllTransCNPJ"},
    {"rlbTransp", 1, 0, 430, "ENDEREÇO", "rllTransEndereco"},
    {"rlbTransp", 1, 430, 170, "MUNICÍPIO", "rllTransCidade"},
    {"rlbTransp", 1, 600, 30, "UF", "rllTransUF"},
    {"rlbTransp", 1, 630, 112, "INSCRIÇÃO ESTADUAL", "rllTransIE"},
};

// A field placed at a fixed spot of a band.
struct Fixo {
  const char* banda;
  const char* nome;
  // Measured from the top left corner of the band. These fields do not move with the row height,
  // unlike the cells above.
  double x, y, largura, altura;
  // Font role, remembered by campo and read again in aplicarFontes.
  int tag;
  // The printed text itself, or empty where preencherTextos writes the value later.
  const char* texto;
  Align alinhamento = Align::Left;
};

// Placed after the frames and cells. Some positions depend on frames drawn in criarCampos:
// rllEntradaSaida at 392, 51 sized 18 by 16 sits inside the small frame at 390, 50 sized 22 by 18,
// so the two must move together.
const Fixo kFixos[] = {
    {"rlbEmitente", "rllIdentificacao", 2, 2, 296, 8, kTagLegenda, "IDENTIFICAÇAO DO EMITENTE", Align::Centre},
    {"rlbEmitente", "rllDocumento1", 302, 26, 122, 9, kTagLegenda, "DOCUMENTO AUXILIAR DA", Align::Centre},
    {"rlbEmitente", "rllDocumento2", 302, 35, 122, 9, kTagLegenda, "NOTA FISCAL ELETRÔNICA", Align::Centre},
    {"rlbEmitente", "rllTipoEntrada", 312, 50, 70, 9, kTagLegenda, "0 - ENTRADA"},
    {"rlbEmitente", "rllTipoSaida", 312, 60, 70, 9, kTagLegenda, "1 - SAÍDA"},
    {"rlbEmitente", "rllEntradaSaida", 392, 51, 18, 16, kTagValor, "", Align::Centre},
    {"rlbEmitente", "rllPageNumber", 302, 104, 122, 12, kTagValor, "fl. {page}/{lastpage}", Align::Centre},
    {"rlbEmitente", "rllTituloChave", 429, 42, 200, 8, kTagLegenda, "CHAVE DE ACESSO"},
    {"rlbEmitente", "rllChave", 429, 51, 310, 12, kTagValor, "", Align::Centre},
    {"rlbEmitente", "rllMsgAutenticidade1", 429, 66, 310, 10, kTagAutenticidade, "", Align::Centre},
    {"rlbEmitente", "rllMsgAutenticidade2", 429, 76, 310, 10, kTagAutenticidade, "", Align::Centre},
    {"rlbEmitente", "rllMsgAutenticidade3", 429, 86, 310, 10, kTagAutenticidade, "", Align::Centre},
    {"rlbDestinatario", "rllTituloDestinatario", 0, 0, 300, 9, kTagTitulo, "DESTINATÁRIO / REMETENTE"},
    {"rlbImposto", "rllTituloImposto", 0, 0, 300, 9, kTagTitulo, "CÁLCULO DO IMPOSTO"},
    {"rlbTransp", "rllTituloTransp", 0, 0, 400, 9, kTagTitulo, "TRANSPORTADOR / VOLUMES TRANSPORTADOS"},
    {"rlbDadosAdicionais", "rllTituloDadosAdicionais", 0, 0, 300, 9, kTagTitulo, "DADOS ADICIONAIS"},
    {"rlbDadosAdicionais", "rllTituloInfCompl", 3, 11, 300, 8, kTagLegenda, "INFORMAÇÕES COMPLEMENTARES"},
    {"rlbDadosAdicionais", "rllTituloFisco", 503, 11, 200, 8, kTagLegenda, "RESERVADO AO FISCO"},
};

// Fields whose colours and fonts the status and warning rules fix, beyond the font settings.
const char* const kFontesFixas[] = {"rllXmotivo", "rllHomologacao", "rllCanceladaDenegada", "rllAvisoContingencia",
                                    "rllDadosContingencia", "rllChave", "rlmDadosAdicionais",
                                    "rlmContinuacaoDadosAdicionais"};

// Also used for the tax rates of the item rows, so a change of format here reaches the percentages
// as well as the amounts.
std::string dinheiro(platform::Currency v) { return textoMonetario(v); }
bool dataVazia(const platform::DateTime& d) { return d.isNull(); }

// Both lookups go by name and the result is written to directly, so the band and the element must
// already have been created. Cells that exist only for some notes need the same condition here as
// at their creation.
void definir(BandReport& r, const std::string& banda, const std::string& nome, const std::string& texto) {
  r.band(banda).element(nome).text = texto;
}

}  // namespace

// Works in two steps: the user's size settings first, then the typeface with its correction.
// Because the correction comes second, a value set to 8 points in Courier New prints at 7. Roles
// without a size setting start from the size in desenho.
FontSpec fonteDoPapel(int tag, FontSpec desenho, const Fonte& fonte) {
  FontSpec f = desenho;
  if (tag == kTagValor) {
    // Height is cleared so that the size in points counts; a height above zero would take
    // precedence in the reduction below.
    f.bold = fonte.Negrito;
    f.points = fonte.TamanhoFonteDemaisCampos;
    f.height = 0;
  }
  if (tag == kTagObservacoes) {
    f.points = fonte.TamanhoFonteInformacoesComplementares;
    f.height = 0;
  }
  // Takes one point off in whichever unit the font is sized. A height is in units of 1/96 inch, so
  // a point is 96/72, about 1.33: a height of 16 becomes 14.67, while 7 points become 6. Neither
  // goes below 1.
  const auto menosUmPonto = [&f] {
    if (f.height > 0)
      f.height = std::max(1.0, f.height - 96.0 / 72.0);
    else
      f.points = std::max(1.0, f.points - 1);
  };
  // Courier New replaces the face of every role, the complementary notes included. With the other
  // families the notes keep the face they were designed with, which is why the second branch
  // leaves them out.
  if (fonte.Nome == nfCourierNew) {
    f.name = "Courier New";
    if (tag == 0 || tag == kTagValor || tag == kTagAutenticidade) menosUmPonto();
  } else if (tag != kTagObservacoes) {
    f.name = nomeDaFonte(fonte.Nome);
    if (tag == 3) menosUmPonto();
  }
  return f;
}

// Row height and code column width are brought into their limits once, here, so the geometry below
// can use h_ and larguraCodigo_ without checking again. componente may be null; the contingency
// key is then left empty.
DanfeRetratoLayout::DanfeRetratoLayout(const FyxoNFeDANFeRL& printer, const nfe::NFe& nfe,
                                       const fiscal::FyxoNFe* componente,
                                       const platform::report::FontTable& fonts, bool pdf)
    : p_(printer), n_(nfe), componente_(componente), fonts_(fonts), pdf_(pdf),
      h_(std::clamp(printer.AltLinhaComun, kAlturaLinhaMinima, kAlturaLinhaMaxima)),
      larguraCodigo_(std::clamp(printer.LarguraCodProd, kLarguraCodigoMinima, kLarguraCodigoMaxima)) {}

// The tag is stored before the element is moved away, since its name is needed as the key. Tags
// are kept by name across all bands, so two elements of the same name share one role. Use the
// returned reference before adding anything else to the band, as growth can move its elements.
Element& DanfeRetratoLayout::campo(Band& band, Element e, int tag) {
  tags_[e.name] = tag;
  return band.add(std::move(e));
}

// The font given here is only the role's starting font; aplicarFontes later replaces it according
// to the settings, using the tag recorded by campo.
Element& DanfeRetratoLayout::rotulo(Band& band, std::string nome, double x, double y, double largura, double altura,
                                    std::string texto, int tag, Align alinhamento) {
  return campo(band, Element::label(std::move(nome), x, y, largura, altura, std::move(texto), fontePorTag(tag), alinhamento),
               tag);
}

// Draws one grid cell: a divider on its left, a small caption at the top and an empty value
// resting on the bottom edge. With a row height of 20, row 1 starts at topo + 20 and its value box
// ends at topo + 40. The text is filled in afterwards by name.
void DanfeRetratoLayout::celula(Band& band, double topo, int linha, double x, double largura, const std::string& legenda,
                                const std::string& valor, Align alinhamento, double recuoValor) {
  const int h = h_;
  const double y = topo + linha * h;
  // The first cell of a row has no divider because the block's frame already draws that edge.
  if (x > 0) band.add(Element::line(valor + "Divisor", x, y, x, y + h));
  // The protocol caption has a name of its own since preencherTextos changes its text and
  // visibility along with the value's.
  rotulo(band, valor == "rllProtocolo" ? "rllTituloProtocolo" : valor + "Titulo", x + 3, y + 1, largura - 6, 8, legenda,
         kTagLegenda);
  // The width leaves 3 free at the right edge besides the indent at the left, so right-aligned
  // amounts do not touch the next divider.
  Element& v = rotulo(band, valor, x + recuoValor, y + h - kAlturaValor, largura - recuoValor - 3, kAlturaValor, "",
                      kTagValor, alinhamento);
  // The note's value shows whole: a smaller font, then a second line between the caption and the
  // value's place when the row is tall enough, and a cut only for what still does not fit.
  v.fitMinPoints = kMenorFonteValor;
  // The 9 is the caption's offset of 1 plus its height of 8. What is left between caption and
  // value can take a second line; in a low row the result would be negative, hence the floor at
  // zero.
  v.fitRoomAbove = std::max(0.0, h - kAlturaValor - 9);
}

// Runs the building steps in the order they depend on each other. Texts need the fields from
// criarCampos, and definirObservacoes comes before aplicarFontes because it may add a continuation
// band whose title still needs its font. Footer pointers are collected only once the bands have
// been built.
void DanfeRetratoLayout::montar(BandReport& r) {
  // The access key without the letters in front of it, since the ID attribute holds "NFe" followed
  // by the digits.
  r.title = platform::onlyDigits(n_.infNFe.ID);
  r.page = platform::report::PageSetup::a4Portrait();
  DFeReportFortes::AjustarMargem(r, p_);
  criarCampos(r);
  preencherTextos(r);
  montarLocais(r);
  montarFaturaReal(r);
  montarGrades(r);
  montarVolumes(r);
  montarISSQN(r);
  montarItens(r);
  definirObservacoes(r);
  aplicarFontes(r);
  aplicarFormularioContinuo(r);
  montarMarcaDagua(r);

  // The first-page footers leave later pages: their room goes back to the items.
  std::vector<Band*> primeiraPagina;
  // Only footers visible at this point are remembered, so one hidden on purpose is not switched on
  // by the page callback. The pointers lead into r.pageFooters: a footer band added after this
  // could move the others and leave them invalid.
  for (Band& b : r.pageFooters)
    if (b.visible) primeiraPagina.push_back(&b);
  // Sets visibility both ways, so printing the report again from page 1 brings the footers back.
  r.onNewPage = [primeiraPagina](int pagina) {
    for (Band* b : primeiraPagina) b->visible = pagina == 1;
  };
  posicionarMarcaDagua(r);
}

// Creates the bands and fields of the first-page blocks, mostly without values. Frames and row
// lines come from the Quadro measurements, cells from kCelulas and from the variable tax row, and
// the remaining labels from kFixos.
void DanfeRetratoLayout::criarCampos(BandReport& r) {
  const int h = h_;
  const auto natureza = quadroNatureza(h);
  // The stub goes in ahead of the issuer band so that it is the first page header. Its footer
  // counterpart is added at the very end of this method, after the other footers.
  if (p_.PosCanhoto != prRodape) {
    if (p_.PosCanhotoLayout == prlBarra)
      montarCanhotoBarra(r, BandKind::PageHeader);
    else
      montarCanhoto(r, BandKind::PageHeader);
  }
  Band& emitente = r.addBand(BandKind::PageHeader, "rlbEmitente", kAlturaEmitente + natureza.altura + 2);
  emitente.add(Element::frame("rliEmitente", 0, 0, 300, kAlturaEmitente));
  emitente.add(Element::frame("rliDANFE", 302, 0, 122, kAlturaEmitente));
  emitente.add(Element::frame("rliChave", 426, 0, 316, kAlturaEmitente));
  emitente.add(Element::frame("rliEntradaSaida", 390, 50, 22, 18));
  emitente.add(Element::code128("rlbCodigoBarras", 436, 4, 296, 36, platform::onlyDigits(n_.infNFe.ID)));
  // Shares its place with the authenticity lines, which start at the same height of 66.
  // preencherTextos shows this barcode only for teContingencia and teFSDA, the types for which
  // those lines are hidden.
  emitente.add(Element::code128("rlbCodigoBarrasFS", 436, 66, 296, 28, ""));
  emitente.elements.back().visible = false;
  Element status = Element::label("rllXmotivo", 429, 96, 310, 24, "", {"Arial", 0, 19, true}, Align::Centre);
  status.colour = Qt::red;
  emitente.add(status);
  // The DANFE box's title, number and series keep a design size of their own (tag 0).
  campo(emitente, Element::label("rllDANFE", 302, 4, 122, 20, "DANFE", {"Arial", 0, 16, true}, Align::Centre), 0);
  campo(emitente, Element::label("rllNumNF1", 302, 76, 122, 13, "", {"Arial", 10, 0, true}, Align::Centre), 0);
  campo(emitente, Element::label("rllSERIE1", 302, 90, 122, 13, "", {"Arial", 10, 0, true}, Align::Centre), 0);

  // Adding a band may move the others of its kind: take references once all are in.
  for (const char* nome : {"rlbDestinatario", "rlbRetirada", "rlbEntrega", "rlbFaturaReal", "rlbFatura",
                           "rlbPagamentoReal", "rlbImposto", "rlbTransp"})
    r.addBand(BandKind::Title, nome, 0);
  // Footers start with no height. This one is added before rlbDadosAdicionais, and both before the
  // reference to the latter is taken further down.
  r.addBand(BandKind::PageFooter, "rlbISSQN", 0);
  r.addBand(BandKind::PageFooter, "rlbDadosAdicionais", 0);
  Band& dest = r.band("rlbDestinatario");
  Band& imp = r.band("rlbImposto");
  // The three blocks with a ruled frame. The issuer's starts below its logo and key boxes, the
  // other two below their title line.
  const struct { Band* band; double topo; Quadro quadro; } quadros[] = {
      {&emitente, kAlturaEmitente, natureza},
      {&dest, kTopoQuadro, quadroDestinatario(h)},
      {&imp, kTopoQuadro, quadroImposto(h)},
  };
  // Draws the outer frame and then one horizontal line per inner row limit; divisores holds
  // offsets from the block's top, not from the band's.
  for (const auto& q : quadros) {
    q.band->add(Element::frame(q.band->name + "Quadro", 0, q.topo, kLarguraLinha, q.quadro.altura));
    for (size_t i = 0; i < q.quadro.divisores.size(); ++i) {
      const double y = q.topo + q.quadro.divisores[i];
      q.band->add(Element::line(q.band->name + "Linha" + std::to_string(i + 1), 0, y, kLarguraLinha, y));
    }
    // The issuer band received its full height when it was created, so only the other two are
    // sized from their block.
    if (q.band != &emitente) q.band->height = alturaBanda(static_cast<int>(q.topo), q.quadro);
  }
  // The grey behind the note-total cell.
  imp.elements.insert(imp.elements.begin(), Element::filledRect("rliFundoTotal", kDivisorTotalProdutos, kTopoQuadro + h,
                                                                kLarguraLinha - kDivisorTotalProdutos, h, kCinzaBarra));

  // The issuer's cells hang below its upper boxes and all others below the block's title, so the
  // top depends on the band and the table can keep plain row numbers.
  for (const Celula& c : kCelulas) {
    Band& band = r.band(c.banda);
    celula(band, band.name == "rlbEmitente" ? kAlturaEmitente : kTopoQuadro, c.linha, c.x, c.largura, c.legenda, c.valor,
           c.alinhamento);
  }

  // The captions of the first row; with the destination state's share its cells are narrower, and
  // take the authority's short forms.
  static const std::map<std::string, std::pair<const char*, const char*>> kLegendas = {
      {"rllBaseICMS", {"BASE DE CÁLCULO DO ICMS", "BASE CÁLC. DO ICMS"}},
      {"rllValorICMS", {"VALOR DO ICMS", "VALOR DO ICMS"}},
      {"rllBaseICMSST", {"BASE CÁLC. ICMS SUBST.", "BASE CÁLC. ICMS ST"}},
      {"rllValorICMSST", {"VALOR DO ICMS SUBST.", "VALOR DO ICMS ST"}},
      {"rllValorICMSUFRemet", {"V. ICMS UF REMET.", "V. ICMS UF REMET."}},
      {"rllValorFCPUFDest", {"V. FCP UF DEST.", "V. FCP UF DEST."}},
      {"rllValorICMSUFDest", {"V. ICMS UF DEST.", "V. ICMS UF DEST."}},
      {"rllTotalTributos", {"VALOR APROX. DOS TRIBUTOS", "V. TOT. TRIB."}},
      {"rllTotalProdutos", {"VALOR TOTAL DOS PRODUTOS", "V. TOTAL PRODUTOS"}}};
  // The same test appears in preencherTextos. If the two differed, a value could be written to a
  // cell that was never created, or a cell would stay empty.
  const bool tributos = n_.Total.ICMSTot.vTotTrib > platform::Currency() && p_.ImprimeTributos == trbNormal;
  const bool partilha = exibePartilha(n_);
  // celulas gives the positions and valores the names, matched by index, for the same pair of
  // switches.
  const auto celulas = linhaImpostos(tributos, partilha);
  const auto valores = valoresLinhaImpostos(tributos, partilha);
  for (size_t k = 0; k < celulas.size() && k < valores.size(); ++k) {
    const auto& cel = celulas[k];
    // A cell reaches to the next cell's divider, and the last one to the end of the line. Dividers
    // at 100 and 180 would give the first cell a width of 80.
    const double direita = k + 1 < celulas.size() ? celulas[k + 1].divisor : kLarguraLinha;
    // at throws for a name that is not in the table, so a new cell in valoresLinhaImpostos needs a
    // caption here too.
    const auto& legenda = kLegendas.at(valores[k]);
    celula(imp, kTopoQuadro, 0, cel.divisor, direita - cel.divisor, partilha ? legenda.second : legenda.first,
           valores[k], Align::Right, 7);
    // A caption wider than its narrowed cell takes a smaller font rather than lose its end.
    if (partilha) imp.element(valores[k] + "Titulo").fitMinPoints = 5;
  }

  for (const Fixo& f : kFixos)
    rotulo(r.band(f.banda), f.nome, f.x, f.y, f.largura, f.altura, f.texto, f.tag, f.alinhamento);
  // The sheet number is the layout's own text; every other value is the note's, printed as written.
  emitente.element("rllPageNumber").fields = true;

  montarLogo(emitente);

  // Taken only now that both footers above exist; the stub added at the end of this method may
  // move this band, so the reference is not used after that.
  Band& dados = r.band("rlbDadosAdicionais");
  dados.add(Element::frame("rliDadosAdicionais", 0, kTopoQuadro, kLarguraLinha, kAlturaObservacoes + 12));
  dados.add(Element::line("rliDivisorFisco", 500, kTopoQuadro, 500, kTopoQuadro + kAlturaObservacoes + 12));
  campo(dados, Element::memo("rlmDadosAdicionais", 3, 20, 494, kAlturaObservacoes, "", fontePorTag(kTagObservacoes)),
        kTagObservacoes);
  campo(dados, Element::memo("rlmReservadoFisco", 503, 20, 236, kAlturaObservacoes, "", fontePorTag(kTagObservacoes)),
        kTagObservacoes);
  // Kept hidden until preencherTextos finds a reason to show it. Its colour and font are fixed by
  // its name being in kFontesFixas.
  Element homolog =
      Element::label("rllHomologacao", 0, 60, kLarguraLinha, 24, "", {"Arial", 0, 19, true}, Align::Centre);
  homolog.colour = Qt::gray;
  homolog.visible = false;
  dados.add(homolog);
  // Start of the user and system line under the box. definirObservacoes moves it down again when
  // the notes box is allowed to grow.
  const double rodape = kTopoQuadro + kAlturaObservacoes + 14;
  rotulo(dados, "rllUsuario", 0, rodape, 400, 9, "", kTagLegenda);
  rotulo(dados, "rllSistema", 400, rodape, 342, 9, "", kTagLegenda, Align::Right);
  dados.height = rodape + 10;
  if (p_.PosCanhoto == prRodape) {
    if (p_.PosCanhotoLayout == prlBarra)
      montarCanhotoBarra(r, BandKind::PageFooter);
    else
      montarCanhoto(r, BandKind::PageFooter);
  }
}

// Chooses the text of the protocol cell by emission type. The contingency types on security paper
// print a formatted contingency key instead of a protocol, and offline notes print nothing.
std::string DanfeRetratoLayout::valorProtocolo() const {
  // Number and receipt time joined by a space; the time is converted to the issuer's clock and
  // left out when the note carries no receipt date.
  const auto protocolo = [&] {
    const std::string data =
        dataVazia(n_.procNFe.dhRecbto)
            ? ""
            : platform::formatDateTime("dd/mm/yyyy hh:nn:ss", nfe::HoraDoEmitente(n_, n_.procNFe.dhRecbto));
    return n_.procNFe.nProt + " " + data;
  };
  switch (n_.Ide.tpEmis) {
    case teContingencia:
    case teFSDA:
      return componente_ ? FormatarChaveAcesso(componente_->GerarChaveContingencia(n_)) : std::string();
    case teDPEC:
      // Here the note's own protocol wins and the printer's setting only fills in when it is
      // blank. The default case below is the reverse: a protocol set on the printer replaces the
      // note's.
      return platform::trimmed(n_.procNFe.nProt).empty() ? p_.Protocolo : protocolo();
    case teOffLine: return "";
    default: return !p_.Protocolo.empty() ? p_.Protocolo : protocolo();
  }
}

// Writes everything known before printing starts; item rows are left to textoItem. It also adds
// the two grey warning bars, and these must come before montarItens so that they stand above the
// item header among the column headers.
void DanfeRetratoLayout::preencherTextos(BandReport& r) {
  const auto& ide = n_.Ide;
  const auto& emitente = n_.Emit;
  const auto& ee = emitente.EnderEmit;
  const std::string E = "rlbEmitente";

  // Issuer.
  definir(r, E, "rlmEmitente", p_.ManterNomeImpresso(emitente.xNome, emitente.xFant));
  // One memo with line breaks: address, then telephone, then the site and e-mail on lines of their
  // own when they are set.
  std::string endereco = enderecoComNumero(ee.xLgr, ee.nro) + " " + std::string(platform::trimmed(ee.xCpl)) + " - " +
                         std::string(platform::trimmed(ee.xBairro)) + " - CEP:" + FormatarCEP(ee.CEP) + " - " +
                         ee.xMun + " - " + ee.UF + "\nTEL: " + FormatarFone(ee.fone);
  if (!p_.Site.empty()) endereco += "\n" + p_.Site;
  if (!p_.Email.empty()) endereco += "\n" + p_.Email;
  definir(r, E, "rlmEndereco", endereco);
  definir(r, E, "rllInscricaoEstadual", emitente.IE);
  definir(r, E, "rllInscrEstSubst", emitente.IEST);
  definir(r, E, "rllCNPJ", FormatarCNPJouCPF(emitente.CNPJCPF));

  // DANFE box and key. Courier's wide figures take the key label a point lower before it is
  // fitted to its box.
  definir(r, E, "rllNumNF1", textoNumero(ide.nNF, p_.FormatarNumeroDocumento));
  definir(r, E, "rllSERIE1", textoSerie(ide.serie));
  definir(r, E, "rllEntradaSaida", tpNFToStr(ide.tpNF));
  definir(r, E, "rllNatOperacao", ide.natOp);
  Element& chave = r.band(E).element("rllChave");
  chave.text = FormatarChaveAcesso(n_.infNFe.ID);
  chave.font = fonteDoPapel(kTagValor, fontePorTag(kTagValor), p_.Fonte);
  // fonteDoPapel has already taken one point off for Courier New, so a setting of 10 points starts
  // the fitting at 8.
  if (p_.Fonte.Nome == nfCourierNew) chave.font.points = std::max(1.0, chave.font.points - 1);
  // The right edge of the key box minus the label's left: 742 - 429 = 313. Ten of that are kept as
  // margin, so the key is fitted to 303.
  const double caixaChave = 426 + 316 - chave.left;
  // Hands over a measuring function, so each size tried is judged with the real font and the
  // formatted key with its spaces. rllChave is in kFontesFixas, which keeps aplicarFontes from
  // undoing the size found.
  chave.font.points = tamanhoFonteChave(static_cast<int>(chave.font.points), static_cast<int>(caixaChave - 10),
                                        [&](int pt) {
                                          FontSpec f = chave.font;
                                          f.points = pt;
                                          return fonts_.width(f, r.units, chave.text);
                                        });

  // Status and protocol.
  const bool dpecSemProtocolo = ide.tpEmis == teDPEC && platform::trimmed(n_.procNFe.nProt).empty();
  // One decision for the whole sheet: the red status label, the protocol's visibility, the grey
  // bar and the homologation notice all follow from it.
  const Situacao s = situacao(p_.Cancelada, n_.procNFe.cStat, n_.procNFe.xMotivo, ide.tpEmis);
  Element& status = r.band(E).element("rllXmotivo");
  status.visible = s.rotuloVisivel;
  status.text = s.rotulo;
  Element& legenda = r.band(E).element("rllTituloProtocolo");
  Element& protocolo = r.band(E).element("rllProtocolo");
  legenda.text = legendaProtocolo(ide.tpEmis, dpecSemProtocolo, s);
  protocolo.text = valorProtocolo();
  legenda.visible = protocolo.visible = s.protocoloVisivel;
  // The barcode gets the raw contingency key while valorProtocolo prints the formatted one.
  // Without a component there is no key and the barcode stays hidden.
  if (ide.tpEmis == teContingencia || ide.tpEmis == teFSDA) {
    Element& fs = r.band(E).element("rlbCodigoBarrasFS");
    fs.text = componente_ ? componente_->GerarChaveContingencia(n_) : std::string();
    fs.visible = !fs.text.empty();
  }
  const bool autenticidade =
      ide.tpEmis == teDPEC ||
      (ide.tpEmis != teContingencia && ide.tpEmis != teFSDA && ide.tpEmis != teOffLine && n_.procNFe.cStat > 0);
  const char* linhas[] = {"Consulta de autenticidade no portal nacional da NF-e", "www.nfe.fazenda.gov.br/portal",
                          "ou no site da Sefaz Autorizadora"};
  for (int i = 0; i < 3; ++i) {
    Element& l = r.band(E).element("rllMsgAutenticidade" + std::to_string(i + 1));
    l.text = linhas[i];
    // DPEC notes show only the first two lines, as the third names the state authority's site.
    // Other types that qualify show all three once a status code is present.
    l.visible = autenticidade && (ide.tpEmis != teDPEC || i < 2);
  }

  // The grey bars under the titles, on every page.
  Band& barra = r.addBand(BandKind::ColumnHeader, "rlbCanceladaDenegada", 22);
  barra.add(Element::filledRect("rliCanceladaDenegada", 0, 2, kLarguraLinha, 18, Qt::gray));
  Element textoBarra =
      Element::label("rllCanceladaDenegada", 0, 3, kLarguraLinha, 16, s.barra, {"Arial", 0, 16, true}, Align::Centre);
  textoBarra.colour = Qt::white;
  barra.add(textoBarra);
  barra.visible = !s.barra.empty();

  // A contingency bar for every type but the normal one, except a DPEC note that already has its
  // protocol.
  const bool contingenciaVisivel = ide.tpEmis != teNormal && !(ide.tpEmis == teDPEC && !dpecSemProtocolo);
  Band& aviso = r.addBand(BandKind::ColumnHeader, "rlbAvisoContingencia", 34);
  aviso.add(Element::filledRect("rliAvisoContingencia", 0, 2, kLarguraLinha, 18, Qt::gray));
  Element textoAviso =
      Element::label("rllAvisoContingencia", 0, 3, kLarguraLinha, 16,
                     ide.tpEmis == teDPEC
                         ? "DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal do Brasil"
                         : "DANFE em Contingência - Impresso em decorrência de problemas técnicos",
                     {"Arial", 0, 16, true}, Align::Centre);
  textoAviso.colour = Qt::white;
  aviso.add(textoAviso);
  // Needs both the start time and the reason; with either one missing, a line of zeros is printed
  // in its place.
  const std::string entrada =
      !dataVazia(ide.dhCont) && !ide.xJust.empty()
          ? "Data / Hora da entrada em contingência: " + platform::formatDateTime("dd/mm/yyyy hh:nn:ss", ide.dhCont) +
                " Motivo contingência: " + ide.xJust
          : "Data / Hora da entrada em contingência: 00/00/0000 00:00:00  Motivo: ";
  aviso.add(Element::label("rllDadosContingencia", 0, 22, kLarguraLinha, 10, entrada, {"Arial", 0, 8}, Align::Centre));
  aviso.visible = contingenciaVisivel;

  // Recipient.
  const auto& d = n_.Dest;
  const std::string D = "rlbDestinatario";
  definir(r, D, "rllDestNome", d.xNome);
  // A foreign identifier replaces the CNPJ or CPF and is printed unformatted.
  definir(r, D, "rllDestCNPJ", !d.idEstrangeiro.empty() ? d.idEstrangeiro : FormatarCNPJouCPF(d.CNPJCPF));
  definir(r, D, "rllDestIE", d.IE);
  const auto& ed = d.EnderDest;
  definir(r, D, "rllDestEndereco", enderecoComNumero(ed.xLgr, ed.nro) + (ed.xCpl.empty() ? "" : " " + ed.xCpl));
  definir(r, D, "rllDestBairro", ed.xBairro);
  definir(r, D, "rllDestCidade", ed.xMun);
  definir(r, D, "rllDestUF", ed.UF);
  // A postal code of zero counts as not given and leaves the cell blank, rather than printing a
  // formatted zero.
  definir(r, D, "rllDestCEP", ed.CEP ? FormatarCEP(ed.CEP) : "");
  definir(r, D, "rllDestFone", FormatarFone(ed.fone));
  // Dates and times as the issuer's wall clock shows them, beside the protocol's, whatever zone
  // this machine keeps.
  definir(r, D, "rllEmissao", platform::formatDateTime("dd/mm/yyyy", nfe::HoraDoEmitente(n_, ide.dEmi)));
  const platform::DateTime saida = nfe::HoraDoEmitente(n_, ide.dSaiEnt);
  definir(r, D, "rllSaida", dataVazia(ide.dSaiEnt) ? "" : platform::formatDateTime("dd/mm/yyyy", saida));
  // Version 2.0 of the NF-e layout carries the exit time in a field apart from the exit date; for
  // other versions it is the time part of dSaiEnt, already on the issuer's clock.
  const platform::DateTime hora = n_.infNFe.Versao == 2.0 ? ide.hSaiEnt : saida;
  definir(r, D, "rllHoraSaida", hora.time == platform::Time{} ? "" : platform::formatDateTime("hh:nn:ss", hora));

  // Taxes.
  const auto& t = n_.Total.ICMSTot;
  const std::string I = "rlbImposto";
  // Cells that are present on every note. Zero totals are written as amounts too; only the
  // optional cells below depend on their values.
  const struct { const char* nome; platform::Currency v; } valores[] = {
      {"rllBaseICMS", t.vBC},         {"rllValorICMS", t.vICMS},   {"rllBaseICMSST", t.vBCST},
      {"rllValorICMSST", t.vST},      {"rllTotalProdutos", t.vProd}, {"rllValorFrete", t.vFrete},
      {"rllValorSeguro", t.vSeg},     {"rllDescontos", t.vDesc},   {"rllAcessorias", t.vOutro},
      {"rllValorIPI", t.vIPI},        {"rllValorTotal", t.vNF}};
  for (const auto& v : valores) definir(r, I, v.nome, dinheiro(v.v));
  if (t.vTotTrib > platform::Currency() && p_.ImprimeTributos == trbNormal)
    definir(r, I, "rllTotalTributos", dinheiro(t.vTotTrib));
  if (exibePartilha(n_)) {
    definir(r, I, "rllValorICMSUFRemet", dinheiro(t.vICMSUFRemet));
    definir(r, I, "rllValorFCPUFDest", dinheiro(t.vFCPUFDest));
    definir(r, I, "rllValorICMSUFDest", dinheiro(t.vICMSUFDest));
  }

  // Transport, but for its volumes.
  const auto& tr = n_.Transp;
  const std::string T = "rlbTransp";
  bool versaoOk = false;
  definir(r, T, "rllTransModFrete", modFreteToDesStr(tr.modFrete, DblToVersaoDF(versaoOk, n_.infNFe.Versao)));
  definir(r, T, "rllTransNome", tr.Transporta.xNome);
  definir(r, T, "rllTransCNPJ", FormatarCNPJouCPF(tr.Transporta.CNPJCPF));
  definir(r, T, "rllTransIE", tr.Transporta.IE);
  definir(r, T, "rllTransEndereco", tr.Transporta.xEnder);
  definir(r, T, "rllTransCidade", tr.Transporta.xMun);
  definir(r, T, "rllTransUF", tr.Transporta.UF);
  definir(r, T, "rllTransCodigoANTT", tr.veicTransp.RNTC);
  definir(r, T, "rllTransPlaca", tr.veicTransp.placa);
  definir(r, T, "rllTransUFPlaca", tr.veicTransp.UF);

  // Footer.
  Band& dados = r.band("rlbDadosAdicionais");
  dados.element("rlmReservadoFisco").text = n_.procNFe.xMsg;
  Element& sistema = dados.element("rllSistema");
  sistema.text = p_.Sistema;
  sistema.visible = !p_.Sistema.empty();
  Element& usuario = dados.element("rllUsuario");
  usuario.text = "DATA / HORA DA IMPRESSÃO: " + platform::formatDateTime("dd/mm/yyyy hh:nn:ss", p_.Relogio().now()) +
                 " - " + p_.Usuario;
  // The print time is part of this label, so it disappears together with the user when no user is
  // set.
  usuario.visible = !p_.Usuario.empty();
  Element& homolog = dados.element("rllHomologacao");
  // The notice that comes with the note's situation takes precedence; the general test-environment
  // text is only used when there is none.
  if (!s.avisoHomologacao.empty()) {
    homolog.text = s.avisoHomologacao;
    homolog.visible = true;
  } else if (ide.tpAmb == taHomologacao) {
    homolog.text = "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL";
    homolog.visible = true;
  }
}

namespace {

// One item column: its left divider, where its caption and its value stand, and the caption.
struct Coluna {
  double divisor;
  // Kept apart from the value's position because the code and description columns place their
  // captions independently of their values.
  double legendaEsquerda, legendaLargura;
  double valorEsquerda, valorLargura;
  std::string legenda;
  // Asks montarItens for a two-line caption. If the text has no line break of its own, it is
  // wrapped to the column's width.
  bool legendaDuasLinhas;
  std::string valor;
  Align alinhamento;
};

// A column between two dividers: caption 1 inside them, value 2 inside.
Coluna entre(double divisor, double proximo, std::string legenda, std::string valor, Align alinhamento) {
  // With dividers at 272 and 300 the caption runs from 273 for 26 and the value from 274 for 24. A
  // line break in the caption is what marks it as two-line.
  const bool duas = legenda.find('\n') != std::string::npos;
  return {divisor,  divisor + 1,         proximo - divisor - 2, divisor + 2, proximo - divisor - 4, std::move(legenda),
          duas,     std::move(valor),    alinhamento};
}

// Lists the item columns from left to right. The code and description columns move with the code
// width, the value columns with the presence of a discount, and the rest stand at fixed places.
// The header and the item rows are both drawn from this list, which keeps their dividers aligned.
std::vector<Coluna> colunasItens(const FyxoNFeDANFeRL& p, const nfe::NFe& n, int larguraCodigo) {
  const auto cod = colunasCodigo(larguraCodigo);
  const bool desconto = p.ManterColunaDesconto(n.Total.ICMSTot.vDesc.toDouble());
  const auto val = colunasValores(desconto);
  // Issuers under the simplified regime, MEI included, report a CSOSN code, so their column names
  // both codes.
  const bool simples = n.Emit.CRT == crtSimplesNacional || n.Emit.CRT == crtMEI;
  constexpr double kCST = 272, kCFOP = 300, kUnidade = 326, kQuantidade = 354;
  std::vector<Coluna> c{
      {0, 1, double(cod.larguraCodigo), 1, double(cod.larguraCodigo), cod.legendaCodigo.texto,
       cod.legendaCodigo.duasLinhas, "txtCodigo", Align::Left},
      {double(cod.divisorCodigo), double(cod.legendaDescricaoEsquerda), double(cod.legendaDescricaoLargura),
       double(cod.descricaoEsquerda), double(cod.descricaoLargura), cod.legendaDescricao.texto,
       cod.legendaDescricao.duasLinhas, "txtDescricao", Align::Left},
      entre(kDivisorNCM, kCST, "NCM / SH", "txtNCM", Align::Centre),
      entre(kCST, kCFOP, simples ? "CSOSN\n/ CST" : "CST", "txtCST", Align::Centre),
      entre(kCFOP, kUnidade, "CFOP", "txtCFOP", Align::Centre),
      entre(kUnidade, kQuantidade, "UNID.", "txtUnidade", Align::Centre),
  };
  // These columns use one box for caption and value, measured by colunasValores, instead of the
  // insets of entre.
  const auto valor = [&c](double divisor, double esquerda, double largura, const Legenda& legenda, const char* nome) {
    c.push_back({divisor, esquerda, largura, esquerda, largura, legenda.texto, legenda.duasLinhas, nome, Align::Right});
  };
  valor(kQuantidade, val.quantidadeEsquerda, val.quantidadeLargura, val.legendaQuantidade, "txtQuantidade");
  valor(val.divisorUnitario, val.unitarioEsquerda, val.unitarioLargura, val.legendaUnitario, "txtValorUnitario");
  valor(val.divisorTotal, val.totalEsquerda, val.totalLargura, val.legendaTotal, "txtValorTotal");
  if (desconto) {
    // Two units past the end of the total, so the discount column begins wherever the total ends
    // in the narrower arrangement.
    const double divisor = val.totalEsquerda + val.totalLargura + 2;
    c.push_back(entre(divisor, kDescontoDireita, "DESCONTO", "txtValorDesconto", Align::Right));
  }
  const struct { double x, proximo; const char* legenda; const char* valor; } resto[] = {
      {556, 600, "BASE\nCÁLC. ICMS", "txtBaseICMS"}, {600, 640, "VALOR\nI.C.M.S.", "txtValorICMS"},
      {640, 680, "VALOR\nI.P.I.", "txtValorIPI"},     {680, 711, "ALÍQ.\nICMS", "txtAliqICMS"},
      {711, kLarguraLinha, "ALÍQ.\nIPI", "txtAliqIPI"}};
  for (const auto& r : resto) c.push_back(entre(r.x, r.proximo, r.legenda, r.valor, Align::Right));
  return c;
}

}  // namespace

// Adds the header repeated over the items and the sub-detail that prints one row per item,
// followed by its optional extra text. The callbacks keep a pointer to this layout, so it has to
// live until the report has been printed.
void DanfeRetratoLayout::montarItens(BandReport& r) {
  const auto colunas = colunasItens(p_, n_, larguraCodigo_);
  const bool temItens = n_.Det.Count() > 0;

  Band& cab = r.addBand(BandKind::ColumnHeader, "rlbCabecalhoItens", 42);
  rotulo(cab, "lblDadosDoProduto", 0, 1, 500, 9, "DADOS DO PRODUTO / SERVIÇOS", kTagTitulo);
  cab.add(Element::filledRect("rliFundoItens", 0, 11, kLarguraLinha, 30, kCinzaBarra));
  cab.add(Element::frame("rliCabecalhoItens", 0, 11, kLarguraLinha, 31));
  // Captions of one line stand at 18; of two lines, at 14 and 21, each line a label of its own so
  // the row keeps its height whatever the face.
  const FontSpec fonteLegenda = fonteDoPapel(kTagLegenda, fontePorTag(kTagLegenda), p_.Fonte);
  for (const auto& c : colunas) {
    if (c.divisor > 0) cab.add(Element::line(c.valor + "Divisor", c.divisor, 11, c.divisor, 42));
    std::vector<std::string> linhas;
    // Splits the caption at its line breaks. "VALOR\nI.P.I." gives two lines; a caption without a
    // break gives one and may still be wrapped below.
    for (size_t ini = 0;;) {
      const size_t fim = c.legenda.find('\n', ini);
      linhas.push_back(c.legenda.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
      if (fim == std::string::npos) break;
      ini = fim + 1;
    }
    if (c.legendaDuasLinhas && linhas.size() == 1) {
      linhas = fonts_.wrap(fonteLegenda, fonteLegenda.sizeInUnits(r.units), c.legenda, c.legendaLargura);
      // A face too wide for two lines keeps the rest on the second, clipped at the column.
      for (size_t i = 2; i < linhas.size(); ++i) linhas[1] += " " + linhas[i];
      if (linhas.size() > 2) linhas.resize(2);
    }
    // A caption that turned out to fit on one line, or was never meant for two, goes back to a
    // single line with its breaks turned into spaces.
    if (!c.legendaDuasLinhas || linhas.size() < 2) linhas = {platform::replaceAll(c.legenda, "\n", " ")};
    // Both lines get the same name, so aplicarFontes finds the same role for each of them.
    for (size_t i = 0; i < linhas.size(); ++i)
      rotulo(cab, c.valor + "Titulo", c.legendaEsquerda, linhas.size() == 1 ? 18 : 14 + 7 * double(i), c.legendaLargura,
             7, linhas[i], kTagLegenda, Align::Centre);
  }
  // Later pages without items need no header, for instance when only the notes continue there. On
  // pages with one, the title is rewritten each time, so it is right again when printing restarts
  // at page 1.
  cab.beforePrint = [temItens](platform::report::BandEvent& ev) {
    if (ev.page > 1 && !temItens) {
      ev.print = false;
      return;
    }
    ev.band.element("lblDadosDoProduto").text =
        ev.page > 1 ? "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS" : "DADOS DO PRODUTO / SERVIÇOS";
  };

  platform::report::SubDetail sub;
  sub.name = "subItens";
  // Starts one before the first item because next advances before it tests: with two items it
  // gives 0 and 1 and then stops at 2. An empty list ends at once.
  sub.open = [this] { numItem_ = -1; };
  sub.next = [this] { return ++numItem_ < n_.Det.Count(); };
  Band itens("rlbItens", BandKind::SubDetail, alturaLinhaItem(p_.EspacoEntreProdutos));
  // Added first so that it lies beneath the lines and values; textoItem turns it on for alternate
  // rows.
  Element fundo = Element::filledRect("rliFundoItem", 0, 0, kLarguraLinha, itens.height, kCinzaDestaque);
  fundo.visible = false;
  itens.add(fundo);
  itens.add(Element::line("rliItemEsquerda", 0, 0, 0, itens.height));
  itens.add(Element::line("rliItemDireita", kLarguraLinha, 0, kLarguraLinha, itens.height));
  // The dividers first, one run of lines the painter draws at once; then the values.
  for (const auto& c : colunas)
    if (c.divisor > 0) itens.add(Element::line(c.valor + "Divisor", c.divisor, 0, c.divisor, itens.height));
  for (const auto& c : colunas) {
    const FontSpec fonte = fontePorTag(kTagItem);
    itens.add(c.valor == "txtDescricao"
                  ? Element::memo(c.valor, c.valorEsquerda, 1, c.valorLargura, itens.height - 1, "", fonte)
                  : Element::label(c.valor, c.valorEsquerda, 1, c.valorLargura, itens.height - 1, "", fonte,
                                   c.alinhamento));
  }
  itens.beforePrint = [this](platform::report::BandEvent& ev) { textoItem(ev.band); };
  // Printed after the item row and before next is called again, so numItem_ still points to the
  // same item.
  Band infAd("RLBandInfAd", BandKind::SubDetail, 10);
  infAd.add(Element::memo("rlmObsItem", 4, 0, kLarguraLinha - 8, 10, "", fontePorTag(kTagItem)));
  infAd.add(Element::line("rliInfAdEsquerda", 0, 0, 0, 10));
  infAd.add(Element::line("rliInfAdDireita", kLarguraLinha, 0, kLarguraLinha, 10));
  infAd.beforePrint = [this](platform::report::BandEvent& ev) {
    std::string texto(platform::trimmed(n_.Det[numItem_].infAdProd));
    const std::string quebra = p_.CaractereQuebraDeLinha();
    // Turns the configured break mark into a real line break. With ";" as the mark, "A;B" is found
    // at 1 and the search goes on at 3, after the two characters put in. An empty mark is excluded
    // because it would match at every position and never end.
    for (size_t pos = 0; !quebra.empty() && (pos = texto.find(quebra, pos)) != std::string::npos; pos += 2)
      texto.replace(pos, quebra.size(), "\r\n");
    // Skipped for items without extra text, and for settings that do not ask for it in a band of
    // its own.
    ev.print = !texto.empty() && p_.ExibeInforAdicProduto == infSeparadamente;
    ev.band.element("rlmObsItem").text = texto;
  };
  sub.bands.push_back(std::move(itens));
  sub.bands.push_back(std::move(infAd));
  r.subDetails.push_back(std::move(sub));
}

// Fills the row for the item at numItem_; it runs just before each row is printed and reuses the
// same band, so every field is written again, blank ones included.
void DanfeRetratoLayout::textoItem(Band& band) const {
  const auto& det = n_.Det[numItem_];
  const auto& prod = det.Prod;
  const auto& icms = det.Imposto.ICMS;
  // Ignores names that are not in the band, as txtValorDesconto exists only when the discount
  // column is shown.
  const auto texto = [&band](const char* nome, std::string v) {
    if (auto it = std::find_if(band.elements.begin(), band.elements.end(), [&](const Element& e) { return e.name == nome; });
        it != band.elements.end())
      it->text = std::move(v);
  };
  texto("txtCodigo", p_.ManterCodigo(prod.cEAN, prod.cProd));
  texto("txtDescricao", p_.ManterXProd(n_, numItem_));
  texto("txtNCM", prod.NCM);
  // Goods print the origin digit followed by the CST or CSOSN code; an item with a service list
  // code has no such situation and leaves the cell blank.
  texto("txtCST", det.Imposto.ISSQN.cListServ.empty() ? OrigToStr(icms.orig) + p_.ManterCst(n_.Emit.CRT, icms.CSOSN, icms.CST)
                                                      : std::string());
  texto("txtCFOP", prod.CFOP);
  std::string unidade = prod.uCom, quantidade = p_.FormatarQuantidade(prod.qCom.toDouble()),
              unitario = p_.FormatarValorUnitario(prod.vUnCom);
  // The commercial unit is the default. This setting replaces unit, quantity and price together,
  // so that the three always describe the same measure.
  if (p_.ImprimeValor == iuTributavel) {
    unidade = prod.uTrib;
    quantidade = p_.FormatarQuantidade(prod.qTrib.toDouble());
    unitario = p_.FormatarValorUnitario(prod.vUnTrib);
  } else if (p_.ImprimeValor == iuComercialETributavel && prod.uCom != prod.uTrib) {
    // Both measures are combined only when the units differ; with equal units the commercial
    // values stand alone.
    unidade = p_.ManterUnidades(prod.uCom, prod.uTrib);
    quantidade = p_.ManterQuantidades(prod.qCom.toDouble(), prod.qTrib.toDouble());
    unitario = p_.ManterValoresUnitarios(prod.vUnCom, prod.vUnTrib);
  }
  texto("txtUnidade", unidade);
  texto("txtQuantidade", quantidade);
  texto("txtValorUnitario", unitario);
  texto("txtValorTotal", dinheiro(prod.vProd));
  texto("txtValorDesconto", dinheiro(prod.vDesc));
  texto("txtBaseICMS", dinheiro(icms.vBC));
  texto("txtValorICMS", dinheiro(icms.vICMS));
  texto("txtValorIPI", dinheiro(det.Imposto.IPI.vIPI));
  texto("txtAliqICMS", dinheiro(icms.pICMS));
  texto("txtAliqIPI", dinheiro(det.Imposto.IPI.pIPI));
  // Counting from zero, odd indexes are shaded: the second row, the fourth and so on.
  band.element("rliFundoItem").visible = p_.AlternaCoresProdutos && numItem_ % 2 == 1;
}

// Divides the complementary information between the footer box and a continuation after the items.
// Everything is measured with the final font, which is why the memo's font is set here and not in
// aplicarFontes.
void DanfeRetratoLayout::definirObservacoes(BandReport& r) {
  Band& dados = r.band("rlbDadosAdicionais");
  Element& memo = dados.element("rlmDadosAdicionais");
  memo.font = fonteDoPapel(kTagObservacoes, memo.font, p_.Fonte);
  const std::string texto = p_.ManterInformacoesDadosAdicionais(n_);
  const double em = memo.font.sizeInUnits(r.units);
  const double linha = fonts_.lineHeight(memo.font, em);
  // Height of a text once wrapped to the memo's width: the number of lines times the line height.
  const auto altura = [&](const std::string& t) { return double(fonts_.wrap(memo.font, em, t, memo.width).size()) * linha; };

  retrato::DivisaoObservacoes d;
  if (p_.ExpandirDadosAdicionaisAuto) {
    // The box grows with its text, but a footer taller than the page's body would never leave
    // room for the items: past its limit the text continues after the items as it would unexpanded.
    Element& fisco = dados.element("rlmReservadoFisco");
    // Used for measuring only. The field itself receives the same font later, in aplicarFontes.
    const FontSpec fonteFisco = fonteDoPapel(kTagObservacoes, fisco.font, p_.Fonte);
    const double emFisco = fonteFisco.sizeInUnits(r.units);
    const double fiscoAltura = double(fonts_.wrap(fonteFisco, emFisco, fisco.text, fisco.width).size()) *
                               fonts_.lineHeight(fonteFisco, emFisco);
    const double necessaria = std::max(altura(texto), fiscoAltura);
    // The taller of the two texts sets a common height, up to the limit. If the notes need 90 and
    // the authority's message 120, both memos become 120.
    memo.height = std::min(kAlturaObservacoesExpandida, necessaria);
    fisco.height = memo.height;
    // The small tolerance keeps a text whose height equals the box from being split by rounding in
    // the multiplication.
    d = dividirObservacoes(texto, [&](const std::string& t) { return altura(t) <= memo.height + 1e-6; });
    // Both boxes end 10 below the memo; the footer texts stand just under them.
    const Element& legenda = dados.element("rllTituloInfCompl");
    // With the memo at 20 and the caption at 11 this is the memo's height plus 19, so a memo of
    // 100 gives a box of 119. Frame and divider take the same value to end together.
    const double caixa = memo.top + memo.height - legenda.top + 10;
    Element& quadro = dados.element("rliDadosAdicionais");
    quadro.height = caixa;
    Element& divisor = dados.element("rliDivisorFisco");
    divisor.height = caixa;
    const double rodape = quadro.top + caixa + 2;
    dados.element("rllUsuario").top = rodape;
    dados.element("rllSistema").top = rodape;
    // The band has to grow with its contents, as the room left for items depends on the footer's
    // height.
    dados.height = rodape + 10;
  } else {
    // The box keeps the height it was created with, and whatever does not fit goes to the
    // continuation.
    d = dividirObservacoes(texto, [&](const std::string& t) { return altura(t) <= memo.height + 1e-6; });
  }
  memo.text = d.quadro;
  if (!d.continua) return;
  Band& cont = r.addBand(BandKind::Summary, "rlbContinuacaoInformacoesComplementares", 0);
  rotulo(cont, "rllContinuacao", 0, 2, 500, 9, "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES", kTagTitulo);
  Element m = Element::memo("rlmContinuacaoDadosAdicionais", 3, 13, 736, 10, d.continuacao, memo.font);
  // At least one line, so the frame never collapses even if wrapping returns nothing.
  const double alturaTexto = std::max<size_t>(1, fonts_.wrap(m.font, em, m.text, m.width).size()) * linha;
  m.height = alturaTexto;
  cont.add(m);
  // The frame's bottom stands 2 under the memo, its sides reaching it.
  cont.add(Element::frame("rliContinuacao", 0, 12, kLarguraLinha, alturaTexto + 1 + 2));
  // For a text 20 high the memo runs from 13 to 33, the frame ends at 35 and the band at 36,
  // leaving 1 below the frame.
  cont.height = 12 + alturaTexto + 4;
  const bool primeiraPagina = p_.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina;
  // Unless the setting allows the continuation on the first page, it is pushed to a new one. When
  // the items have already carried printing past page 1, no further break is needed.
  cont.beforePrint = [primeiraPagina](platform::report::BandEvent& ev) {
    ev.band.newPageBefore = !primeiraPagina && ev.page == 1;
  };
}

// Applies the font settings to labels and memos by their recorded role. Run it once only:
// reductions start from the current font, so a second pass would shrink some labels again and
// narrow the PDF values further.
void DanfeRetratoLayout::aplicarFontes(BandReport& r) {
  const bool courier = p_.Fonte.Nome == nfCourierNew;
  const auto aplicar = [&](Band& band) {
    for (Element& e : band.elements) {
      if (e.kind != platform::report::ElementKind::Label && e.kind != platform::report::ElementKind::Memo) continue;
      if (std::find(std::begin(kFontesFixas), std::end(kFontesFixas), e.name) != std::end(kFontesFixas)) continue;
      if (e.name == "rlmEmitente") {
        e.font.points = p_.Fonte.TamanhoFonteRazaoSocial;
        e.font = fonteDoPapel(kTagNome, e.font, p_.Fonte);
        continue;
      }
      // An unset size falls back to 7 points. Role 0 has no size setting in fonteDoPapel, so the
      // size given here stands, less one point in Courier New.
      if (e.name == "rlmEndereco") {
        e.font.points = p_.Fonte.TamanhoFonteEndereco > 0 ? p_.Fonte.TamanhoFonteEndereco : 7;
        e.font = fonteDoPapel(0, e.font, p_.Fonte);
        continue;
      }
      // Elements added without campo have no recorded role and are treated as 0, which changes the
      // face but applies no size setting.
      const auto tag = tags_.find(e.name);
      const int t = tag == tags_.end() ? 0 : tag->second;
      e.font = fonteDoPapel(t, e.font, p_.Fonte);
      // In a PDF the left-aligned values are narrower, their left edge kept.
      if (t == kTagValor && e.align == Align::Left && pdf_) e.width = std::max(0.0, e.width - 10);
    }
  };
  // Item rows are not in this list, so they keep the font from fontePorTag that montarItens gave
  // them.
  for (auto* lista : {&r.pageHeaders, &r.titles, &r.columnHeaders, &r.summaries, &r.pageFooters})
    for (Band& b : *lista) aplicar(b);
  // The note number loses three more points in Courier New, whose wide figures would overrun the
  // box. A 10-point label is at 9 after the loop and ends at 6; it is moved down by 1 to make up
  // for the smaller height.
  if (courier) {
    Element& numero = r.band("rlbEmitente").element("rllNumNF1");
    numero.font.points = std::max(1.0, numero.font.points - 3);
    numero.top += 1;
  }
}

}  // namespace fiscal::printing
