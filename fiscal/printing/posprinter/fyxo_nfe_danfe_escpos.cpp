/*
 * Builds receipt text for consumer electronic invoices, their events and voided number ranges, and
 * hands it to an ESC/POS printer as lines carrying the printer's tags. An internal builder holds
 * the note twice, once as read and once with its printable texts escaped, and its methods append
 * blocks to one list of lines, so the order of calls is the order on paper. The public print
 * methods pick the note, activate the printer, let the builder fill its list and pass the result
 * to a common send step. Column counts come from the associated printer, so one must be set before
 * a receipt is laid out. When the printer supports page mode and is wide enough, the header and
 * the QR code block can be set side by side instead of stacked.
 */
#include "fiscal/printing/posprinter/fyxo_nfe_danfe_escpos.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/printing/posprinter/fyxo_image.h"
#include "fiscal/printing/posprinter/pos_tag_table.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/formatadores.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "fiscal/webservices/events/evento_nfe_componente.h"
#include "fiscal/webservices/services/inut_nfe.h"
#include "platform/text.h"
#include "platform/text_columns.h"

namespace fiscal::printing {

namespace {

const std::string kCRLF = "\r\n";

// Pads with zeros on the left to at least the given number of digits. A longer number is not cut:
// with 3 places 7 gives "007" and 1234 stays "1234".
std::string digitos(int64_t valor, int casas) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", casas, static_cast<long long>(valor));
  return buf;
}

// A null date gives an empty text, so a receipt shows the label with nothing after it instead of a
// made-up date.
std::string dataHora(const platform::DateTime& d) {
  return d.isNull() ? std::string() : platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

bool emBranco(std::string_view s) { return platform::trimmed(s).empty(); }

std::string mascara(std::string_view padrao, double v) { return platform::formatFloat(padrao, v); }

// Splits a text at its line breaks (CR LF or LF).
std::vector<std::string> linhasDe(std::string_view texto) {
  // The result has at least one element, and a final line break yields a last empty one:
  // "a\r\nb\r\n" gives "a", "b" and "". Callers that count rows or append lines must drop that
  // tail themselves.
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    const size_t p = texto.find('\n', i);
    std::string_view l = texto.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.emplace_back(l);
    if (p == std::string_view::npos) break;
    i = p + 1;
  }
  return out;
}

// The last line also gets its CR LF, so text appended to the result starts on a new row.
std::string juntar(const std::vector<std::string>& linhas) {
  std::string out;
  for (const auto& l : linhas) out += l + kCRLF;
  return out;
}

// The logo as a picture tag when it names a monochrome BMP file, else the printer's stored logo.
std::string tagsLogo(const std::string& logo) {
  const std::string arquivo = platform::trim(logo);
  if (!arquivo.empty()) {
    // A path that cannot be opened or read is not an error: nothing is read, the header ends up
    // empty, IsBMP refuses it and the stored logo is used.
    std::ifstream in(std::filesystem::path(arquivo), std::ios::binary);
    // Thirty bytes are the least IsBMP needs for the monochrome test, whose last field lies at
    // offsets 28 and 29.
    std::string cabecalho(30, '\0');
    in.read(cabecalho.data(), static_cast<std::streamsize>(cabecalho.size()));
    // Shrinks the buffer to what was really read, so that a short file fails the size test instead
    // of being judged on the zero filling.
    cabecalho.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (IsBMP(cabecalho, true)) return "<bmp>" + arquivo + "</bmp>";
  }
  return "</lf></logo>";
}

// The note with every text it prints made literal in the tag language: the receipt mixes its tags
// with the note's texts, and a product or a name holding "</corte>" must print those characters,
// not cut the paper. Codes and values the receipt only computes with (the key, the QR code) stay.
nfe::NFe textosLiterais(const nfe::NFe& nota) {
  // Works on a copy, because the caller's note must stay as read: the QR code and the item
  // descriptions are still taken from it.
  nfe::NFe n = nota;
  const auto linha = [](std::string& s) { s = TextoLiteral(s); };
  // Used for the fields that may run over several lines; the flag is also passed for item
  // descriptions that hold line breaks.
  const auto memo = [](std::string& s) { s = TextoLiteral(s, true); };
  const auto endereco = [&](nfe::Endereco& a) {
    for (std::string* s : {&a.xLgr, &a.nro, &a.xCpl, &a.xBairro, &a.xMun, &a.UF, &a.fone}) linha(*s);
  };
  for (std::string* s : {&n.Emit.xNome, &n.Emit.xFant, &n.Emit.IE, &n.Dest.xNome, &n.Dest.idEstrangeiro,
                         &n.Dest.CNPJCPF, &n.procNFe.nProt, &n.procNFe.xMsg})
    linha(*s);
  endereco(n.Emit.EnderEmit);
  endereco(n.Dest.EnderDest);
  for (int i = 0; i < n.Det.Count(); ++i) {
    nfe::Prod& p = n.Det[i].Prod;
    // The escaped xProd is not what item() prints. It starts from the description in the unescaped
    // note and escapes it after fitting it to the columns.
    for (std::string* s : {&p.cProd, &p.cEAN, &p.xProd, &p.uCom, &p.uTrib}) linha(*s);
    memo(n.Det[i].infAdProd);
  }
  for (int i = 0; i < n.pag.Count(); ++i) linha(n.pag[i].xPag);
  for (int i = 0; i < n.InfAdic.obsCont.Count(); ++i) {
    linha(n.InfAdic.obsCont[i].xCampo);
    memo(n.InfAdic.obsCont[i].xTexto);
  }
  memo(n.InfAdic.infCpl);
  memo(n.InfAdic.infAdFisco);
  return n;
}

}  // namespace

