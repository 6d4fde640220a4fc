#include "fiscal/printing/danfe/danfe_paisagem_layout.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/printing/danfe/danfe_retrato_campos.h"
#include "fiscal/printing/danfe/danfe_retrato_regras.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/vocabulary/descricoes_nfe.h"
#include "platform/text.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <unordered_map>

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandKind;
using platform::report::BandReport;
using platform::report::Element;
using platform::report::ElementKind;
using platform::report::FontSpec;

namespace paisagem {

int alturaLinhaItem(TNomeFonte fonte, int espacoEntreProdutos) {
  const int base = fonte == nfCourierNew ? 10 : 11;
  // Never taller than a sixth of the page, whatever the settings ask.
  return espacoEntreProdutos > base + 2 ? std::min(espacoEntreProdutos, 130) : base;
}

GradePaisagem grade(int quantidade) {
  GradePaisagem g;
  g.preenchidos = std::clamp(quantidade, 0, 15);
  g.linhas = std::max(1, (g.preenchidos + 4) / 5);
  g.alturaQuadro = 27 + 12 * (g.linhas - 1);
  g.alturaBanda = g.alturaQuadro + 1;
  g.tituloCurto = g.preenchidos < 6;
  return g;
}

PosicaoCanhoto posicaoCanhoto(TPosRecibo pos, double margemEsquerda) {
  PosicaoCanhoto p;
  if (pos == prRodape) {
    p.divisao = margemEsquerda + kLarguraBanda;
    p.canhoto = p.divisao + kLarguraDivisao;
    p.deslocamentoBandas = 0;
  } else {
    p.canhoto = margemEsquerda;
    p.divisao = margemEsquerda + kLarguraCanhoto;
    p.deslocamentoBandas = kLarguraCanhoto + kLarguraDivisao;
  }
  return p;
}

}  // namespace paisagem

using namespace paisagem;

namespace {

// The turned titles' column at each block's left: 27 across the landscape, given in the
// portrait's units since the blocks are laid out there before they are stretched.
constexpr double kColunaTituloPaisagem = 27;
constexpr double kColunaTitulo = kColunaTituloPaisagem * retrato::kLarguraLinha / kLarguraBanda;
constexpr double kTopoTituloRetrato = 10;
constexpr double kAlturaCabecalhoSeguintes = 35;
constexpr double kLarguraLogoExpandido = 450;
constexpr double kDiferencaPDF = 10;

// The portrait's block titles and their turned forms.
struct TituloGirado {
  const char* banda;
  const char* elemento;
  std::vector<std::string> linhas;
};
const TituloGirado kTitulos[] = {
    {"rlbDestinatario", "rllTituloDestinatario", {"DESTINATÁRIO", "/ REMETENTE"}},
    {"rlbRetirada", "rllRetiradaTitulo", {"INFORMAÇÕES", "DE RETIRADA"}},
    {"rlbEntrega", "rllEntregaTitulo", {"INFORMAÇÕES", "DE ENTREGA"}},
    {"rlbFaturaReal", "rllTituloFatura", {"FATURA"}},
    {"rlbImposto", "rllTituloImposto", {"CÁLCULO", "DO IMPOSTO"}},
    {"rlbTransp", "rllTituloTransp", {"TRANSPORTADOR", "VOL. TRANSP."}},
    {"rlbISSQN", "rllTituloISSQN", {"ISSQN"}},
    {"rlbDadosAdicionais", "rllTituloDadosAdicionais", {"DADOS", "ADICIONAIS"}},
};

const std::pair<const char*, const char*> kLegendasLongas[] = {
    {"BASE CÁLC. ICMS SUBST.", "BASE CÁLC. ICMS SUBSTITUIÇÃO"},
    {"VALOR DO ICMS SUBST.", "VALOR DO ICMS SUBSTITUIÇÃO"},
    {"VALOR APROX. DOS TRIBUTOS", "VALOR APROXIMADO DOS TRIBUTOS"},
    {"OUTRAS DESP. ACESS.", "OUTRAS DESPESAS ACESSÓRIAS"},
};

const FontSpec kFonteTitulo{"Arial", 0, 8, true};

std::vector<Band*> todasAsBandas(BandReport& r) {
  std::vector<Band*> bandas;
  for (auto* lista : {&r.pageHeaders, &r.titles, &r.columnHeaders, &r.details, &r.summaries, &r.pageFooters})
    for (Band& b : *lista) bandas.push_back(&b);
  for (auto& s : r.subDetails)
    for (Band& b : s.bands) bandas.push_back(&b);
  return bandas;
}

void turnedTitle(Band& band, double x, double topo, double altura, const std::vector<std::string>& linhas,
                 const std::string& nome) {
  for (size_t i = 0; i < linhas.size(); ++i)
  {
    Element e = Element::turnedText(nome + (i ? std::to_string(i + 1) : std::string()), x + 1 + 9 * double(i), topo, 9,
                                    std::max(1.0, altura), linhas[i], kFonteTitulo);
    e.align = Align::Centre;
    band.add(std::move(e));
  }
}

std::string dinheiro(platform::Currency v) { return textoMonetario(v); }

}  // namespace

