/*
 * Builds the bands of the NFC-e receipt, either the sale (montarVenda) or its cancellation
 * (montarCancelamento), on a band report. The constructor prepares the shared texts in t_ through
 * danfceTextos. The build methods then create named elements, and the stacking is done later in
 * beforePrint callbacks, when texts and visibility are settled. Those callbacks hold this, so the
 * layout must live until printing ends. units_ and largura_ have to be set before anything is
 * measured; numItem_ and numPagto_ carry the current row from the next callbacks to the bands.
 */
#include "fiscal/printing/danfe/danfce_fortes_layout.h"

#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/formatadores.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandEvent;
using platform::report::BandKind;
using platform::report::BandReport;
using platform::report::Element;
using platform::report::ElementKind;
using platform::report::FontSpec;

namespace {

const FontSpec kFonte{"Arial", 7};
const FontSpec kFonteNegrito{"Arial", 7, 0, true};
const FontSpec kFontePequena{"Arial", 6};
const FontSpec kFonteFantasia{"Arial", 9, 0, true};
const FontSpec kFonteURL{"Arial", 8};
constexpr double kQRCode = 144;
constexpr double kLinha = 12;
const char* const kCreditoPadrao = "Vondrel";

std::string dataHora(const platform::DateTime& d) {
  return d.isNull() ? std::string() : platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

// Pads with zeros to casas digits and leaves longer numbers whole: 7 with 3 gives "007", 1234
// gives "1234".
std::string digitos(int valor, int casas) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", casas, valor);
  return buf;
}

bool emBranco(const std::string& s) { return platform::trimmed(s).empty(); }

// Made with no size or position: the caller sets the width, and empilhar later the top and height.
Element memo(const char* nome, const FontSpec& fonte, Align align = Align::Left) {
  Element e = Element::memo(nome, 0, 0, 0, 0, {}, fonte);
  e.align = align;
  return e;
}

// A row of a title on the left and a value on the right, both across the band.
void linhaTituloValor(Band& b, double largura, double topo, const char* nomeTitulo, const std::string& titulo,
                      const char* nomeValor, const FontSpec& fonte = kFonte) {
  b.add(Element::label(nomeTitulo, 0, topo, largura, kLinha, titulo, fonte, Align::Left));
  b.add(Element::label(nomeValor, 0, topo, largura, kLinha, {}, fonte, Align::Right));
}

std::string substituirQuebra(const std::string& texto, const std::string& quebra) {
  return platform::replaceAll(texto, quebra, "\r");
}

// The consumer line of the sale receipt; empty name when the consumer is not identified.
std::string documentoConsumidor(const nfe::Dest& d) {
  if (!d.idEstrangeiro.empty()) return "CONSUMIDOR Id. Estrangeiro: " + d.idEstrangeiro;
  if (!d.CNPJCPF.empty()) {
    const std::string doc = platform::trim(d.CNPJCPF);
    // A CPF has 11 digits and a CNPJ 14, so fewer than 12 characters means a CPF.
    return doc.size() < 12 ? "CONSUMIDOR CPF: " + FormatarCPF(doc) : "CONSUMIDOR CNPJ: " + FormatarCNPJ(doc);
  }
  return "CONSUMIDOR NÃO IDENTIFICADO";
}

}  // namespace

// Gathers the texts that sale and cancellation have in common, so both show the same number,
// times, addresses and link. componente may be null; the lookup link and QR text then stay as the
// document has them, possibly empty.
DanfceTextos danfceTextos(const FyxoNFeDANFCeFortes& p, const nfe::NFe& n, fiscal::FyxoNFe* componente) {
  DanfceTextos t;
  // With FormatarNumeroDocumento the number 123 becomes "000000123", otherwise it stays "123".
  t.numero = p.FormatarNumeroDocumento ? digitos(n.Ide.nNF, 9) : std::to_string(n.Ide.nNF);
  t.serie = digitos(n.Ide.serie, 3);
  // The issuer's wall-clock times, whatever zone this machine keeps.
  t.emissao = dataHora(nfe::HoraDoEmitente(n, n.Ide.dEmi));
  // The copy's recipient is named only while there is no authorisation protocol. The leading space
  // matters, because montarFechamentoVenda can join this text straight after the issue time.
  if (platform::trimmed(n.procNFe.nProt).empty())
    t.via = std::string(" Via ") + (p.ViaConsumidor ? "Consumidor" : "Empresa");
  const std::string chave = platform::onlyDigits(n.infNFe.ID);
  t.urlConsulta = n.infNFeSupl.urlChave;
  // The link stored in the document has priority; the component works one out only if that is
  // empty, and the QR text below follows the same rule.
  if (t.urlConsulta.empty() && componente)
    t.urlConsulta = componente->GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb, n.infNFe.Versao);
  t.qrCode = platform::trim(n.infNFeSupl.qrCode);
  if (t.qrCode.empty() && componente) {
    const std::string destinatario =
        !n.Dest.idEstrangeiro.empty() ? n.Dest.idEstrangeiro : platform::onlyDigits(n.Dest.CNPJCPF);
    t.qrCode = componente->GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, chave, destinatario, n.Ide.dEmi,
                                        n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue,
                                        n.infNFe.Versao);
  }
  // Normal emission with no status yet counts as not sent, and the receipts then show a red notice
  // in place of the key. Contingency documents are not counted here.
  t.naoEnviada = n.Ide.tpEmis == teNormal && n.procNFe.cStat == 0;
  t.chave = FormatarChaveAcesso(chave);

  const nfe::Endereco& e = n.Emit.EnderEmit;
  // Each part brings its own separator, so a missing one leaves no gap: "Rua A", "10", "Centro",
  // "Recife" and "PE" give "Rua A, 10 Centro - Recife - PE".
  std::string end = e.xLgr;
  if (!e.nro.empty()) end += ", " + e.nro;
  if (!e.xCpl.empty()) end += " " + e.xCpl;
  if (!e.xBairro.empty()) end += " " + e.xBairro;
  if (!e.xMun.empty()) end += " - " + e.xMun;
  if (!e.UF.empty()) end += " - " + e.UF;
  if (e.CEP > 0) end += " " + FormatarCEP(static_cast<int64_t>(e.CEP));
  if (!e.fone.empty()) end += " Fone: " + FormatarFone(e.fone);
  if (!n.Emit.IE.empty()) end += " I.E.: " + FormatarIE(n.Emit.IE, e.UF);
  t.enderecoEmitente = end;

  t.clicheCancelamento = "CNPJ:" + n.Emit.CNPJCPF;
  if (!n.Emit.IE.empty()) t.clicheCancelamento += " IE:" + n.Emit.IE;
  if (!n.Emit.IM.empty()) t.clicheCancelamento += " IM:" + n.Emit.IM;

  const nfe::Endereco& d = n.Dest.EnderDest;
  std::string cons;
  // Blank parts are skipped and the rest joined by one space. An address without any parts stays
  // empty, and its element is then hidden.
  for (const std::string* parte : {&d.xLgr, &d.nro, &d.xCpl, &d.xBairro, &d.xMun}) {
    const std::string s = platform::trim(*parte);
    if (s.empty()) continue;
    if (!cons.empty()) cons += ' ';
    cons += s;
  }
  t.enderecoConsumidor = cons;
  return t;
}