// One receipt being written: the note, the printer it is laid out for and the lines so far.
class FyxoNFeDANFeESCPOS::Montagem {
 public:
  // Keeps references to the receipt settings, the printer and the note, so all three must outlive
  // this object. The reference n_ points into the object's own literal_, so a copy of the object
  // would still read the note of the one it was copied from. Asking for the column count throws
  // when no printer is associated.
  Montagem(const FyxoNFeDANFeESCPOS& p, FyxoPosPrinter& pos, const nfe::NFe& n)
      : p_(p), pos_(pos), nota_(n), literal_(textosLiterais(n)), n_(literal_), C(p.ColunasCondensado()),
        tag(p.SuportaCondensado ? "<c>" : "") {}

  // An element is not necessarily one printed row: it may hold several rows joined by CR LF, and a
  // tag opened in one element may be closed in a later one, as the page mode tags are.
  std::vector<std::string> linhas;

  void add(std::string linha) { linhas.push_back(std::move(linha)); }
  // Drops the single empty line left by a final line break, so blocks ending in CR LF leave no gap
  // on paper. An empty text still adds one empty line.
  void addTexto(std::string_view texto) {
    auto ls = linhasDe(texto);
    if (ls.size() > 1 && ls.back().empty()) ls.pop_back();
    for (auto& l : ls) linhas.push_back(std::move(l));
  }

  bool temProtocolo() const { return !emBranco(n_.procNFe.nProt); }
  // Number 123 prints as "000000123" with FormatarNumeroDocumento on, and as "123" otherwise.
  std::string numero() const {
    return p_.FormatarNumeroDocumento ? digitos(n_.Ide.nNF, 9) : std::to_string(n_.Ide.nNF);
  }
  // Note texts carry their line breaks as a configurable character, which becomes CR LF here.
  std::string quebra(const std::string& texto) const {
    return platform::replaceAll(texto, p_.CaractereQuebraDeLinha(), kCRLF);
  }

  // Has two layouts: logo on the left with the issuer's data wrapped to half the columns on the
  // right, or everything stacked over the full width. The side-by-side one needs both the
  // printer's ability and the ImprimeLogoLateral setting.
  void cabecalho() {
    const nfe::Emit& e = n_.Emit;
    const nfe::Endereco& a = e.EnderEmit;
    const bool fantasia = !emBranco(e.xFant) && p_.ImprimeNomeFantasia;
    if (p_.FazerImpressaoLateral() && p_.ImprimeLogoLateral) {
      const int meia = C / 2;
      std::string t = tag;
      if (fantasia) t += platform::QuebraLinhas("<n>" + e.xFant + " </n>", meia);
      t += platform::QuebraLinhas("<n>" + e.xNome + "</n>" + " CNPJ:" + FormatarCNPJ(e.CNPJCPF) + " IE:" +
                                      FormatarIE(e.IE, a.UF),
                                  meia) +
           kCRLF;
      // Optional parts add their own separator and blank ones add nothing, so a missing number or
      // complement leaves no stray comma or double space.
      std::string endereco = platform::trim(a.xLgr);
      if (!emBranco(a.nro)) endereco += ", " + a.nro;
      endereco += " ";
      if (!emBranco(a.xCpl)) endereco += a.xCpl + " ";
      if (!emBranco(a.xBairro)) endereco += a.xBairro + " ";
      endereco += a.xMun + "-" + a.UF + " ";
      if (!emBranco(a.fone)) endereco += "<n>" + FormatarFone(a.fone) + "</n>";
      t += platform::QuebraLinhas(platform::trim(endereco), meia);
      // The height must be known before the regions are opened, so the text is wrapped and its
      // rows counted first. Both regions share this height, and 250 is the floor that applies when
      // the text is short.
      const int h = std::max(pos_.CalcularAlturaTexto(static_cast<int>(linhasDe(t).size())), 250);
      // The left region starts at 0 and is 270 wide, and the right one starts at 270 where it
      // ends. Page mode opens here and closes with the text two elements later, so nothing else
      // may be added in between.
      add("</zera><mp>" + pos_.ConfigurarRegiaoModoPagina(0, 0, h, 270, dirEsquerdaParaDireita));
      add(tagsLogo(p_.Logo));
      add(pos_.ConfigurarRegiaoModoPagina(270, 0, h, 325, dirEsquerdaParaDireita) + t + "</mp>");
      return;
    }
    add("</zera></ce>" + tagsLogo(p_.Logo));
    if (fantasia) add("</ce>" + tag + "<n>" + e.xFant + "</n>");
    add("</ce>" + tag + platform::QuebraLinhas("CNPJ: " + FormatarCNPJ(e.CNPJCPF) + " <n>" + e.xNome + "</n>", C));
    add(tag + platform::QuebraLinhas(platform::trim(a.xLgr) + ", " + a.nro + " " + a.xCpl + " " + a.xBairro + " " +
                                         a.xMun + "-" + a.UF + " " + FormatarCEP(static_cast<int64_t>(a.CEP)),
                                     C));
    // Without a phone number the line is just the state registration, short enough that it is not
    // wrapped.
    if (a.fone.empty())
      add("</ce></fn>" + tag + "I.E.: " + FormatarIE(e.IE, a.UF));
    else
      add("</ce></fn>" + tag +
          platform::QuebraLinhas("Fone:<n>" + FormatarFone(a.fone) + "</n> I.E.:" + FormatarIE(e.IE, a.UF), C));
  }

  void titulo() {
    add("</ce>" + tag + "<n>" +
        platform::QuebraLinhas("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", C) + "</n>");
    // Empty for a production note that was issued normally or already has its protocol, and then
    // nothing follows the title.
    const std::string msg = contingencia('=');
    if (!emBranco(msg)) addTexto(msg);
  }