DanfePaisagemLayout::DanfePaisagemLayout(const FyxoNFeDANFeRL& printer, const nfe::NFe& nfe,
                                         const fiscal::FyxoNFe* componente, const platform::report::FontTable& fonts,
                                         bool pdf)
    : p_(printer), n_(nfe), fonts_(fonts), retrato_(printer, nfe, componente, fonts, pdf), pdf_(pdf),
      totalLiquido_(printer.ImprimeTotalLiquido && !printer.ImprimeDescPorPercentual) {}

void DanfePaisagemLayout::montar(BandReport& r) {
  retrato_.montar(r);
  // The portrait narrowed its left-aligned values for a PDF: they are stretched at their design
  // width here and narrowed by the PDF's difference once laid out.
  if (pdf_) larguraPDF(r, kDiferencaPDF);
  r.title = "Danfe Paisagem";
  r.page = platform::report::PageSetup::a4Landscape();
  DFeReportFortes::AjustarMargem(r, p_);
  canhoto_ = posicaoCanhoto(p_.PosCanhoto, r.bandLeft());
  canhoto(r);
  titulosGirados(r);
  espalhar(r);
  textos(r);
  impostos(r);
  alturas(r);
  grades(r);
  itens(r);
  fontes(r);
  logo(r);
  dadosAdicionaisExpandidos(r);
  paginasSeguintes(r);
  for (auto& d : r.decorations)
    if (d.name == "rliMarcaDagua" && !d.elements.empty()) {
      // Centred on the item band across the page.
      Element& m = d.elements.front();
      m.left = r.bandLeft() + canhoto_.deslocamentoBandas + (kLarguraBanda - m.width) / 2;
      m.top = (r.pageHeight() - m.height) / 2;
    }
}

// The stub leaves the bands for a strip at the page's side, on page 1 only.
void DanfePaisagemLayout::canhoto(BandReport& r) {
  std::unordered_map<std::string, std::string> texto;
  for (Band* b : todasAsBandas(r))
    if (b->name.rfind("rlbReciboHeader", 0) == 0)
      for (const Element& e : b->elements) texto[e.name] = e.text;
  const auto primeiro = [&texto](std::initializer_list<const char*> nomes) {
    for (const char* n : nomes)
      if (auto it = texto.find(n); it != texto.end()) return it->second;
    return std::string();
  };
  const std::string frase = primeiro({"rllRecebemosDe", "rllRecebemosDeBarra"});
  const std::string resumo = primeiro({"rllResumo", "rllResumoBarra"});
  const auto semCanhoto = [](const Band& b) {
    return b.name.rfind("rlbReciboHeader", 0) == 0 || b.name == "rlbDivisaoRecibo";
  };
  for (auto* lista : {&r.pageHeaders, &r.pageFooters})
    lista->erase(std::remove_if(lista->begin(), lista->end(), semCanhoto), lista->end());

  const double topo = r.units.fromMillimetres(r.page.marginTopMm);
  const double altura = r.pageHeight() - topo - r.units.fromMillimetres(r.page.marginBottomMm);
  const double s = canhoto_.canhoto;
  const double linha = p_.ExibeResumoCanhoto ? 25 : 15;  // the dividing line from the strip's left
  const double caixa = 92;                                // the number box at the strip's top
  const double divisorRecebimento = topo + altura - 150;
  platform::report::PageDecoration d;
  d.name = "pnlCanhoto";
  d.firstPageOnly = true;
  const FontSpec fonte{"Arial", 0, 7};
  d.elements.push_back(Element::frame("rliCanhoto", s, topo, kLarguraCanhoto, altura));
  d.elements.push_back(Element::line("rliCanhotoCaixa", s, topo + caixa, s + kLarguraCanhoto, topo + caixa));
  d.elements.push_back(Element::turnedText("rllNFe", s + 4, topo + 2, 14, caixa - 4, "NF-e", {"Arial", 0, 12, true}));
  d.elements.push_back(Element::turnedText("rllNumNF0", s + 20, topo + 2, 14, caixa - 4,
                                           retrato::textoNumero(n_.Ide.nNF, p_.FormatarNumeroDocumento),
                                           {"Arial", 0, 9, true}));
  d.elements.push_back(Element::turnedText("rllSERIE0", s + 36, topo + 2, 14, caixa - 4,
                                           "SÉRIE " + std::to_string(n_.Ide.serie), {"Arial", 0, 9, true}));
  const double corpo = topo + caixa + 2;
  d.elements.push_back(Element::turnedText("rllRecebemosDe", s + 2, corpo, 10, topo + altura - corpo - 2, frase, fonte));
  if (p_.ExibeResumoCanhoto)
    d.elements.push_back(Element::turnedText("rllResumo", s + 13, corpo, 10, topo + altura - corpo - 2, resumo, fonte));
  d.elements.push_back(Element::line("rliCanhoto1", s + linha, topo + caixa, s + linha, topo + altura));
  d.elements.push_back(
      Element::line("rliCanhoto2", s + linha, divisorRecebimento, s + kLarguraCanhoto, divisorRecebimento));
  d.elements.push_back(Element::turnedText("rllDataRecebimento", s + linha + 3, divisorRecebimento + 2, 9,
                                           topo + altura - divisorRecebimento - 4, "DATA DE RECEBIMENTO", fonte));
  d.elements.push_back(Element::turnedText("rllIdentificacao2", s + linha + 3, corpo, 9, divisorRecebimento - corpo - 2,
                                           "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", fonte));
  r.decorations.push_back(std::move(d));

  platform::report::PageDecoration corte;
  corte.name = "pnlDivisao";
  corte.firstPageOnly = true;
  Element pontilhado = Element::line("rliDivisao", canhoto_.divisao + 8, topo, canhoto_.divisao + 8, topo + altura);
  pontilhado.penWidth = 0.5;
  corte.elements.push_back(pontilhado);
  r.decorations.push_back(std::move(corte));
}

