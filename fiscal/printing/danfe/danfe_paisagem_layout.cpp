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

constexpr double kColunaTitulo = 20;   // the turned titles' column, at each block's left
constexpr double kTopoTituloRetrato = 10;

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

// One item column in the landscape's coordinates (from the band's left).
struct Coluna {
  std::string valor;
  std::string linha1, linha2;
  double x, largura;
  Align alinhamento;
  bool painelEsquerdo;
};

}  // namespace

DanfePaisagemLayout::DanfePaisagemLayout(const FyxoNFeDANFeRL& printer, const nfe::NFe& nfe,
                                         const fiscal::FyxoNFe* componente, const platform::report::FontTable& fonts,
                                         bool pdf)
    : p_(printer), n_(nfe), fonts_(fonts), retrato_(printer, nfe, componente, fonts, pdf),
      totalLiquido_(printer.ImprimeTotalLiquido && !printer.ImprimeDescPorPercentual) {}

void DanfePaisagemLayout::montar(BandReport& r) {
  retrato_.montar(r);
  r.title = "Danfe Paisagem";
  r.page = platform::report::PageSetup::a4Landscape();
  DFeReportFortes::AjustarMargem(r, p_);
  canhoto_ = posicaoCanhoto(p_.PosCanhoto, r.bandLeft());
  canhoto(r);
  titulosGirados(r);
  espalhar(r);
  textos(r);
  grades(r);
  itens(r);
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
  for (Element& e : r.band("rlbImposto").elements)
    for (const auto& [curta, longa] : kLegendasLongas)
      if (e.text == curta) e.text = longa;
}