  void itens() {
    add("</ae>" + tag + platform::PadSpace("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total", C));
    for (int i = 0; i < n_.Det.Count(); ++i) item(i);
  }

  // Prints one item on one line or on two, followed by its adjustments and, if set so, its
  // additional information on a line of its own.
  void item(int i) {
    const auto& det = n_.Det[i];
    const nfe::Prod& prod = det.Prod;
    const std::string num = digitos(prod.nItem, 3);
    const std::string codigo = p_.ManterCodigo(prod.cEAN, prod.cProd);
    // Fitted to its columns as written and only then made literal, so no cut falls inside an escape.
    std::string descricao = p_.ManterXProd(nota_, i);
    const std::string qtde = p_.FormatarQuantidadeDoItem(prod.qCom);
    const std::string unidade = platform::trim(prod.uCom);
    const std::string vUnit = p_.FormatarValorUnitario(prod.vUnCom);
    const std::string total = textoMonetario(prod.vProd);

    bool duasLinhas = !p_.ImprimeEmUmaLinha();
    if (!duasLinhas) {
      // The part before the description is kept apart because its length is also the indent of any
      // continuation lines.
      const std::string antes = num + " " + codigo + " ";
      const std::string linha = antes + "[DesProd]" + " " + qtde + " " + unidade + " X " + vUnit + " " + total;
      // Columns left for the description: the line is measured with its 9-character placeholder,
      // which is then given back. With 56 columns and a line of 46 characters the description gets
      // 56 - 46 + 9 = 19, and the finished line is exactly 56 wide.
      const int largura = C - static_cast<int>(platform::utf8Length(linha)) + 9;
      // Codes or amounts that leave the description no room go to the two-line layout, so that
      // nothing of the item is cut away.
      if (largura <= 0) {
        duasLinhas = true;
      } else {
        std::string continuacao;
        // Only the first line of a description with line breaks shares the row with the amounts.
        // The rest is saved before the text is cut there, and goes below, starting under the
        // description.
        if (const size_t q = descricao.find(kCRLF); q != std::string::npos) {
          continuacao = descricao.substr(q + kCRLF.size());
          descricao.resize(q);
        }
        std::string l =
            platform::replaceAll(linha, "[DesProd]", TextoLiteral(platform::PadRight(descricao, largura)));
        if (!continuacao.empty())
          l += kCRLF + std::string(platform::utf8Length(antes), ' ') + TextoLiteral(continuacao, true);
        add("</ae>" + tag + l);
      }
    }
    // Tested again rather than written as an else, because the block above may have turned the
    // two-line layout on for want of room.
    if (duasLinhas) {
      add("</ae>" + tag + num + " " + codigo + " " + TextoLiteral(descricao, true));
      // Below 48 columns the fields are simply spread over the line. From 48 on they stand in
      // fixed columns taking 15 + 1 + 6 + 3 + 13 = 38 characters, so the items line up and at
      // least 10 columns remain for the total.
      const std::string segunda = C < 48 ? qtde + "|" + unidade + " X " + vUnit + "|" + total
                                         : platform::PadRight(qtde, 15) + " " + platform::PadRight(unidade, 6) +
                                               " X " + platform::PadRight(vUnit, 13) + "|" + total;
      add("</ae>" + tag + platform::PadSpace(segunda, C));
    }

    // The net amount of the item is printed once, on the last adjustment line that appears: the
    // discount line carries it only without freight and surcharge, the freight line only without
    // surcharge. A discount of 5 with freight of 3 gives a bare discount line and then the freight
    // line with the net amount. An item without adjustments prints no net amount.
    if (p_.ImprimeDescAcrescItem) {
      // Insurance and other expenses are shown together as one surcharge.
      const double s = (prod.vSeg + prod.vOutro).toDouble();
      const double frete = prod.vFrete.toDouble();
      const std::string liquido = textoMonetario(p_.CalcularValorLiquidoItem(n_, i));
      const double d = p_.CalcularValorDescontoItem(n_, i);
      if (d > 0) {
        // The amount is positive here and the mask supplies the minus sign. The freight and
        // surcharge masks supply a plus in the same way.
        std::string l = "Desconto " + platform::PadLeft(mascara("-,0.00", d), 15);
        if (frete <= 0 && s <= 0) l += "|" + liquido;
        add("</ae>" + tag + platform::PadSpace(l, C));
      }
      if (frete > 0) {
        std::string l = "Frete " + platform::PadLeft(mascara("+,0.00", frete), 15);
        if (s <= 0) l += "|" + liquido;
        add("</ae>" + tag + platform::PadSpace(l, C));
      }
      if (s > 0)
        add("</ae>" + tag + platform::PadSpace("Acréscimo " + platform::PadLeft(mascara("+,0.00", s), 15) + "|" + liquido, C));
    }
    if (p_.ExibeInforAdicProduto == infSeparadamente && !emBranco(det.infAdProd)) add(tag + det.infAdProd);
  }