// In portrait coordinates: each block's title becomes a turned caption in a column at its left,
// the block moving up into the title's row and right past the column.
void DanfePaisagemLayout::titulosGirados(BandReport& r) {
  constexpr double kEscala = (retrato::kLarguraLinha - kColunaTitulo) / retrato::kLarguraLinha;
  for (const TituloGirado& t : kTitulos) {
    Band* band = nullptr;
    for (Band* b : todasAsBandas(r))
      if (b->name == t.banda) band = b;
    if (!band) continue;
    auto it = std::find_if(band->elements.begin(), band->elements.end(),
                           [&](const Element& e) { return e.name == t.elemento; });
    if (it == band->elements.end()) continue;
    band->elements.erase(it);
    for (Element& e : band->elements) {
      e.left = kColunaTitulo + e.left * kEscala;
      e.width *= kEscala;
      if (e.top >= kTopoTituloRetrato) e.top -= kTopoTituloRetrato;
    }
    band->height = std::max(0.0, band->height - kTopoTituloRetrato);
    // A box that grows with its text keeps the short title.
    const bool adicionaisExpandidos = p_.ExpandirDadosAdicionaisAuto && band->name == "rlbDadosAdicionais";
    turnedTitle(*band, 0, 1, band->height - 4, adicionaisExpandidos ? std::vector<std::string>{"DADOS", "ADIC."} : t.linhas,
                t.elemento);
  }
}

// From the portrait's 742 units to the landscape's 998, past the stub strip when it stands left.
void DanfePaisagemLayout::espalhar(BandReport& r) {
  const double k = kLarguraBanda / retrato::kLarguraLinha;
  for (Band* b : todasAsBandas(r))
    for (Element& e : b->elements) {
      e.left = canhoto_.deslocamentoBandas + e.left * k;
      if (e.kind != ElementKind::TurnedText) e.width *= k;
    }
}

void DanfePaisagemLayout::textos(BandReport& r) {
  Band& emitente = r.band("rlbEmitente");
  emitente.element("rllSERIE1").text = "SÉRIE " + std::to_string(n_.Ide.serie);
  Element& endereco = emitente.element("rlmEndereco");
  endereco.text = platform::replaceAll(endereco.text, " - CEP:", " CEP:");
  emitente.element("rllMsgAutenticidade2").text = "www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora";
  emitente.element("rllMsgAutenticidade3").visible = false;
  // The cancelled codes show their label but no grey bar here; the printer's cancelled flag and
  // the denied codes keep it.
  const int cStat = n_.procNFe.cStat;
  if (!p_.Cancelada && (cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155))
    r.band("rlbCanceladaDenegada").visible = false;
  // A note not yet sent carries no not-protocolled warning in its additional data.
  Element& aviso = r.band("rlbDadosAdicionais").element("rllHomologacao");
  if (aviso.text == "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL") {
    aviso.visible = n_.Ide.tpAmb == taHomologacao;
    aviso.text = "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL";
  }
  // Values print one point larger than the other fields, in every face; the key keeps its fitted size.
  for (Band* b : todasAsBandas(r))
    for (Element& e : b->elements)
      if (retrato_.tagDoCampo(e.name) == retrato::kTagValor && e.name != "rllChave") {
        e.font.points = p_.Fonte.TamanhoFonteDemaisCampos + 1;
        e.font.height = 0;
        e.font.bold = p_.Fonte.Negrito;
      }
  for (Element& e : r.band("rlbFaturaReal").elements)
    if (e.text == "PAGAMENTO A VISTA") e.text = "PAGAMENTO À VISTA";
  // A transporter's document of blanks is left empty, never formatted.
  if (platform::trimmed(n_.Transp.Transporta.CNPJCPF).empty()) r.band("rlbTransp").element("rllTransCNPJ").text.clear();
  for (Element& e : r.band("rlbImposto").elements)
    for (const auto& [curta, longa] : kLegendasLongas)
      if (e.text == curta) e.text = longa;
}