// The shared texts are worked out here, so later changes to printer or document do not reach them.
// componente is used for that alone and is not kept.
DanfceFortesLayout::DanfceFortesLayout(const FyxoNFeDANFCeFortes& printer, const nfe::NFe& nfe,
                                       fiscal::FyxoNFe* componente, const platform::report::FontTable& fonts,
                                       bool resumido)
    : p_(printer), n_(nfe), fonts_(fonts), resumido_(resumido), t_(danfceTextos(printer, nfe, componente)) {}

// A label takes one line whatever its text; a memo takes its line height times the wrapped lines,
// so 3 lines of 10 make 30. The width must be set before, as the wrap depends on it.
double DanfceFortesLayout::alturaTexto(const Element& e) const {
  const double em = e.font.sizeInUnits(units_);
  const double linha = fonts_.lineHeight(e.font, em);
  if (e.kind != ElementKind::Memo) return linha;
  return linha * static_cast<double>(fonts_.wrap(e.font, em, e.text, e.width).size());
}

// Places the named elements under each other in the order of the list and sets the band height to
// where they end. Hidden ones take no room; elements other than memos and labels keep the height
// they were built with. Starting at 0 with heights 10 and 8 and a hidden element between them, the
// tops are 0 and 10 and the band is 18 high. Callers wanting another height must set it after this
// call.
double DanfceFortesLayout::empilhar(Band& band, std::initializer_list<const char*> nomes, double topo) const {
  double y = topo;
  for (const char* nome : nomes) {
    Element& e = band.element(nome);
    if (!e.visible) continue;
    e.top = y;
    if (e.kind == ElementKind::Memo || e.kind == ElementKind::Label) e.height = alturaTexto(e);
    y += e.height;
  }
  band.height = y;
  return y;
}

// Finds the shortest run of the description, padded with blanks if need be, that brings the whole
// line to the width limit, so the text after it lands near the right edge. The length grows from
// 10 one character at a time: a description of 15 is cut at 10 to 15 characters and then gains one
// blank per step. If the line is already wide enough at 10 characters, those 10 are returned.
std::string DanfceFortesLayout::ajustarDescricao(const std::string& antes, const std::string& descricao,
                                                 const std::string& depois, const FontSpec& fonte,
                                                 double largura) const {
  // Part of the width is held back as slack; a line no wider than that gets no description at all.
  const double limite = largura - 40;
  if (limite <= 0) return {};
  const std::string desc = platform::trim(descricao);
  // Counts characters, not bytes, so an accented letter is one step and is not split.
  const size_t tamanho = platform::utf8Length(desc);
  std::string d;
  // A description longer than any receipt is cut; the bound keeps the search short.
  for (size_t n = 10; n <= 1000; ++n) {
    d = n <= tamanho ? platform::utf8Left(desc, n) : desc + std::string(n - tamanho, ' ');
    if (fonts_.width(fonte, units_, antes + d + depois) >= limite) break;
  }
  return d;
}

void DanfceFortesLayout::montarVenda(BandReport& r) {
  // The builders below measure text with these two, so they are set first. The order of the calls
  // is the order in which the bands are added.
  units_ = r.units;
  largura_ = r.bandWidth();
  montarCabecalhoVenda(r);
  montarItens(r);
  montarTotaisEPagamentos(r);
  montarFechamentoVenda(r);
}