  void totais() {
    const auto& t = n_.Total.ICMSTot;
    // From 46 columns on the main amount is printed in expanded type. Its characters take twice
    // the width, so the text is laid out in half the columns: 56 columns give 28 expanded
    // characters.
    const bool grande = C >= 46;
    const int k = grande ? 2 : 1;
    auto largo = [&](const std::string& s) { return grande ? "<e>" + s + "</e>" : s; };
    const std::string sufixo = p_.ImprimeDescAcrescItem ? " total" : "";
    // Decides which line is emphasised. Without adjustments it is the total value; with a
    // discount, surcharge or freight it is the amount to pay printed last, and the total value
    // stays plain.
    const bool ajustes = t.vDesc > platform::Currency{} || (t.vOutro + t.vFrete + t.vSeg) > platform::Currency{};
    add(tag + platform::PadSpace("Qtde. total de itens|" + digitos(n_.Det.Count(), 3), C));
    // Adds the services total to the products total, so a note with both shows one gross value.
    const std::string valorTotal = "Valor total R$|" + textoMonetario(t.vProd + n_.Total.ISSQNtot.vServ);
    if (ajustes)
      add(tag + platform::PadSpace(valorTotal, C));
    else
      add("</ae>" + tag + largo(platform::PadSpace(valorTotal, C / k)));
    if (const double d = p_.CalcularValorDescontoTotal(n_); d > 0)
      add(tag + platform::PadSpace("Desconto" + sufixo + "|" + mascara("-,0.00", d), C));
    if (const auto s = t.vOutro + t.vSeg; s > platform::Currency{})
      add(tag + platform::PadSpace("Acréscimo" + sufixo + "|" + mascara("+,0.00", s.toDouble()), C));
    if (t.vFrete > platform::Currency{})
      add(tag + platform::PadSpace("Frete" + sufixo + "|" + mascara("+,0.00", t.vFrete.toDouble()), C));
    if (ajustes)
      add("</ae>" + tag + largo(platform::PadSpace("Valor a Pagar R$|" + textoMonetario(t.vNF), C / k)));
  }

  void pagamentos() {
    add(tag + platform::PadSpace("FORMA DE PAGAMENTO | VALOR PAGO R$", C));
    for (int i = 0; i < n_.pag.Count(); ++i) {
      const auto& pg = n_.pag[i];
      add(tag + platform::PadSpace(p_.ManterDescricaoPagamentos(pg) + "|" + textoMonetario(pg.vPag), C));
    }
    // The change recorded in the note wins; the value set on this component serves notes that
    // carry none. If neither is positive, no line is printed.
    const platform::Currency troco = n_.pag.vTroco > platform::Currency{} ? n_.pag.vTroco : p_.vTroco;
    if (troco > platform::Currency{}) add(tag + platform::PadSpace("Troco R$|" + textoMonetario(troco), C));
  }

  // Prefers the address stored in the note and asks the component only when there is none. The
  // component may be null, and the address line is then left blank.
  void consultaChave(fiscal::FyxoNFe* componente) {
    add("</ce>" + tag + "<n>Consulte pela Chave de Acesso em</n>");
    std::string url = n_.infNFeSupl.urlChave;
    if (url.empty() && componente) url = componente->GetURLConsultaNFCe(n_.Ide.cUF, n_.Ide.tpAmb, n_.infNFe.Versao);
    add("</ce>" + tag + platform::QuebraLinhas(url, C));
    // The ID carries the prefix "NFe" before the 44 digits of the key, so it is reduced to digits
    // before it is grouped for reading.
    add("</ce>" + tag + platform::QuebraLinhas(FormatarChaveAcesso(platform::onlyDigits(n_.infNFe.ID)), C));
  }

  std::string dadosQrCode(fiscal::FyxoNFe* componente) const {
    // A QR text already in the note is used unchanged, so the receipt shows the same code as the
    // note. Only without one is it computed, from the unescaped fields, since escaping could
    // change the values that go into it. Without a component the result is empty.
    if (!emBranco(nota_.infNFeSupl.qrCode)) return nota_.infNFeSupl.qrCode;
    if (!componente) return {};
    // The recipient as the note's own QR rule takes it: the foreign id, else the CPF or CNPJ digits.
    const std::string destinatario =
        !nota_.Dest.idEstrangeiro.empty() ? nota_.Dest.idEstrangeiro : platform::onlyDigits(nota_.Dest.CNPJCPF);
    return componente->GetURLQRCode(nota_.Ide.cUF, nota_.Ide.tpAmb, platform::onlyDigits(nota_.infNFe.ID), destinatario,
                                    nota_.Ide.dEmi, nota_.Total.ICMSTot.vNF, nota_.Total.ICMSTot.vICMS,
                                    nota_.signature.DigestValue, nota_.infNFe.Versao);
  }

  // Returns lines instead of adding them, because the side-by-side block must count the rows
  // before it opens its regions. With lateral the text is wrapped to half the columns.
  std::vector<std::string> consumidor(bool lateral) const {
    const int w = lateral ? C / 2 : C;
    const nfe::Dest& d = n_.Dest;
    if (d.idEstrangeiro.empty() && d.CNPJCPF.empty()) return {tag + "CONSUMIDOR NÃO IDENTIFICADO"};
    std::string identidade;
    // A foreign id takes precedence over a CPF or CNPJ. Those two are told apart by length: a CPF
    // has 11 digits and a CNPJ 14, so fewer than 12 characters means CPF.
    if (!d.idEstrangeiro.empty())
      identidade = "CONSUMIDOR - Id. Estrangeiro " + d.idEstrangeiro;
    else if (const std::string doc = platform::trim(d.CNPJCPF); platform::utf8Length(doc) < 12)
      identidade = "CONSUMIDOR - CPF " + FormatarCPF(doc);
    else
      identidade = "CONSUMIDOR - CNPJ " + FormatarCNPJ(doc);
    std::vector<std::string> out{"</ce>" + tag + "<n>" + platform::QuebraLinhas(identidade, w) + "</n> ",
                                 platform::QuebraLinhas(platform::trim(d.xNome), w)};
    const nfe::Endereco& e = d.EnderDest;
    std::string endereco;
    // Joins the non-blank parts with single spaces: "Rua A", "10", a blank complement and "Centro"
    // give "Rua A 10 Centro".
    auto parte = [&](const std::string& s) {
      const std::string t = platform::trim(s);
      if (t.empty()) return;
      if (!endereco.empty()) endereco += ' ';
      endereco += t;
    };
    parte(e.xLgr);
    // A house number means nothing without its street, so it is left out when the street is blank.
    if (!emBranco(e.xLgr)) parte(e.nro);
    parte(e.xCpl);
    parte(e.xBairro);
    parte(e.xMun);
    parte(e.UF);
    if (!endereco.empty()) out.push_back(tag + platform::QuebraLinhas(endereco, w));
    return out;
  }