// The first row of the taxes in the landscape's own widths, the note total below the products
// total; the other cells keep the portrait's proportions.
void DanfePaisagemLayout::impostos(BandReport& r) {
  Band& imp = r.band("rlbImposto");
  const double x0 = canhoto_.deslocamentoBandas;
  const int quadro = int(std::lround(imp.element("rlbImpostoQuadro").left - x0));
  const bool tributos = n_.Total.ICMSTot.vTotTrib > platform::Currency() && p_.ImprimeTributos == trbNormal;
  const bool partilha = exibePartilha(n_);
  const auto celulas = linhaImpostos(tributos, quadro, partilha);
  const std::vector<std::string> valores = retrato::valoresLinhaImpostos(tributos, partilha);
  const auto posicionar = [&](const std::string& valor, double divisor, double direita) {
    for (Element& e : imp.elements) {
      if (e.name == valor + "Divisor") {
        e.left = x0 + divisor;
      } else if (e.name == valor + "Titulo") {
        e.left = x0 + divisor + 3;
        e.width = direita - divisor - 6;
      } else if (e.name == valor) {
        e.left = x0 + divisor + 7;
        e.width = direita - divisor - 10;
      }
    }
  };
  for (size_t i = 0; i < valores.size() && i < celulas.size(); ++i) {
    const double direita = i + 1 < celulas.size() ? celulas[i + 1].divisor : kLarguraBanda;
    posicionar(valores[i], celulas[i].divisor, direita);
  }
  // A cell whose divider is the frame's line draws none of its own.
  for (Element& e : imp.elements)
    if (e.name == valores.front() + "Divisor") e.visible = false;
  // The note total stands under the products total, its grey with it.
  const Element& ipi = imp.element("rllValorIPIDivisor");
  posicionar("rllValorIPI", ipi.left - x0, kDivisorTotalProdutos);
  posicionar("rllValorTotal", kDivisorTotalProdutos, kLarguraBanda);
  Element& fundo = imp.element("rliFundoTotal");
  fundo.left = x0 + kDivisorTotalProdutos;
  fundo.width = kLarguraBanda - kDivisorTotalProdutos;
}

// The boxed blocks' frames for the common line height, their bands just around them, and each
// turned title 1 below its frame's top and 3 shorter than it.
void DanfePaisagemLayout::alturas(BandReport& r) {
  const int h = std::clamp(p_.AltLinhaComun, retrato::kAlturaLinhaMinima, retrato::kAlturaLinhaMaxima);
  const auto quadroDe = [&r](const char* banda) -> Element* {
    for (Band* b : todasAsBandas(r))
      if (b->name == banda)
        for (Element& e : b->elements)
          if (e.name == b->name + "Quadro") return &e;
    return nullptr;
  };
  const struct {
    const char* banda;
    int altura;  // 0 keeps the frame's
    int folga;   // band below the frame
  } blocos[] = {
      {"rlbDestinatario", quadroDestinatario(h).altura, 2},
      {"rlbFaturaReal", quadroFatura(h).altura, 2},
      {"rlbImposto", quadroImposto(h).altura, 1},
      // The extra volumes' rows stay as the portrait adds them.
      {"rlbTransp", 0, 2},
  };
  for (const auto& b : blocos) {
    Element* quadro = quadroDe(b.banda);
    if (!quadro) continue;
    if (b.altura > 0)
      quadro->height = b.altura;
    else
      quadro->height += quadroTransporte(h, 0, 0).altura - retrato::quadroTransporte(h, 0, 0).altura;
    r.band(b.banda).height = quadro->top + quadro->height + b.folga;
  }
  for (const TituloGirado& t : kTitulos) {
    Element* quadro = quadroDe(t.banda);
    if (!quadro) continue;
    for (Element& e : r.band(t.banda).elements)
      if (e.kind == ElementKind::TurnedText && e.name.rfind(t.elemento, 0) == 0) {
        e.top = quadro->top + 1;
        e.height = std::max(1.0, quadro->height - 3);
      }
  }
}

void DanfePaisagemLayout::larguraPDF(BandReport& r, double diferenca) const {
  for (Band* b : todasAsBandas(r))
    for (Element& e : b->elements)
      if (retrato_.tagDoCampo(e.name) == retrato::kTagValor && e.align == Align::Left)
        e.width = std::max(0.0, e.width + diferenca);
}