void DanfceFortesLayout::montarCabecalhoVenda(BandReport& r) {
  const double w = largura_;
  // Issuer, with the logo on top or beside it.
  Band& cliche = r.addBand(BandKind::Detail, "rlbDadosCliche", 0);
  QImage imagem;
  const bool temLogo = DFeReportFortes::CarregarLogo(imagem, p_.Logo);
  if (temLogo) logo_ = std::make_shared<const QImage>(std::move(imagem));
  const bool lateral = temLogo && p_.ImprimeLogoLateral;
  const Align alinhamento = lateral ? Align::Left : Align::Centre;
  double logoW = p_.TamanhoLogoWidth, logoH = p_.TamanhoLogoHeight;
  if (temLogo && p_.ExpandeLogoMarca) {
    logoW = logo_->width();
    logoH = logo_->height();
  }
  // Beside the text the logo sits at the left edge, otherwise it is centred: a width of 280 and a
  // logo of 100 give a left of 90. Without a logo the element is still added, only hidden.
  Element img = Element::picture("imgLogo", lateral ? 0 : (w - logoW) / 2, 0, logoW, logoH, logo_,
                                 platform::report::PictureMode::Scale);
  img.visible = temLogo;
  cliche.add(img);
  const double textoX = lateral ? logoW + 4 : 0;
  for (auto e : {memo("lNomeFantasia", kFonteFantasia, alinhamento), memo("lRazaoSocial", kFonte, alinhamento),
                 memo("lEndereco", kFonte, alinhamento)}) {
    e.left = textoX;
    e.width = w - textoX;
    cliche.add(e);
  }
  cliche.element("lNomeFantasia").text = n_.Emit.xFant;
  cliche.element("lNomeFantasia").visible = p_.ImprimeNomeFantasia;
  cliche.element("lRazaoSocial").text = "CNPJ: " + FormatarCNPJ(n_.Emit.CNPJCPF) + " " + n_.Emit.xNome;
  cliche.element("lEndereco").text = t_.enderecoEmitente;
  // logoH and the two flags are copied into the callback because they are locals, gone by printing
  // time.
  cliche.beforePrint = [this, temLogo, lateral, logoH](BandEvent& ev) {
    const double topo = temLogo && !lateral ? logoH : 0;
    const double fim = empilhar(ev.band, {"lNomeFantasia", "lRazaoSocial", "lEndereco"}, topo);
    // The band must hold the logo as well as the text. With a logo 60 high and 36 of text, the
    // logo on top gives 60 + 36 + 2 = 98, the logo at the side max(36, 60) + 2 = 62.
    ev.band.height = std::max(fim, temLogo ? logoH : 0.0) + 2;
  };

  Band& msg = r.addBand(BandKind::Detail, "rlbMsgDANFe", 0);
  Element m = memo("lMsgDANFe", kFontePequena, Align::Centre);
  m.width = w;
  m.text = "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA";
  msg.add(m);
  msg.beforePrint = [this](BandEvent& ev) { empilhar(ev.band, {"lMsgDANFe"}); };

  Band& cont = r.addBand(BandKind::Detail, "rlbMsgContingencia", 0);
  Element c = memo("lMsgContingencia", kFonteNegrito, Align::Centre);
  c.width = w;
  std::string linhas;
  auto add = [&linhas](const char* s) { linhas += (linhas.empty() ? "" : "\r\n") + std::string(s); };
  if (n_.Ide.tpAmb == taHomologacao) {
    add("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO");
    add("SEM VALOR FISCAL");
  }
  if (n_.Ide.tpEmis != teNormal && emBranco(n_.procNFe.nProt)) {
    add("EMITIDA EM CONTINGÊNCIA");
    add("Pendente de Autorização");
  }
  c.text = linhas;
  cont.add(c);
  cont.beforePrint = [this](BandEvent& ev) {
    ev.print = n_.Ide.tpEmis != teNormal || n_.Ide.tpAmb == taHomologacao;
    empilhar(ev.band, {"lMsgContingencia"});
  };

  Band& legenda = r.addBand(BandKind::Detail, "rlbLegenda", kLinha);
  legenda.add(Element::label("lLegendaItens", 0, 0, w, kLinha,
                             DFeReportFortes::EspacejarTextoGrafico("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total", w - 10,
                                                                    p_.FonteLinhaItem, fonts_, units_),
                             p_.FonteLinhaItem));
  legenda.beforePrint = [this](BandEvent& ev) { ev.print = !resumido_; };
}

// Writes the current item into the three elements of the item band in one of three forms: all on
// one line, a cut description over a line of amounts, or a wrapped description with additional
// data over that line. beforePrint runs it before stacking, since the heights depend on the text
// and kind set here.
void DanfceFortesLayout::textoItem(Band& band) {
  const nfe::Prod& prod = n_.Det[numItem_].Prod;
  Element& linha = band.element("mLinhaItem");
  Element& linhaTotal = band.element("mLinhaTotalItem");
  Element& total = band.element("lTotalItem");
  const std::string codigo = p_.ManterCodigo(prod.cEAN, prod.cProd);
  const std::string num = digitos(numItem_ + 1, 3);
  const std::string q = p_.FormatarQuantidadeDoItem(prod.qCom);
  const std::string u = platform::trim(prod.uCom);
  const std::string v = p_.FormatarValorUnitario(prod.vUnCom);
  const std::string t = textoMonetario(prod.vProd);
  const FontSpec& fonte = p_.FonteLinhaItem;
  // The same elements serve one item after another, so the amounts of the previous row are cleared
  // first.
  linhaTotal.text.clear();
  total.text.clear();
  if (p_.ImprimeEmUmaLinha()) {
    const std::string antes = num + " " + codigo + " ";
    const std::string depois = " " + q + " " + u + " X " + v + " " + t;
    // As a label the line stays one row high, and the description is sized to what antes and
    // depois leave. With code 789 and 2 UN at 5,00 it reads "001 789", the description, then "2 UN
    // X 5,00 10,00".
    linha.kind = ElementKind::Label;
    linha.text = antes + ajustarDescricao(antes, prod.xProd, depois, fonte, linha.width) + depois;
  } else {
    if (p_.ImprimeEmDuasLinhas()) {
      const std::string antes = num + " " + codigo + " ";
      linha.kind = ElementKind::Label;
      linha.text = antes + ajustarDescricao(antes, prod.xProd, {}, fonte, linha.width);
    } else {
      // A memo wraps, so here the description is kept whole over as many lines as it needs.
      linha.kind = ElementKind::Memo;
      linha.text = num + " " + codigo + " " + platform::trim(prod.xProd);
      const std::string adicional = p_.ManterinfAdProd(n_, numItem_);
      if (!emBranco(adicional)) linha.text += adicional;
    }
    linhaTotal.text = DFeReportFortes::EspacejarTextoGrafico("| " + q + "|" + u + " X " + v + "|",
                                                             linhaTotal.width - 10, fonte, fonts_, units_);
    total.text = t;
  }
}