  std::string identificacao(bool lateral) const {
    const int w = lateral ? C / 2 : C;
    // In the narrow half-width block the date and the protocol go on rows of their own; over the
    // full width they follow on the same row.
    const std::string sep = lateral ? kCRLF : " ";
    std::string s = "</ce>" + tag + "<n>";
    std::string t = "NFC-e nº " + numero() + " Série " + digitos(n_.Ide.serie, 3) + sep +
                    dataHora(nfe::HoraDoEmitente(n_, n_.Ide.dEmi)) + "</n>";
    // Which copy this is, the consumer's or the company's, is stated only while the note has no
    // protocol.
    if (!temProtocolo()) t += sep + (p_.ViaConsumidor ? "Via Consumidor" : "Via Empresa");
    s += platform::QuebraLinhas(t, w) + kCRLF;
    // The protocol rows are left out only for an offline note still waiting for authorisation. An
    // offline note printed again after authorisation shows them.
    if (!(n_.Ide.tpEmis == teOffLine && !temProtocolo())) {
      s += platform::QuebraLinhas(tag + "<n>Protocolo de Autorização:</n>" + sep + platform::trim(n_.procNFe.nProt), w) +
           kCRLF;
      if (!n_.procNFe.dhRecbto.isNull())
        s += platform::QuebraLinhas(
                 tag + "<n>Data de Autorização</n>" + sep + dataHora(nfe::HoraDoEmitente(n_, n_.procNFe.dhRecbto)), w) +
             kCRLF;
    }
    return s + "</fn>";
  }

  // Blank parts add nothing and the others end in CR LF, so the result is empty when there is no
  // message, which the stacked layout tests before adding it.
  std::string mensagemFiscal() const {
    std::string s;
    if (const std::string f = platform::trim(n_.InfAdic.infAdFisco); !f.empty()) s += tag + quebra(f) + kCRLF;
    if (const std::string m = platform::trim(n_.procNFe.xMsg); !m.empty()) s += tag + m + kCRLF;
    return s;
  }

  // fill '\0' is the side-by-side block.
  std::string contingencia(char fill) const {
    // The fill character also selects the layout: '=' draws bars around the pending notice under
    // the title, a space just centres it in the consumer block, and '\0' means half width without
    // filling.
    const bool lateral = fill == '\0';
    std::string s;
    if (n_.Ide.tpAmb == taHomologacao)
      s += "</ce>" + tag + "<n>" +
           platform::QuebraLinhas("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", lateral ? C / 2 : C) +
           "</n>" + kCRLF;
    // Tied to the missing protocol and not only to the kind of issue, so a contingency note
    // printed again after authorisation no longer carries the notice.
    if (n_.Ide.tpEmis != teNormal && !temProtocolo()) {
      const std::string texto = "EMITIDA EM CONTINGÊNCIA";
      // The notice resets to the normal font, so it is wrapped by that font's columns and not by
      // the condensed count in C. From 46 normal columns on it is printed expanded.
      const int normal = pos_.ColunasFonteNormal();
      if (lateral)
        s += "</ce></fn><n>" + platform::QuebraLinhas(texto, normal / 2) + "</n>" + kCRLF;
      else if (normal < 46)
        s += "</ce></fn><n>" + platform::QuebraLinhas(texto, normal) + "</n>" + kCRLF;
      else
        s += "</ce></fn><e><n>" + platform::QuebraLinhas(texto, pos_.ColunasFonteExpandida()) + "</n></e>" + kCRLF;
      // With 48 columns the 25 characters of the centred text leave 23 to be filled, which under
      // the title become a bar of '=' on both sides.
      if (lateral)
        s += "</ce>" + tag + "<n>Pendente de autorização</n>" + kCRLF;
      else
        s += tag + "<n>" + platform::PadCenter(" Pendente de autorização ", C, fill) + "</n>" + kCRLF;
    }
    return s;
  }

  // Without cabecalho the result is exactly one element, the QR code itself, and the side-by-side
  // layout relies on this when it takes the first one. With cabecalho, used for events, a heading
  // goes before the code and the protocol after it.
  std::vector<std::string> qrCode(const std::string& dados, bool cabecalho) const {
    std::vector<std::string> out;
    if (cabecalho) {
      out.emplace_back("</fn></linha_simples>");
      out.emplace_back("</ce>Consulta via leitor de QR Code");
    }
    out.push_back("<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>" +
                  std::to_string(pos_.ConfigQRCode().LarguraModulo()) + "</qrcode_largura>" + "<qrcode>" + dados +
                  "</qrcode>");
    if (cabecalho) {
      out.push_back(tag + "Protocolo de Autorização");
      out.push_back(tag + platform::trim(n_.procNFe.nProt) + " " +
                    dataHora(nfe::HoraDoEmitente(n_, n_.procNFe.dhRecbto)) + "</fn>");
      out.emplace_back("</linha_simples>");
    }
    return out;
  }