// What the landscape's font rules give beyond the values' size: the address memo (tag 3) bold with
// the values, the pick-up and delivery values in the recipient name's font, the DANFE box number
// two points smaller under Courier New, and in a PDF the left-aligned values and the address
// narrower by the PDF's difference, their left edge kept.
void DanfePaisagemLayout::fontes(BandReport& r) {
  Band& emitente = r.band("rlbEmitente");
  Element& endereco = emitente.element("rlmEndereco");
  endereco.font.bold = p_.Fonte.Negrito;
  if (pdf_ && endereco.align == Align::Left) endereco.width = std::max(0.0, endereco.width - kDiferencaPDF);
  if (pdf_) larguraPDF(r, -kDiferencaPDF);
  if (p_.Fonte.Nome == nfCourierNew) {
    // Two points smaller, one down (the portrait moved it down already).
    Element& numero = emitente.element("rllNumNF1");
    if (numero.font.height > 0)
      numero.font.height = std::max(1.0, numero.font.height - 2 * 96.0 / 72.0);
    else
      numero.font.points = std::max(1.0, numero.font.points + 1);  // the portrait took three points off
  }
  const FontSpec nome = r.band("rlbDestinatario").element("rllDestNome").font;
  for (const char* banda : {"rlbRetirada", "rlbEntrega"})
    for (Element& e : r.band(banda).elements)
      if (retrato_.tagDoCampo(e.name) == retrato::kTagValor) e.font = nome;
}

// An expanded logo is 450 wide over its design place, unless its own settings place it.
void DanfePaisagemLayout::logo(BandReport& r) {
  if (!p_.ExpandeLogoMarca) return;
  for (Element& e : r.band("rlbEmitente").elements) {
    if (e.name != "rliLogo") continue;
    e.width = kLarguraLogoExpandido;
    const auto& c = p_.ExpandeLogoMarcaConfig;
    DFeReportFortes::AjustarLogo(e, c);
    if (c.Altura > 0 || c.Esquerda > 0 || c.Topo > 0 || c.Largura > 0) e.left += canhoto_.deslocamentoBandas;
  }
}

// The expanded additional data: both boxes end 2 under the memo, the short turned title centred
// 2 inside the box.
void DanfePaisagemLayout::dadosAdicionaisExpandidos(BandReport& r) {
  if (!p_.ExpandirDadosAdicionaisAuto) return;
  Band& dados = r.band("rlbDadosAdicionais");
  // The portrait measured the texts at its narrower width: they take fewer lines here.
  const auto alturaTexto = [&](const Element& e) {
    const double em = e.font.sizeInUnits(r.units);
    return double(fonts_.wrap(e.font, em, e.text, e.width).size()) * fonts_.lineHeight(e.font, em);
  };
  Element& memo = dados.element("rlmDadosAdicionais");
  Element& fisco = dados.element("rlmReservadoFisco");
  memo.height = std::min(retrato::kAlturaObservacoesExpandida, std::max(alturaTexto(memo), alturaTexto(fisco)));
  fisco.height = memo.height;
  const double caixa = memo.top + memo.height - dados.element("rllTituloInfCompl").top + 2;
  Element& quadro = dados.element("rliDadosAdicionais");
  quadro.height = caixa;
  dados.element("rliDivisorFisco").height = caixa;
  const double rodape = quadro.top + caixa + 2;
  dados.element("rllUsuario").top = rodape;
  dados.element("rllSistema").top = rodape;
  dados.height = rodape + 10;
  for (Element& e : dados.elements)
    if (e.kind == ElementKind::TurnedText && e.name.rfind("rllTituloDadosAdicionais", 0) == 0) {
      e.top = quadro.top + 2;
      e.height = std::max(1.0, caixa - 4);
      e.align = Align::Centre;
    }
}