void DanfceFortesLayout::montarItens(BandReport& r) {
  const double w = largura_;
  const FontSpec& fonte = p_.FonteLinhaItem;
  platform::report::SubDetail itens;
  itens.name = "rlsbDetItem";
  // Starts one before the first item because next advances before it tests: with 2 items the index
  // goes to 0, 1 and then stops at 2. In the summary receipt the test ends before the increment
  // and no item prints.
  itens.open = [this] { numItem_ = -1; };
  itens.next = [this] { return !resumido_ && ++numItem_ < n_.Det.Count(); };

  const double larguraTotal = 70;
  Band det("rlbDetItem", BandKind::SubDetail, 0);
  det.add(Element::memo("mLinhaItem", 0, 0, w, 0, {}, fonte));
  det.add(Element::label("mLinhaTotalItem", 0, 0, w - larguraTotal, 0, {}, fonte));
  det.add(Element::label("lTotalItem", w - larguraTotal, 0, larguraTotal, 0, {}, fonte, Align::Right));
  // In the one-line form the amounts are part of mLinhaItem, so hiding these two keeps empilhar
  // from giving them a row.
  det.element("mLinhaTotalItem").visible = !p_.ImprimeEmUmaLinha();
  det.element("lTotalItem").visible = !p_.ImprimeEmUmaLinha();
  det.beforePrint = [this](BandEvent& ev) {
    textoItem(ev.band);
    const double y = empilhar(ev.band, {"mLinhaItem", "mLinhaTotalItem"});
    Element& total = ev.band.element("lTotalItem");
    const Element& linhaTotal = ev.band.element("mLinhaTotalItem");
    // The item total shares the row of the amounts, so it is not stacked but takes that row's top.
    total.top = linhaTotal.top;
    total.height = alturaTexto(total);
    ev.band.height = y;
  };
  itens.bands.push_back(std::move(det));

  // Discount, freight and surcharge of the item, each with the net value when it is the last.
  auto banda = [&](const char* nome, const char* titulo, const char* nomeValor, const char* nomeLiq) {
    // Starts with room for two rows; the callbacks set the height when the net value belongs to a
    // later adjustment. Title names come from the band name, such as rlbDescItemTitLiq, and the
    // callbacks look them up by these.
    Band b(nome, BandKind::SubDetail, 2 * kLinha);
    linhaTituloValor(b, w, 0, (std::string(nome) + "Tit").c_str(), titulo, nomeValor, fonte);
    linhaTituloValor(b, w, kLinha, (std::string(nome) + "TitLiq").c_str(), "Valor Líquido", nomeLiq, fonte);
    return b;
  };
  Band desc = banda("rlbDescItem", "Desconto", "lDesconto", "lDescValLiq");
  desc.beforePrint = [this](BandEvent& ev) {
    const nfe::Prod& prod = n_.Det[numItem_].Prod;
    const double d = p_.CalcularValorDescontoItem(n_, numItem_);
    // Whether this band prints depends on the current item, so it is decided here row by row and
    // not once through visible.
    ev.print = !resumido_ && p_.ImprimeDescAcrescItem && d > 0;
    ev.band.element("lDesconto").text = platform::formatFloat("-,0.00", d);
    // The net value goes under the item's last adjustment. With discount and freight the discount
    // band has one row and the freight band shows the net value; with a discount alone both rows
    // are here.
    const bool liquido = (prod.vFrete + prod.vSeg + prod.vOutro).raw() <= 0;
    ev.band.height = liquido ? 2 * kLinha : kLinha;
    ev.band.element("rlbDescItemTitLiq").visible = ev.band.element("lDescValLiq").visible = liquido;
    ev.band.element("lDescValLiq").text = textoMonetario(p_.CalcularValorLiquidoItem(n_, numItem_, TVLDesconto));
  };
  itens.bands.push_back(std::move(desc));

  Band frete = banda("rlbFreteItem", "Frete", "lFreteItem", "lFreteItemValLiq");
  frete.beforePrint = [this](BandEvent& ev) {
    const nfe::Prod& prod = n_.Det[numItem_].Prod;
    ev.print = !resumido_ && p_.ImprimeDescAcrescItem && prod.vFrete.raw() > 0;
    ev.band.element("lFreteItem").text = platform::formatFloat("+,0.00", prod.vFrete.toDouble());
    const bool liquido = (prod.vSeg + prod.vOutro).raw() <= 0;
    ev.band.height = liquido ? 2 * kLinha : kLinha;
    ev.band.element("rlbFreteItemTitLiq").visible = ev.band.element("lFreteItemValLiq").visible = liquido;
    ev.band.element("lFreteItemValLiq").text =
        textoMonetario(p_.CalcularValorLiquidoItem(n_, numItem_, TVLFrete | TVLDesconto));
  };
  itens.bands.push_back(std::move(frete));

  Band outro = banda("rlbOutroItem", "Acréscimo", "lOutro", "lOutroValLiq");
  outro.beforePrint = [this](BandEvent& ev) {
    const nfe::Prod& prod = n_.Det[numItem_].Prod;
    // Insurance and other charges print as one surcharge. No adjustment follows them, so the net
    // value row stays visible and the band keeps both rows.
    const platform::Currency soma = prod.vSeg + prod.vOutro;
    ev.print = !resumido_ && p_.ImprimeDescAcrescItem && soma.raw() > 0;
    ev.band.element("lOutro").text = platform::formatFloat("+,0.00", soma.toDouble());
    ev.band.element("lOutroValLiq").text = textoMonetario(p_.CalcularValorLiquidoItem(n_, numItem_));
  };
  itens.bands.push_back(std::move(outro));
  r.subDetails.push_back(std::move(itens));
}