void DanfePaisagemLayout::grades(BandReport& r) {
  const double x0 = canhoto_.deslocamentoBandas + kColunaTitulo;
  const double coluna = (kLarguraBanda - kColunaTitulo) / 5;
  const FontSpec legenda = fonteDoPapel(retrato::kTagLegenda, retrato::fontePorTag(retrato::kTagLegenda), p_.Fonte);
  const FontSpec valor{"Arial", 0, 9};
  const auto montarGrade = [&](Band& band, int quantidade, const char* longo, const char* curto,
                               const std::vector<std::pair<double, double>>& campos,
                               const std::vector<Align>& alinhamentos, const std::vector<std::string>& legendas,
                               const std::vector<std::string>& nomes, int primeiro,
                               const std::function<std::vector<std::string>(int)>& valores) {
    band.elements.clear();
    if (!band.visible) return;
    const GradePaisagem g = grade(quantidade);
    band.height = g.alturaBanda;
    band.add(Element::frame(band.name + "Quadro", x0, 0, kLarguraBanda - kColunaTitulo, g.alturaQuadro));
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
  const int lc = std::clamp(p_.LarguraCodProd, retrato::kLarguraCodigoMinima, retrato::kLarguraCodigoMaxima);
  const bool ean = p_.ExibeEAN();
  const bool desconto = p_.ManterColunaDesconto(n_.Total.ICMSTot.vDesc.toDouble());
  const bool simples = n_.Emit.CRT == crtSimplesNacional || n_.Emit.CRT == crtMEI;
  const std::string linha1Desconto = p_.ImprimeDescPorPercentual ? "PERC.(%)" : "VALOR";

  struct Direita {
    const char* valor;
    std::string l1, l2;
    double largura;
    Align a;
  };
  std::vector<Direita> direita{
      {"txtNCM", "NCM / SH", "", 50, Align::Centre},
      {"txtCST", simples ? "CSOSN" : "CST", simples ? "/ CST" : "", 28, Align::Centre},
      {"txtCFOP", "CFOP", "", 28, Align::Centre},
      {"txtUnidade", "UNID.", "", 28, Align::Centre},
      {"txtQuantidade", "QUANTIDADE", "", 51, Align::Right},
      {"txtValorUnitario", "VALOR", "UNITÁRIO", 62, Align::Right},
      {"txtValorTotal", "VALOR", totalLiquido_ ? "DESCONTO" : "TOTAL", 55, Align::Right},
      {"txtValorDesconto", linha1Desconto, totalLiquido_ ? "LÍQUIDO" : "DESCONTO", 50, Align::Right},
      {"txtBaseICMS", "BASE", "CÁLC. ICMS", 55, Align::Right},
      {"txtValorICMS", "VALOR", "I.C.M.S.", 50, Align::Right},
      {"txtBaseICMSST", "BASE CALC", "ICMS S.T.", 55, Align::Right},
      {"txtValorICMSST", "VALOR", "ICMS S.T.", 50, Align::Right},
      {"txtValorIPI", "VALOR", "I.P.I.", 45, Align::Right},
      {"txtAliqICMS", "ALÍQUOTAS", "ICMS", 32, Align::Right},
      {"txtAliqIPI", "", "IPI", 32, Align::Right},
  };
  if (!desconto) direita.erase(direita.begin() + 7);
  double larguraDireita = 0;
  for (const auto& d : direita) larguraDireita += d.largura;
  const double inicioDireita = kLarguraBanda - larguraDireita;

  std::vector<Coluna> colunas;
  colunas.push_back({"txtCodigo", lc < 91 ? "CÓDIGO DO" : "CÓDIGO DO PRODUTO / SERVIÇO", lc < 91 ? "PRODUTO / SERVIÇO" : "",
                     0, double(lc), Align::Left, true});
  double x = lc + 2;
  if (ean) {
    colunas.push_back({"txtEAN", "EAN", "", x, 70, Align::Centre, true});
    x += 72;
  }
  const double larguraDescricao = inicioDireita - x - 1;
  colunas.push_back({"txtDescricao", "DESCRIÇÃO DO PRODUTO / SERVIÇO", "", x, larguraDescricao, Align::Left, true});
  double xd = inicioDireita;
  for (const auto& d : direita) {
    colunas.push_back({d.valor, d.l1, d.l2, xd, d.largura, d.a, false});
    xd += d.largura;
  }

  // The column headers.
  Band& cab = r.band("rlbCabecalhoItens");
  cab.elements.clear();
  const FontSpec fonteLegenda = fonteDoPapel(retrato::kTagLegenda, retrato::fontePorTag(retrato::kTagLegenda), p_.Fonte);
  cab.add(Element::label("lblDadosDoProduto", x0, 1, 500, 9, "DADOS DO PRODUTO / SERVIÇOS",
                         fonteDoPapel(retrato::kTagTitulo, retrato::fontePorTag(retrato::kTagTitulo), p_.Fonte)));
  cab.add(Element::filledRect("rliFundoItens", x0, 11, kLarguraBanda, 30, retrato::kCinzaBarra));
  cab.add(Element::frame("rliCabecalhoItens", x0, 11, kLarguraBanda, 31));
  // The right caption panel stands 1 right of the left panel's edge.
  cab.add(Element::line("pnlCabecalho2", x0 + inicioDireita, 11, x0 + inicioDireita, 42));
  for (const auto& c : colunas) {
    if (c.x > 0) cab.add(Element::line(c.valor + "Divisor", x0 + c.x - 1, 11, x0 + c.x - 1, 42));
    FontSpec f = fonteLegenda;
    if (c.valor == "txtCST") f.height = 0, f.points = c.linha1 == "CST" ? 5 : 4;
    if (c.linha2.empty()) {
      cab.add(Element::label(c.valor + "Titulo", x0 + c.x + 1, 18, c.largura - 2, 7, c.linha1, f, Align::Centre));
    } else {
      cab.add(Element::label(c.valor + "Titulo", x0 + c.x + 1, 14, c.largura - 2, 7, c.linha1, f, Align::Centre));
      cab.add(Element::label(c.valor + "Titulo", x0 + c.x + 1, 24, c.largura - 2, 7, c.linha2, f, Align::Centre));
    }
  }
  const bool temItens = n_.Det.Count() > 0;
  cab.beforePrint = [temItens](platform::report::BandEvent& ev) {
    if (ev.page > 1 && !temItens) {
      ev.print = false;
      return;
    }
    ev.band.element("lblDadosDoProduto").text =
        ev.page > 1 ? "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS" : "DADOS DO PRODUTO / SERVIÇOS";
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
    if (c.x > 0) linha.add(Element::line(c.valor + "Divisor", x0 + c.x - 1, 0, x0 + c.x - 1, h));
  const FontSpec fonteItem = retrato::fontePorTag(retrato::kTagItem);
  for (const auto& c : colunas) {
    // The description ends 22 before the right panel in the caption's stead, as its design does.
    const double largura = c.valor == "txtDescricao" ? std::max(10.0, c.largura - 21) : c.largura - 2;
    linha.add(c.valor == "txtDescricao" ? Element::memo(c.valor, x0 + c.x + 1, 0, largura, h, "", fonteItem)
                                        : Element::label(c.valor, x0 + c.x + 1, 0, largura, h, "", fonteItem, c.alinhamento));
  }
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

// Page 1's footers print once; after them the stub strip is gone and the bands take its width.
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
  const double escala = (kLarguraBanda + kLarguraCanhoto + kLarguraDivisao) / kLarguraBanda;
  auto alargado = std::make_shared<bool>(false);
  r.onNewPage = [primeiraPagina, repetidas, deslocamento, escala, alargado](int pagina) {
    for (Band* b : primeiraPagina) b->visible = pagina == 1;
    if (pagina == 1 || *alargado) return;
    *alargado = true;
    for (Band* b : repetidas)
      for (Element& e : b->elements) {
        e.left = (e.left - deslocamento) * escala;
        if (e.kind != ElementKind::TurnedText) e.width *= escala;
      }
  };
}

}  // namespace fiscal::printing