void DanfePaisagemLayout::grades(BandReport& r) {
  const double x0 = canhoto_.deslocamentoBandas + kColunaTituloPaisagem;
  const double coluna = (kLarguraBanda - kColunaTituloPaisagem) / 5;
  const FontSpec legenda = fonteDoPapel(retrato::kTagLegenda, retrato::fontePorTag(retrato::kTagLegenda), p_.Fonte);
  // The grid values take the face; a design size above the other fields' + 1 comes down to it.
  FontSpec valor{nomeDaFonte(p_.Fonte.Nome), 0, 9};
  if (valor.height * 72 / 96 > p_.Fonte.TamanhoFonteDemaisCampos + 1) {
    valor.points = p_.Fonte.TamanhoFonteDemaisCampos + 1;
    valor.height = 0;
    valor.bold = p_.Fonte.Negrito;
  }
  const auto montarGrade = [&](Band& band, int quantidade, const char* longo, const char* curto,
                               const std::vector<std::pair<double, double>>& campos,
                               const std::vector<Align>& alinhamentos, const std::vector<std::string>& legendas,
                               const std::vector<std::string>& nomes, int primeiro,
                               const std::function<std::vector<std::string>(int)>& valores) {
    band.elements.clear();
    if (!band.visible) return;
    const GradePaisagem g = grade(quantidade);
    band.height = g.alturaBanda;
    band.add(Element::frame(band.name + "Quadro", x0, 0, kLarguraBanda - kColunaTituloPaisagem, g.alturaQuadro));
    for (int c = 1; c < 5; ++c)
      band.add(Element::line(band.name + "Coluna" + std::to_string(c), x0 + c * coluna, 0, x0 + c * coluna, g.alturaQuadro));
    turnedTitle(band, canhoto_.deslocamentoBandas, 1, g.alturaBanda - 3, {g.tituloCurto ? curto : longo},
                band.name + "Titulo");
    for (int c = 0; c < 5; ++c)
      for (size_t f = 0; f < campos.size(); ++f)
        band.add(Element::label(band.name + "Legenda", x0 + c * coluna + campos[f].first, 1, campos[f].second, 8,
                                legendas[f], legenda, alinhamentos[f]));
    // Slots fill left to right, row by row; those past the notes stay empty.
    for (int i = 0; i < 15; ++i) {
      const int linha = i / 5, c = i % 5;
      const bool cheio = i < g.preenchidos && linha < g.linhas;
      const auto textos = cheio ? valores(i) : std::vector<std::string>(campos.size());
      for (size_t f = 0; f < campos.size(); ++f) {
        Element e = Element::label(nomes[f] + std::to_string(i + primeiro), x0 + c * coluna + campos[f].first,
                                   12 + 12 * linha, campos[f].second, 11, textos[f], valor, alinhamentos[f]);
        e.visible = cheio;
        band.add(e);
      }
    }
  };
  Band& dup = r.band("rlbFatura");
  montarGrade(dup, n_.Cobr.Dup.Count(), "DUPLICATA", "DUPL", {{3, 70}, {75, 60}, {137, coluna - 140}},
              {Align::Left, Align::Left, Align::Right}, {"Nº DUPLICATA", "VENC.", "VALOR"},
              {"rllFatNum", "rllFatData", "rllFatValor"}, 1, [&](int i) {
                const auto& d = n_.Cobr.Dup[i];
                return std::vector<std::string>{
                    d.nDup, d.dVenc.isNull() ? "" : platform::formatDateTime("dd/mm/yyyy", d.dVenc), dinheiro(d.vDup)};
              });
  Band& pag = r.band("rlbPagamentoReal");
  montarGrade(pag, n_.pag.Count(), "PAGAMENTO", "PAGT", {{3, 110}, {115, coluna - 118}}, {Align::Left, Align::Right},
              {"DESCRIÇÃO", "VALOR"}, {"RLPagDescricao", "RLPagValor"}, 0, [&](int i) {
                const auto& pg = n_.pag[i];
                return std::vector<std::string>{FormaPagamentoToDescricao(pg.tPag, pg.xPag), dinheiro(pg.vPag)};
              });
}