void DanfceFortesLayout::montarTotaisEPagamentos(BandReport& r) {
  const double w = largura_;
  const nfe::ICMSTot& tot = n_.Total.ICMSTot;
  // The totals print once, between the items and the payments.
  auto umaVez = [](const char* nome) {
    platform::report::SubDetail s;
    s.name = nome;
    // The flag is shared by both callbacks and has to outlive this lambda, hence the shared
    // pointer. open clears it; the first next sets it and returns true, the second returns false,
    // so the bands print once per pass.
    auto feito = std::make_shared<bool>(false);
    s.open = [feito] { *feito = false; };
    s.next = [feito] { return !std::exchange(*feito, true); };
    return s;
  };
  platform::report::SubDetail totais = umaVez("rlsbTotais");
  {
    Band gap("rlbGap", BandKind::SubDetail, 2);
    gap.beforePrint = [this](BandEvent& ev) { ev.print = !resumido_; };
    totais.bands.push_back(std::move(gap));

    Band total("rlbTotal", BandKind::SubDetail, 2 * kLinha);
    linhaTituloValor(total, w, 0, "lTitQtdTotalItens", "QTD. TOTAL DE ITENS", "lQtdTotalItensVal");
    linhaTituloValor(total, w, kLinha, "lTitTotal", "VALOR TOTAL R$", "lTotal");
    total.element("lQtdTotalItensVal").text = digitos(n_.Det.Count(), 3);
    total.element("lTotal").text = textoMonetario(tot.vProd + n_.Total.ISSQNtot.vServ);
    totais.bands.push_back(std::move(total));

    Band desconto("rlbTotalDesconto", BandKind::SubDetail, kLinha);
    linhaTituloValor(desconto, w, 0, "lTitTotalDesconto", "Descontos R$", "lTotalDesconto");
    // These totals do not change from row to row, so text and visibility are fixed while building.
    // The band shows only for an amount above zero, which is why the minus sign is put in front by
    // hand.
    const double vDesc = p_.CalcularValorDescontoTotal(n_);
    desconto.element("lTotalDesconto").text = "-" + textoMonetario(vDesc);
    desconto.visible = vDesc > 0;
    totais.bands.push_back(std::move(desconto));

    Band frete("rlbTotalFrete", BandKind::SubDetail, kLinha);
    linhaTituloValor(frete, w, 0, "lTitTotalFrete", "Frete R$", "lTotalFrete");
    frete.element("lTotalFrete").text = "+" + textoMonetario(tot.vFrete);
    frete.visible = tot.vFrete.raw() > 0;
    totais.bands.push_back(std::move(frete));

    Band acrescimo("rlbTotalAcrescimo", BandKind::SubDetail, kLinha);
    linhaTituloValor(acrescimo, w, 0, "lTitTotalAcrescimo", "Acréscimos R$", "lTotalAcrescimo");
    acrescimo.element("lTotalAcrescimo").text = "+" + textoMonetario(tot.vSeg + tot.vOutro);
    acrescimo.visible = (tot.vSeg + tot.vOutro).raw() > 0;
    totais.bands.push_back(std::move(acrescimo));

    Band aPagar("rlbTotalAPagar", BandKind::SubDetail, kLinha);
    linhaTituloValor(aPagar, w, 0, "lTitTotalAPagar", "VALOR A PAGAR R$", "lTotalAPagar", kFonteNegrito);
    aPagar.element("lTotalAPagar").text = textoMonetario(tot.vNF);
    // Shown when freight, insurance, other charges or a discount is above zero; a sale without any
    // of them goes straight from the total to the payments.
    aPagar.visible = (tot.vFrete + tot.vSeg + tot.vOutro).raw() > 0 || tot.vDesc.raw() > 0;
    totais.bands.push_back(std::move(aPagar));

    Band titulo("rlbPagamentoTitulo", BandKind::SubDetail, kLinha);
    linhaTituloValor(titulo, w, 0, "lTitFormaPagamento", "FORMA DE PAGAMENTO", "lTitValorPago", kFonteNegrito);
    titulo.element("lTitValorPago").text = "Valor Pago";
    totais.bands.push_back(std::move(titulo));
  }
  r.subDetails.push_back(std::move(totais));

  platform::report::SubDetail pagamentos;
  pagamentos.name = "rlsbPagamentos";
  pagamentos.open = [this] { numPagto_ = -1; };
  pagamentos.next = [this] { return ++numPagto_ < n_.pag.Count(); };
  Band pag("rlbPagamento", BandKind::SubDetail, kLinha);
  linhaTituloValor(pag, w, 0, "lMeioPagamento", {}, "lPagamento");
  pag.beforePrint = [this](BandEvent& ev) {
    const nfe::pagCollectionItem& item = n_.pag[numPagto_];
    ev.band.element("lMeioPagamento").text = p_.ManterDescricaoPagamentos(item);
    ev.band.element("lPagamento").text = textoMonetario(item.vPag);
  };
  pagamentos.bands.push_back(std::move(pag));
  r.subDetails.push_back(std::move(pagamentos));

  platform::report::SubDetail troco = umaVez("rlsbTroco");
  Band bTroco("rlbTroco", BandKind::SubDetail, kLinha);
  linhaTituloValor(bTroco, w, 0, "lTitTroco", "Troco R$", "lTroco");
  // Change recorded in the document wins over the printer's own value: 0 in the document and 5,00
  // in the printer print 5,00, and 0 in both hides the row.
  const platform::Currency vTroco = n_.pag.vTroco.raw() != 0 ? n_.pag.vTroco : p_.vTroco;
  bTroco.element("lTroco").text = textoMonetario(vTroco);
  bTroco.visible = vTroco.raw() > 0;
  troco.bands.push_back(std::move(bTroco));
  r.subDetails.push_back(std::move(troco));
}