  void blocoConsumidorEQrCode(const std::string& dados) {
    if (p_.FazerImpressaoLateral() && p_.ImprimeQRCodeLateral) {
      add(" ");
      // The text is built and split into rows first because its row count sets the height of the
      // regions. The leading CR LF leaves one blank row above the consumer, and trailing empty
      // rows are removed next so that they do not add height.
      std::vector<std::string> r = linhasDe(kCRLF + juntar(consumidor(true)) + identificacao(true) + kCRLF +
                                            mensagemFiscal() + contingencia('\0'));
      while (r.size() > 1 && r.back().empty()) r.pop_back();
      const int a = pos_.CalcularAlturaQRCodeAlfaNumM(dados);
      // Both regions take the height of the taller side, so neither the text nor the code is cut
      // off.
      const int b = std::max(pos_.CalcularAlturaTexto(static_cast<int>(r.size())), a);
      // Moves a small code towards the middle of the left half. A code height of 300 gives (270 -
      // 150) / 2 = 60; from 540 on the result is 0 and the code starts at the edge.
      const int esquerda = std::max(0, 270 - a / 2) / 2;
      // The width shrinks by as much as the start moves, so the region still ends at 270, where
      // the text begins.
      add("<mp>" + pos_.ConfigurarRegiaoModoPagina(esquerda, 0, b, 270 - esquerda, dirEsquerdaParaDireita) +
          qrCode(dados, false).front());
      std::string texto;
      // Joined without a final CR LF, so the text has just the number of rows the height was
      // computed from.
      for (size_t i = 0; i < r.size(); ++i) texto += (i ? kCRLF : "") + r[i];
      add(pos_.ConfigurarRegiaoModoPagina(270, 0, b, 325, dirEsquerdaParaDireita) + texto + "</mp>");
      return;
    }
    // Stacked layout: the same texts over the full width, with the QR code last. Blank messages
    // are skipped so that they leave no empty rows.
    for (auto& l : consumidor(false)) add(std::move(l));
    addTexto(identificacao(false));
    if (const std::string m = mensagemFiscal(); !emBranco(m)) addTexto(m);
    if (const std::string m = contingencia(' '); !emBranco(m)) addTexto(m);
    for (auto& l : qrCode(dados, false)) add(std::move(l));
  }

  // One setting controls both the contributor's named remarks and the free complementary text.
  void interesseContribuinte() {
    if (!p_.ImprimeInfContr) return;
    for (int i = 0; i < n_.InfAdic.obsCont.Count(); ++i) {
      const auto& o = n_.InfAdic.obsCont[i];
      add(tag + quebra(platform::trim(o.xCampo) + ": " + platform::trim(o.xTexto)));
    }
    if (!emBranco(n_.InfAdic.infCpl)) add(tag + quebra(n_.InfAdic.infCpl));
  }

  void tributos() {
    if (p_.ImprimeTributos == trbNenhum) return;
    const platform::Currency soma = p_.vTribFed + p_.vTribEst + p_.vTribMun;
    // The split by government level uses the amounts set on this component, not in the note. If
    // they add up to zero, the single total from the note is tried instead, and if that is zero
    // too nothing is printed.
    if (p_.ImprimeTributos == trbSeparadamente && soma > platform::Currency{}) {
      add(tag + platform::QuebraLinhas("Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + textoMonetario(soma) +
                                           " Federal R$ " + textoMonetario(p_.vTribFed) + " Estadual R$ " +
                                           textoMonetario(p_.vTribEst) + " Municipal R$ " +
                                           textoMonetario(p_.vTribMun),
                                       C));
    } else if (n_.Total.ICMSTot.vTotTrib > platform::Currency{}) {
      add(tag + platform::QuebraLinhas("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " +
                                           textoMonetario(n_.Total.ICMSTot.vTotTrib),
                                       C));
    }
  }

  void rodape() {
    if (!p_.Sistema.empty()) add("</ce>" + tag + platform::QuebraLinhas(p_.Sistema, C));
    if (!p_.Site.empty()) add("</ce>" + tag + platform::QuebraLinhas(p_.Site, C));
    // Without a paper cut the receipt ends with a feed tag instead. This comes last because
    // whatever follows would land on the next piece of paper.
    add(pos_.CortaPapel() ? "</corte>" : "</pular_linhas>");
  }

  const FyxoNFeDANFeESCPOS& p_;
  FyxoPosPrinter& pos_;
  const nfe::NFe& nota_;    // as read: what the QR code is computed from
  const nfe::NFe literal_;  // its texts as the tag language prints them literally
  // The note the layout methods read. It refers to the escaped copy, so texts taken from here must
  // not be escaped a second time.
  const nfe::NFe& n_;
  const int C;
  // Switches to condensed type where that is supported and is empty otherwise, which matches the
  // column count in C. It is repeated on many lines because font resets such as "</fn>" occur
  // between them.
  const std::string tag;
};

FyxoNFeDANFeESCPOS::FyxoNFeDANFeESCPOS() = default;

// The single point through which the printer is reached here, so a missing one fails with a clear
// message instead of a null access.
FyxoPosPrinter& FyxoNFeDANFeESCPOS::Impressora() const {
  if (!posPrinter_) throw std::runtime_error("Componente PosPrinter não associado");
  return *posPrinter_.get();
}

int FyxoNFeDANFeESCPOS::ColunasCondensado() const {
  FyxoPosPrinter& p = Impressora();
  return SuportaCondensado ? p.ColunasFonteCondensada() : p.ColunasFonteNormal();
}

// Side-by-side printing needs condensed type, at least 48 columns and a printer that knows the
// page mode tag. The callers add their own setting to this test.
bool FyxoNFeDANFeESCPOS::FazerImpressaoLateral() const {
  FyxoPosPrinter& p = Impressora();
  return SuportaCondensado && p.Colunas() > 47 && !p.PosPrinter().TagNaoSuportada("<mp>");
}

void FyxoNFeDANFeESCPOS::AtivarPosPrinter() { Impressora().Ativar(); }