void DanfePaisagemLayout::itens(BandReport& r) {
  const double x0 = canhoto_.deslocamentoBandas;
  OpcoesColunas o;
  o.larguraCodProd = std::clamp(p_.LarguraCodProd, retrato::kLarguraCodigoMinima, retrato::kLarguraCodigoMaxima);
  o.ean = p_.ExibeEAN();
  o.desconto = p_.ManterColunaDesconto(n_.Total.ICMSTot.vDesc.toDouble());
  o.simplesNacional = n_.Emit.CRT == crtSimplesNacional || n_.Emit.CRT == crtMEI;
  o.descontoPercentual = p_.ImprimeDescPorPercentual;
  o.totalLiquido = totalLiquido_;
  const ColunasItens layout = colunasItens(o);
  const auto& colunas = layout.colunas;
  const double inicioDireita = layout.painelDireito;
  painelDireito_ = inicioDireita;
  const double larguraDireita = kLarguraBanda - inicioDireita;

  // The column headers: the caption panel starts 11 down, under the block's title.
  constexpr double kPainel = 11;
  Band& cab = r.band("rlbCabecalhoItens");
  cab.elements.clear();
  // The captions inside the panels take the face; under Courier New, one point less.
  FontSpec fonteLegenda = fonteDoPapel(retrato::kTagLegenda, retrato::fontePorTag(retrato::kTagLegenda), p_.Fonte);
  if (p_.Fonte.Nome == nfCourierNew) fonteLegenda.height = std::max(1.0, fonteLegenda.height - 96.0 / 72.0);
  cab.add(Element::label("lblDadosDoProduto", x0, 1, 500, 9, "DADOS DO PRODUTO / SERVIÇOS",
                         fonteDoPapel(retrato::kTagTitulo, retrato::fontePorTag(retrato::kTagTitulo), p_.Fonte)));
  cab.add(Element::filledRect("rliFundoItens", x0, kPainel, kLarguraBanda, 30, retrato::kCinzaBarra));
  cab.add(Element::frame("rliCabecalhoItens", x0, kPainel, kLarguraBanda, 31));
  // The right caption panel stands 1 right of the left panel's edge.
  cab.add(Element::line("pnlCabecalho2", x0 + inicioDireita, kPainel, x0 + inicioDireita, kPainel + 31));
  for (const auto& c : colunas) {
    if (c.divisor > 0) {
      // The two rates share the upper half under their one caption.
      const double topo = c.nome == "txtAliqIPI" ? kPainel + 10 : kPainel;
      cab.add(Element::line(c.nome + "Divisor", x0 + c.divisor, topo, x0 + c.divisor, kPainel + 31));
    }
    std::vector<std::string> linhas;
    if (const size_t quebra = c.legenda.find('\n'); quebra != std::string::npos) {
      linhas = {c.legenda.substr(0, quebra), c.legenda.substr(quebra + 1)};
    } else if (c.legendaDuasLinhas) {
      linhas = fonts_.wrap(fonteLegenda, fonteLegenda.sizeInUnits(r.units), c.legenda, c.legendaLargura);
      for (size_t i = 2; i < linhas.size(); ++i) linhas[1] += " " + linhas[i];
      if (linhas.size() > 2) linhas.resize(2);
    } else {
      linhas = {c.legenda};
    }
    for (size_t i = 0; i < linhas.size(); ++i) {
      if (linhas[i].empty()) continue;
      FontSpec f = fonteLegenda;
      if (c.nome == "txtCST") f.height = 0, f.points = linhas.size() == 1 ? 5 : 4;
      cab.add(Element::label(c.nome + "Titulo", x0 + c.legendaX, kPainel + c.legendaTopo + 7 * double(i),
                             c.legendaLargura, 7, linhas[i], f, Align::Centre));
    }
  }
  for (const auto& c : colunas)
    if (c.nome == "txtAliqICMS")
      cab.add(Element::label("txtAliquotasTitulo", x0 + c.legendaX, kPainel + 3, 2 * c.legendaLargura + 4, 7,
                             "ALÍQUOTAS", fonteLegenda, Align::Centre));
  const bool temItens = n_.Det.Count() > 0;
  cab.beforePrint = [temItens](platform::report::BandEvent& ev) {
    if (ev.page > 1 && !temItens) {
      ev.print = false;
      return;
    }
    ev.band.element("lblDadosDoProduto").text =
        ev.page > 1 ? "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS" : "DADOS DO PRODUTO / SERVIÇOS";
    if (ev.page > 1 && ev.band.height != kAlturaCabecalhoSeguintes) {
      // The later pages' header is 35 high and grows no more: the panel ends at its bottom.
      ev.band.height = kAlturaCabecalhoSeguintes;
      for (Element& e : ev.band.elements)
        if (e.top + e.height > kAlturaCabecalhoSeguintes) e.height = std::max(0.0, kAlturaCabecalhoSeguintes - e.top);
    }
  };

  // The item lines: a left and a right panel, each with its own highlight.
  const double h = alturaLinhaItem(p_.Fonte.Nome, p_.EspacoEntreProdutos);
  Band linha("rlbItens", BandKind::SubDetail, h);
  for (const auto& [nome, esquerda, largura] :
       {std::tuple{"rliFundoItemEsquerda", 0.0, inicioDireita}, {"rliFundoItemDireita", inicioDireita, larguraDireita}}) {
    Element fundo = Element::filledRect(nome, x0 + esquerda, 0, largura, h, QColor(0xE5, 0xE5, 0xE5));
    fundo.visible = false;
    linha.add(fundo);
  }
  linha.add(Element::line("rliItemEsquerda", x0, 0, x0, h));
  linha.add(Element::line("rliItemDireita", x0 + kLarguraBanda, 0, x0 + kLarguraBanda, h));
  for (const auto& c : colunas)
    if (c.divisor > 0) linha.add(Element::line(c.nome + "Divisor", x0 + c.divisor, 0, x0 + c.divisor, h));
  linha.add(Element::line("pnlItem2", x0 + inicioDireita, 0, x0 + inicioDireita, h));
  // The item fields keep their design font, whatever the settings give the other fields.
  const FontSpec fonteItem = retrato::fontePorTag(retrato::kTagItem);
  for (const auto& c : colunas)
    linha.add(c.nome == "txtDescricao" ? Element::memo(c.nome, x0 + c.x, 0, c.largura, h, "", fonteItem)
                                       : Element::label(c.nome, x0 + c.x, 0, c.largura, h, "", fonteItem, c.alinhamento));
  linha.beforePrint = [this](platform::report::BandEvent& ev) { textoItem(ev.band); };

  Band infAd("RLBandInfAd", BandKind::SubDetail, 10);
  infAd.add(Element::memo("rlmObsItem", x0 + 4, 0, kLarguraBanda - 8, 10, "", fonteItem));
  infAd.add(Element::line("rliInfAdEsquerda", x0, 0, x0, 10));
  infAd.add(Element::line("rliInfAdDireita", x0 + kLarguraBanda, 0, x0 + kLarguraBanda, 10));
  infAd.beforePrint = [this](platform::report::BandEvent& ev) {
    const std::string texto = platform::replaceAll(std::string(platform::trimmed(n_.Det[numItem_].infAdProd)),
                                                   p_.CaractereQuebraDeLinha(), "\r\n");
    ev.print = !texto.empty() && p_.ExibeInforAdicProduto == infSeparadamente;
    ev.band.element("rlmObsItem").text = texto;
  };

  platform::report::SubDetail sub;
  sub.name = "subItens";
  sub.open = [this] { numItem_ = -1; };
  sub.next = [this] { return ++numItem_ < n_.Det.Count(); };
  sub.bands.push_back(std::move(linha));
  sub.bands.push_back(std::move(infAd));
  for (auto& s : r.subDetails)
    if (s.name == "subItens") s = std::move(sub);
}