void DanfceFortesLayout::montarFechamentoVenda(BandReport& r) {
  const double w = largura_;
  const bool lateral = p_.ImprimeQRCodeLateral;

  Band& chave = r.addBand(BandKind::Summary, "rlbChaveDeAcesso", 0);
  for (auto e : {memo("lTitConsulteChave", kFonteNegrito, Align::Centre), memo("lURLConsulta", kFonteURL, Align::Centre),
                 memo("lChaveDeAcesso", kFonte, Align::Centre)}) {
    e.width = w;
    chave.add(e);
  }
  chave.element("lTitConsulteChave").text = "Consulte pela Chave de Acesso em";
  Element& url = chave.element("lURLConsulta");
  url.text = t_.urlConsulta;
  // The font is fitted to the text within the width, so both have to be set before this.
  DFeReportFortes::DiminuirFonteSeNecessario(url, 5, fonts_, units_);
  Element& lChave = chave.element("lChaveDeAcesso");
  lChave.text = t_.naoEnviada ? "NFC-E NÃO ENVIADA PARA SEFAZ" : t_.chave;
  if (t_.naoEnviada) lChave.colour = Qt::red;
  chave.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lTitConsulteChave", "lURLConsulta", "lChaveDeAcesso"});
  };

  // Consumer, number, protocol and messages: under the key, or beside the QR code.
  std::string consumidor = documentoConsumidor(n_.Dest);
  const bool identificado = !n_.Dest.idEstrangeiro.empty() || !n_.Dest.CNPJCPF.empty();
  const std::string nome = identificado ? n_.Dest.xNome : std::string();
  const bool semProtocolo = emBranco(n_.procNFe.nProt);
  const std::string protocolo = semProtocolo ? std::string() : "Protocolo de Autorização: " + n_.procNFe.nProt;
  const std::string autorizacao = semProtocolo || n_.procNFe.dhRecbto.isNull()
                                      ? std::string()
                                      : "Data de Autorização " + dataHora(nfe::HoraDoEmitente(n_, n_.procNFe.dhRecbto));
  // The test-environment notice comes first and xMsg after it on a new line; with neither the text
  // stays empty and is hidden.
  std::string mensagem;
  if (n_.Ide.tpAmb == taHomologacao) mensagem = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO\r\nSEM VALOR FISCAL";
  if (!n_.procNFe.xMsg.empty()) mensagem += (mensagem.empty() ? "" : "\r\n") + n_.procNFe.xMsg;
  const std::string contingencia = n_.Ide.tpEmis != teNormal && semProtocolo
                                       ? "EMITIDA EM CONTINGÊNCIA\r\nPendente de Autorização"
                                       : std::string();
  // Beside the QR code the column is narrow, so the parts are broken into lines. In the one-line
  // form no blank is put before t_.via, because it brings its own and may be empty.
  const std::string numeroSerie =
      lateral ? "NFC-e nº " + t_.numero + " \r\nSérie " + t_.serie + " \r\n" + t_.emissao + "\r\n" + t_.via
              : "NFC-e nº " + t_.numero + " Série " + t_.serie + " " + t_.emissao + t_.via;

  // Fills either the full-width band or the column beside the QR code with the same texts. The
  // suffix s gives the second set its own names, as in lConsumidor1, which the callback's list
  // must match. A left of 146 in a width of 280 leaves 134 for the text.
  auto preencher = [&](Band& b, const std::string& s, double esquerda, Align align, bool comMensagem) {
    const double largura = w - esquerda;
    auto add = [&](const std::string& nomeElemento, const std::string& texto, const FontSpec& fonte) {
      Element e = memo("", fonte, align);
      e.name = nomeElemento + s;
      e.left = esquerda;
      e.width = largura;
      e.text = texto;
      e.visible = !emBranco(texto);
      b.add(e);
    };
    add("lConsumidor", consumidor, kFonteNegrito);
    add("lNomeConsumidor", nome, kFonte);
    add("lEnderecoConsumidor", t_.enderecoConsumidor, kFonte);
    add("lNumeroSerie", numeroSerie, kFonteNegrito);
    add("lProtocolo", protocolo, kFonte);
    add("lDataAutorizacao", autorizacao, kFonte);
    add("lContingencia", contingencia, kFonteNegrito);
    if (comMensagem) add("lMensagemFiscal", mensagem, kFonte);
  };

  Band& cons = r.addBand(BandKind::Summary, "rlbConsumidor", 0);
  preencher(cons, "", 0, Align::Centre, false);
  // Both arrangements are built in full and visible picks one, so a new text has to go into both
  // callback lists.
  cons.visible = !lateral;
  cons.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lConsumidor", "lNomeConsumidor", "lEnderecoConsumidor", "lNumeroSerie", "lProtocolo",
                       "lDataAutorizacao", "lContingencia"});
  };

  Band& fiscal = r.addBand(BandKind::Summary, "rlbMensagemFiscal", 0);
  for (auto e : {memo("lCancelada", kFonteFantasia, Align::Centre), memo("lMensagemFiscal", kFonte, Align::Centre)}) {
    e.width = w;
    fiscal.add(e);
  }
  fiscal.element("lCancelada").text = "NFC-e CANCELADA";
  fiscal.element("lCancelada").visible = p_.Cancelada;
  // The column beside the QR code already carries the message, so it is kept out here; the
  // cancelled notice serves both arrangements.
  fiscal.element("lMensagemFiscal").text = lateral ? std::string() : mensagem;
  fiscal.element("lMensagemFiscal").visible = !lateral && !emBranco(mensagem);
  fiscal.beforePrint = [this](BandEvent& ev) { empilhar(ev.band, {"lCancelada", "lMensagemFiscal"}); };

  auto qr = [this](const char* nomeDoQr, double esquerda) {
    Element e = Element::qrCode(nomeDoQr, esquerda, 0, kQRCode, t_.qrCode);
    e.qrCharset = platform::QrCharset::Utf8;
    e.qrMargin = 1;
    e.visible = !t_.qrCode.empty();
    return e;
  };
  Band& bQR = r.addBand(BandKind::Summary, "rlbQRCode", kQRCode);
  bQR.add(qr("imgQRCode", (w - kQRCode) / 2));
  bQR.visible = !lateral;

  Band& bLateral = r.addBand(BandKind::Summary, "rlbQRLateral", kQRCode);
  bLateral.add(qr("imgQRCodeLateral", 0));
  preencher(bLateral, "1", kQRCode + 2, Align::Left, true);
  bLateral.visible = lateral;
  bLateral.beforePrint = [this](BandEvent& ev) {
    const double fim = empilhar(ev.band, {"lConsumidor1", "lNomeConsumidor1", "lEnderecoConsumidor1", "lNumeroSerie1",
                                          "lProtocolo1", "lDataAutorizacao1", "lContingencia1", "lMensagemFiscal1"});
    // empilhar sets the height from the text alone, so the QR code is allowed for afterwards: 100
    // of text gives 144, 180 gives 180.
    ev.band.height = std::max(kQRCode, fim);
  };

  Band& rodape = r.addBand(BandKind::Summary, "rlbRodape", 0);
  std::string observacoes;
  if (p_.ImprimeInfContr) {
    // The mark becomes a carriage return inside each piece, while the pieces are joined by CR LF.
    // The obsCont entries come first as name and text, then infCpl.
    const std::string quebra = p_.CaractereQuebraDeLinha();
    for (const auto& o : n_.InfAdic.obsCont)
      observacoes += (observacoes.empty() ? "" : "\r\n") + substituirQuebra(o.xCampo + ": " + o.xTexto, quebra);
    if (!n_.InfAdic.infCpl.empty())
      observacoes += (observacoes.empty() ? "" : "\r\n") + substituirQuebra(n_.InfAdic.infCpl, quebra);
  }
  std::string tributos;
  const platform::Currency parciais = p_.vTribFed + p_.vTribEst + p_.vTribMun;
  // The split by level needs the option and a sum of parts above zero: 1,00 federal and 2,00 state
  // give a total of 3,00. If the option is set but the parts are zero, the document's own total is
  // used instead, and trbNenhum prints neither.
  if (p_.ImprimeTributos == trbSeparadamente && parciais.raw() > 0) {
    tributos = "Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + textoMonetario(parciais) + " Federal R$ " +
               textoMonetario(p_.vTribFed) + " Estadual R$ " + textoMonetario(p_.vTribEst) + " Municipal R$ " +
               textoMonetario(p_.vTribMun);
  } else if (p_.ImprimeTributos != trbNenhum && n_.Total.ICMSTot.vTotTrib.raw() > 0) {
    tributos = "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " + textoMonetario(n_.Total.ICMSTot.vTotTrib);
  }
  for (auto e : {memo("lObservacoes", kFonte), memo("lTitLei12741", kFontePequena, Align::Centre),
                 memo("lSistema", kFontePequena, Align::Right)}) {
    e.width = w;
    rodape.add(e);
  }
  rodape.element("lObservacoes").text = observacoes;
  rodape.element("lObservacoes").visible = !observacoes.empty();
  rodape.element("lTitLei12741").text = tributos;
  rodape.element("lTitLei12741").visible = !tributos.empty();
  rodape.element("lSistema").text = p_.Sistema.empty() ? std::string(kCreditoPadrao) : p_.Sistema + "        ";
  // A frame of height EspacoFinal; being last in the stack, it lengthens the receipt by that much
  // below the credit.
  rodape.add(Element::frame("pGapEspacofinalVenda", 0, 0, w, p_.EspacoFinal, 0, 0));
  rodape.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lObservacoes", "lTitLei12741", "lSistema", "pGapEspacofinalVenda"});
  };
}