// A note passed in wins and needs no component. Otherwise the first loaded note is used, and the
// component is checked before its notes are counted.
const nfe::NFe& FyxoNFeDANFeESCPOS::NotaInformada(const nfe::NFe* nfe) const {
  if (nfe) return *nfe;
  if (!FyxoNFE()) throw std::runtime_error("Componente FyxoNFe não atribuído");
  if (NotasCarregadasCount() <= 0) throw EFyxoNFeException("Nenhuma NF-e carregada para impressão");
  return NotaCarregada(0);
}

// Queues the lines and then prints the buffer, with the configured number of copies. It does not
// activate the printer; the methods that call it have done so before.
void FyxoNFeDANFeESCPOS::Enviar(const std::vector<std::string>& linhas) {
  FyxoPosPrinter& p = Impressora();
  for (const auto& l : linhas) p.Buffer().Add(l);
  p.Imprimir("", false, true, true, NumCopias());
}

// The sequence of calls is the layout of the receipt. The QR code data is computed here because
// the component may be null, a case dadosQrCode handles.
std::vector<std::string> FyxoNFeDANFeESCPOS::MontarDANFE(const nfe::NFe& nfe, bool resumido) {
  Montagem m(*this, Impressora(), nfe);
  fiscal::FyxoNFe* componente = FyxoNFE();
  m.cabecalho();
  m.titulo();
  // Items need both a full receipt and the ImprimeItens setting; either one alone can leave them
  // out.
  if (!resumido && ImprimeItens) m.itens();
  m.totais();
  m.pagamentos();
  m.consultaChave(componente);
  m.blocoConsumidorEQrCode(m.dadosQrCode(componente));
  m.interesseContribuinte();
  m.tributos();
  m.rodape();
  // The explicit move matters: the list is a member of a local object, so a plain return would
  // copy it.
  return std::move(m.linhas);
}

void FyxoNFeDANFeESCPOS::ImprimirDANFE(const nfe::NFe* nfe) {
  // Tested before the note is looked up, because a cancelled note is printed as its event, with
  // that path's own checks and messages.
  if (Cancelada) {
    ImprimirDANFECancelado(nfe);
    return;
  }
  const nfe::NFe& nota = NotaInformada(nfe);
  AtivarPosPrinter();
  Enviar(MontarDANFE(nota, false));
}

void FyxoNFeDANFeESCPOS::ImprimirDANFEResumido(const nfe::NFe* nfe) {
  const nfe::NFe& nota = NotaInformada(nfe);
  AtivarPosPrinter();
  // Switches the setting off while the short receipt is built and sent, and puts it back on both
  // ways out. Without the restore after an exception, later full receipts would come out without
  // their items.
  const bool imprimeItens = ImprimeItens;
  ImprimeItens = false;
  try {
    Enviar(MontarDANFE(nota, true));
  } catch (...) {
    ImprimeItens = imprimeItens;
    throw;
  }
  ImprimeItens = imprimeItens;
}

void FyxoNFeDANFeESCPOS::ImprimirDANFECancelado(const nfe::NFe* nfe) { ImprimirEvento(nfe); }
void FyxoNFeDANFeESCPOS::ImprimirEVENTO(const nfe::NFe* nfe) { ImprimirEvento(nfe); }