void DanfePaisagemLayout::textoItem(Band& band) const {
  const auto& det = n_.Det[numItem_];
  const auto& prod = det.Prod;
  const auto& icms = det.Imposto.ICMS;
  const auto texto = [&band](const char* nome, std::string v) {
    for (Element& e : band.elements)
      if (e.name == nome) e.text = std::move(v);
  };
  texto("txtCodigo", prod.cProd);
  texto("txtEAN", prod.cEAN);
  texto("txtDescricao", p_.ManterXProd(n_, numItem_));
  texto("txtNCM", prod.NCM);
  texto("txtCST", OrigToStr(icms.orig) + p_.ManterCst(n_.Emit.CRT, icms.CSOSN, icms.CST));
  texto("txtCFOP", prod.CFOP);
  texto("txtUnidade", prod.uCom);
  texto("txtQuantidade", p_.FormatarQuantidade(prod.qCom.toDouble()));
  texto("txtValorUnitario", p_.FormatarValorUnitario(prod.vUnCom));
  const double d = p_.ManterVDesc(prod.vDesc.toDouble(), prod.vUnCom, prod.qCom.toDouble());
  if (totalLiquido_) {
    texto("txtValorTotal", textoMonetario(d));
    texto("txtValorDesconto", textoMonetario(prod.vProd.toDouble() - d));
  } else {
    texto("txtValorTotal", dinheiro(prod.vProd));
    texto("txtValorDesconto", textoMonetario(d));
  }
  texto("txtBaseICMS", dinheiro(icms.vBC));
  texto("txtValorICMS", dinheiro(icms.vICMS));
  texto("txtBaseICMSST", dinheiro(icms.vBCST));
  texto("txtValorICMSST", dinheiro(icms.vICMSST));
  texto("txtValorIPI", dinheiro(det.Imposto.IPI.vIPI));
  texto("txtAliqICMS", dinheiro(icms.pICMS));
  texto("txtAliqIPI", dinheiro(det.Imposto.IPI.pIPI));
  const bool destaque = p_.AlternaCoresProdutos && numItem_ % 2 == 1;
  band.element("rliFundoItemEsquerda").visible = destaque;
  band.element("rliFundoItemDireita").visible = destaque;
}

// Page 1's footers print once; after them the stub strip is gone and the bands take its width w:
// the key box, the nature-of-operation frame, the continuation frame, the item header and the
// items' left panels grow by w, the right panels move w right, and the authenticity lines, the
// key's bar code and the status label move by half of it, to stay centred in the wider key box.
void DanfePaisagemLayout::paginasSeguintes(BandReport& r) {
  std::vector<Band*> primeiraPagina;
  for (Band& b : r.pageFooters)
    if (b.visible) primeiraPagina.push_back(&b);
  std::vector<Band*> repetidas;
  for (auto* lista : {&r.pageHeaders, &r.columnHeaders, &r.summaries})
    for (Band& b : *lista) repetidas.push_back(&b);
  for (auto& s : r.subDetails)
    for (Band& b : s.bands) repetidas.push_back(&b);
  const double deslocamento = canhoto_.deslocamentoBandas;
  const double painel = painelDireito_;
  auto alargado = std::make_shared<bool>(false);
  r.onNewPage = [primeiraPagina, repetidas, deslocamento, painel, alargado](int pagina) {
    for (Band* b : primeiraPagina) b->visible = pagina == 1;
    if (pagina == 1 || *alargado) return;
    *alargado = true;
    constexpr double w = kLarguraCanhoto + kLarguraDivisao;
    constexpr double metade = int(w) / 2;
    static const std::unordered_map<std::string, double> kAlargar{
        {"rliChave", w}, {"rlbEmitenteQuadro", w}, {"rlbEmitenteLinha1", w}, {"rliContinuacao", w},
        {"rliCabecalhoItens", w}, {"rliFundoItens", w}, {"rliFundoItemEsquerda", w}, {"txtDescricaoTitulo", w},
        {"txtDescricao", w}, {"rlmObsItem", w}};
    static const std::unordered_map<std::string, double> kMover{
        {"rllMsgAutenticidade1", metade}, {"rllMsgAutenticidade2", metade}, {"rlbCodigoBarras", metade},
        {"rllXmotivo", metade}, {"rliInfAdDireita", w}};
    for (Band* b : repetidas) {
      const bool paineis = b->name == "rlbCabecalhoItens" || b->name == "rlbItens";
      for (Element& e : b->elements) {
        e.left -= deslocamento;
        if (auto it = kAlargar.find(e.name); it != kAlargar.end()) e.width += it->second;
        if (auto it = kMover.find(e.name); it != kMover.end()) e.left += it->second;
        // The right panels' fields, captions and dividers follow the panel.
        if (paineis && e.left >= painel - 0.5) e.left += w;
      }
    }
  };
}

}  // namespace fiscal::printing