// Builds the cancellation receipt with its own band names and callbacks but the same t_ and
// empilhar. It sets units_ and largura_ itself, so it does not depend on montarVenda having run.
void DanfceFortesLayout::montarCancelamento(BandReport& r) {
  units_ = r.units;
  largura_ = r.bandWidth();
  const double w = largura_;
  // Adds centred memos without placing them; their order on paper comes from the name list in the
  // band's beforePrint, so a new entry has to go into both. With ocultarVazios blank texts are
  // hidden and take no room.
  auto pilha = [&](Band& b, std::initializer_list<std::pair<const char*, std::string>> textos, const FontSpec& fonte,
                   bool ocultarVazios) {
    for (const auto& [nome, texto] : textos) {
      Element e = memo(nome, fonte, Align::Centre);
      e.width = w;
      e.text = texto;
      e.visible = !ocultarVazios || !emBranco(texto);
      b.add(e);
    }
  };

  Band& emitente = r.addBand(BandKind::Detail, "RLBand11", 0);
  pilha(emitente,
        {{"lNomeFantasiaCanc", n_.Emit.xFant},
         {"lRazaoSocialCanc", n_.Emit.xNome},
         {"lEmitCNPJ_IE_IM_Camc", t_.clicheCancelamento},
         {"lEnderecoCanc", t_.enderecoEmitente}},
        kFonte, true);
  emitente.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lNomeFantasiaCanc", "lRazaoSocialCanc", "lEmitCNPJ_IE_IM_Camc", "lEnderecoCanc"});
  };

  Band& titulo = r.addBand(BandKind::Detail, "RLBand10", 0);
  pilha(titulo,
        {{"lTitDANFeCanc", "DANFE NFC-e - Documento Auxiliar"},
         {"lTitDocumentoCancelado", "DOCUMENTO CANCELADO"},
         {"lTitConsumidorFinal", "da Nota Fiscal Eletrônica para Consumidor Final"}},
        kFonteNegrito, false);
  titulo.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lTitDANFeCanc", "lTitDocumentoCancelado", "lTitConsumidorFinal"});
  };

  Band& regua = r.addBand(BandKind::Detail, "RLBand12", 4);
  regua.add(Element::line("rlRegua", 0, 2, w, 2));
  regua.beforePrint = [this](BandEvent& ev) { ev.print = !resumido_; };

  Band& contrib = r.addBand(BandKind::Summary, "rlbMensagemContribuinteCanc", 0);
  pilha(contrib,
        {{"lTitMensagemContribuinteCanc", "AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE"},
         {"lObservacoesCanc", substituirQuebra(n_.InfAdic.infCpl, p_.CaractereQuebraDeLinha())}},
        kFonte, false);
  // The heading is fixed text, so the band is hidden as a whole when there is no message to go
  // under it.
  contrib.visible = !n_.InfAdic.infCpl.empty();
  contrib.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lTitMensagemContribuinteCanc", "lObservacoesCanc"});
  };

  std::string documento = "CONSUMIDOR NÃO IDENTIFICADO";
  if (!n_.Dest.idEstrangeiro.empty()) {
    documento = "CONSUMIDOR ID Estrangeiro: " + n_.Dest.idEstrangeiro + " " + n_.Dest.xNome;
  } else if (!n_.Dest.CNPJCPF.empty()) {
    const std::string doc = platform::trim(n_.Dest.CNPJCPF);
    // The parentheses matter: without them the name would be appended in the CNPJ case alone.
    documento = (doc.size() < 12 ? "CONSUMIDOR CPF: " + FormatarCPF(doc) : "CONSUMIDOR CNPJ: " + FormatarCNPJ(doc)) +
                " " + n_.Dest.xNome;
  }
  Band& cons = r.addBand(BandKind::Summary, "rlbConsumidorCanc", 0);
  pilha(cons,
        {{"lTitConsumidorCanc", "CONSUMIDOR"},
         {"lCPF_CNPJ_ID_Canc", documento},
         {"lEnderecoConsumidorCanc", t_.enderecoConsumidor}},
        kFonte, true);
  cons.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lTitConsumidorCanc", "lCPF_CNPJ_ID_Canc", "lEnderecoConsumidorCanc"});
  };

  std::string mensagem;
  if (n_.Ide.tpAmb == taHomologacao)
    mensagem = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
  else if (n_.Ide.tpEmis != teNormal)
    mensagem = "EMITIDA EM CONTINGÊNCIA";
  Band& fiscal = r.addBand(BandKind::Summary, "rlbMensagemFiscalCanc", 0);
  // Blank entries are hidden here, which is how an empty notice, a receipt that is not cancelled
  // and a missing xMsg leave no line.
  pilha(fiscal,
        {{"lMensagemFiscalCanc", mensagem},
         {"lTitChaveDeAcessoCanc", "CHAVE DE ACESSO"},
         {"lChaveDeAcessoCanc", t_.naoEnviada ? "NFC-E NÃO ENVIADA PARA SEFAZ" : t_.chave},
         {"lNumeroSerieCanc", "Número " + t_.numero + " - " + "Série " + t_.serie},
         {"lTitConsulteChaveCanc", "Consulte pela Chave de Acesso em " + t_.urlConsulta},
         {"lEmissaoViaCanc", "Emissão " + t_.emissao + " - " + "Via " +
                                 (p_.ViaConsumidor ? "Consumidor" : "Estabelecimento")},
         {"lCanceladaCanc", p_.Cancelada ? "NFC-e CANCELADA" : ""},
         {"rllFisco", n_.procNFe.xMsg}},
        kFonte, true);
  if (t_.naoEnviada) fiscal.element("lChaveDeAcessoCanc").colour = Qt::red;
  DFeReportFortes::DiminuirFonteSeNecessario(fiscal.element("lTitConsulteChaveCanc"), 5, fonts_, units_);
  fiscal.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lMensagemFiscalCanc", "lTitChaveDeAcessoCanc", "lChaveDeAcessoCanc", "lNumeroSerieCanc",
                       "lTitConsulteChaveCanc", "lEmissaoViaCanc", "lCanceladaCanc", "rllFisco"});
  };

  Band& rodape = r.addBand(BandKind::Summary, "rlbRodapeCanc", 0);
  // pilha is called twice for this band because title and closing lines use different fonts; the
  // QR code lands between them through the order of names in beforePrint.
  pilha(rodape, {{"lTitConsultaQRCanc", "Consulta via leitor de QR Code"}}, kFonte, false);
  Element qr = Element::qrCode("imgQRCodeCanc", (w - kQRCode) / 2, 0, kQRCode, t_.qrCode);
  qr.qrCharset = platform::QrCharset::Utf8;
  qr.qrMargin = 1;
  qr.visible = !t_.qrCode.empty();
  rodape.add(qr);
  const std::string protocolo =
      "Protocolo de Autorização: " + n_.procNFe.nProt + " " + dataHora(nfe::HoraDoEmitente(n_, n_.procNFe.dhRecbto));
  pilha(rodape,
        {{"lProtocoloCanc", protocolo},
         {"lSistemaCanc", p_.Sistema.empty() ? std::string(kCreditoPadrao) : p_.Sistema + "        "}},
        kFontePequena, false);
  rodape.add(Element::frame("pGapEspacofinalCancelamento", 0, 0, w, p_.EspacoFinal, 0, 0));
  rodape.beforePrint = [this](BandEvent& ev) {
    empilhar(ev.band, {"lTitConsultaQRCanc", "imgQRCodeCanc", "lProtocoloCanc", "lSistemaCanc",
                       "pGapEspacofinalCancelamento"});
  };
}

}  // namespace fiscal::printing