// Needs the event batch held by the component, even when the note is passed in. The checks come
// before the printer is activated, so a missing note or batch prints nothing.
void FyxoNFeDANFeESCPOS::ImprimirEvento(const nfe::NFe* nfe) {
  fiscal::FyxoNFe* componente = FyxoNFE();
  if (!nfe) {
    if (!componente) throw std::runtime_error("Componente FyxoNFe não atribuído");
    if (NotasCarregadasCount() <= 0)
      throw std::runtime_error("XML da NFe não informado, obrigatório para o modelo ESCPOS");
  }
  const nfe::NFe& n = nfe ? *nfe : NotaCarregada(0);
  // Gives null both without a component and when the component's event service is of another type;
  // both cases end in the same error below.
  const auto* adaptador =
      componente ? dynamic_cast<const webservices::EventoNFeComponente*>(componente->EventoNFe()) : nullptr;
  const webservices::EventoNFe* lote = adaptador ? &adaptador->Modelo() : nullptr;
  if (!lote) throw std::runtime_error("Arquivo de Evento não informado!");

  AtivarPosPrinter();
  Montagem m(*this, Impressora(), n);
  m.cabecalho();
  // An empty batch is not an error: the header, the consumer and the QR code are printed without
  // the event data. Only the first event of a batch is shown.
  const bool temEvento = lote->Evento.Count() > 0;
  if (temEvento) {
    const auto& entrada = lote->Evento.Items(0);
    const webservices::InfEvento& ev = entrada.InfEvento;
    const webservices::RetInfEvento& ret = entrada.RetInfEvento;
    m.add("</fn></ce><n>Nota Fiscal para Consumidor Final</n>");
    m.add("Número: " + m.numero() + " Série: " + digitos(n.Ide.serie, 3));
    m.add("Emissão: " + dataHora(nfe::HoraDoEmitente(n, n.Ide.dEmi)) + "</n>");
    if (n.Total.ICMSTot.vNF > platform::Currency{})
      m.add("Valor Documento: R$ " + textoMonetario(n.Total.ICMSTot.vNF) + "</n>");
    m.add(" ");
    m.add(m.tag + "CHAVE ACESSO");
    m.add(FormatarChaveAcesso(platform::onlyDigits(n.infNFe.ID)));
    m.add("</linha_simples>");
    m.add("</fn><n>EVENTO</n>");
    // Labels are padded to 11 characters so the values line up; the longest, such as "Protocolo:",
    // have 10 and keep one space.
    auto rotulo = [](std::string_view r) { return platform::PadRight(r, 11); };
    m.add("</fn></ae>" + rotulo("Evento:") + ev.TipoEvento());
    m.add(rotulo("Descrição:") + ev.DescEvento());
    m.add(rotulo("Orgão:") + std::to_string(ev.cOrgao()));
    m.add(rotulo("Ambiente:") + (ret.tpAmb == taProducao ? "PRODUCAO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    m.add(rotulo("Emissão:") + dataHora(ev.dhEvento));
    m.add(rotulo("Sequencia:") + std::to_string(ev.nSeqEvento));
    m.add(rotulo("Versão:") + ev.versaoEvento);
    // The builder escapes the note's texts, not those of the event, so the free texts coming from
    // the event are made literal here.
    m.add(rotulo("Status:") + TextoLiteral(ret.xMotivo));
    m.add(rotulo("Protocolo:") + TextoLiteral(ret.nProt));
    m.add(rotulo("Registro:") + dataHora(ret.dhRegEvento));
    m.add("</linha_simples>");
  }
  for (auto& l : m.consumidor(false)) m.add(std::move(l));
  if (temEvento) {
    const webservices::DetEvento& det = lote->Evento.Items(0).InfEvento.detEvento;
    // A justification takes precedence over a correction text; with neither, no section is opened.
    if (!det.xJust.empty()) {
      m.add("</linha_simples>");
      m.add("</fn></ce><n>JUSTIFICATIVA</n>");
      m.add("</fn></ae>" + TextoLiteral(det.xJust));
    } else if (!det.xCorrecao.empty()) {
      m.add("</linha_simples>");
      m.add("</fn></ce><n>CORREÇÃO</n>");
      m.add("</fn></ae>" + TextoLiteral(det.xCorrecao));
    }
  }
  for (auto& l : m.qrCode(m.dadosQrCode(componente), true)) m.add(std::move(l));
  m.rodape();
  Enviar(m.linhas);
}

void FyxoNFeDANFeESCPOS::ImprimirINUTILIZACAO(const nfe::NFe* nfe) {
  fiscal::FyxoNFe* componente = FyxoNFE();
  if (!nfe && !componente) throw std::runtime_error("Componente FyxoNFe não atribuído");
  // The note is optional here: without one the receipt leaves out the issuer's header. The voiding
  // data itself comes from the component, which is therefore needed even when a note is passed.
  const nfe::NFe* nota = nfe ? nfe : (NotasCarregadasCount() > 0 ? &NotaCarregada(0) : nullptr);
  const auto* inut = componente ? dynamic_cast<const webservices::InutNFe*>(componente->InutNFe()) : nullptr;
  if (!inut) throw std::runtime_error("Objeto de inutilização não atribuído.");

  // Activated like every other receipt: without it a printer that is not kept open would refuse.
  AtivarPosPrinter();
  // The builder keeps a reference to its note, so the stand-by empty one must live on after this
  // statement. Being static, it is built once and outlives the builder.
  static const nfe::NFe kVazia;
  Montagem m(*this, Impressora(), nota ? *nota : kVazia);
  m.add("</ce>" + m.tag + "<n>" + platform::QuebraLinhas("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", m.C) + "</n>");
  m.add("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo.");
  m.add("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA");
  m.add("</linha_simples>");
  if (nota) {
    m.cabecalho();
    m.add("</linha_simples>");
  }
  const webservices::RetInutNFe& r = inut->RetInutNFe;
  // The longest label, "NUM. INUTILIZADA:", has 17 characters, so 18 columns keep one space before
  // the value.
  auto rotulo = [](std::string_view s) { return platform::PadRight(s, 18); };
  m.add("</fn></ce><n>INUTILIZAÇÃO</n>");
  m.add("</fn></ae>" + rotulo("ÓRGÃO:") + std::to_string(r.cUF));
  m.add(rotulo("AMBIENTE:") + (r.tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
  m.add(rotulo("ANO:") + std::to_string(r.ano));
  m.add(rotulo("MODELO:") + std::to_string(r.Modelo));
  m.add(rotulo("SERIE:") + std::to_string(r.Serie));
  // First and last number of the voided range, printed like "10 a 15"; a single number appears on
  // both sides.
  m.add(rotulo("NUM. INUTILIZADA:") + std::to_string(r.nNFIni) + " a " + std::to_string(r.nNFFin));
  m.add(rotulo("STATUS:") + std::to_string(r.cStat) + " - " + TextoLiteral(r.xMotivo));
  m.add(rotulo("NÚM. PROTOCOLO:") + r.nProt + " " + dataHora(r.dhRecbto));
  m.add("</linha_simples>");
  if (!r.xJust.empty()) {
    m.add("</fn></ce><n>JUSTIFICATIVA</n>");
    m.add("</fn></ae>" + TextoLiteral(r.xJust));
    m.add("</linha_simples>");
  }
  m.rodape();
  Enviar(m.linhas);
}

// Prints ready-made lines without the builder. They are passed on as given, so tags in them take
// effect, and texts that must print literally have to be escaped by the caller. The number of
// copies comes from the argument, not from the configured one.
void FyxoNFeDANFeESCPOS::ImprimirRelatorio(const std::vector<std::string>& linhas, int copias, bool comLogo,
                                           bool cortar) {
  FyxoPosPrinter& p = Impressora();
  // The reset, the optional centred logo and the return to left alignment share one element, so
  // the report's first line starts from a known state.
  p.Buffer().Add(std::string("</zera>") + (comLogo ? "</ce></logo>" : "") + "</ae>");
  for (const auto& l : linhas) p.Buffer().Add(l);
  p.Buffer().Add(cortar ? "</corte>" : "</pular_linhas>");
  p.Imprimir("", true, true, true, copias);
}

}  // namespace fiscal::printing
