/*
 * Lays out receipts and small sales reports as lists of positioned texts, then paints them on a
 * receipt printer. The desenha functions do no printing: they take a function that gives the line
 * height for a font size and return documents whose coordinates are in dots at kPontosPorPolegada.
 * ImpressoraRecibo::imprimir sizes a page for each document and scales those dots to the printer's
 * resolution. ServicoReciboNotaImpresso joins the two steps for a note.
 */
#include "app/notes/recibo_impresso.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/dm_db.h"
#include "app/functions_u.h"
#include "app/ui.h"
#include "platform/printers/printers.h"
#include "platform/printers/receipt_printer.h"
#include "platform/report/font_table.h"
#include "platform/text.h"

namespace {

const platform::report::FontSpec kFonte{"Arial Narrow", 10};

struct Colunas {
  int cabUnit, cabQuant, cabTotal;  // where the heads start
  int fimUnit, fimQuant, fimTotal;  // the edges the values end at
};
// Horizontal positions in layout dots. Heads are placed by their left edge and values by their
// right edge, so the two sets move independently.
constexpr Colunas kColunas58{215, 280, 358, 285, 305, 420};
constexpr Colunas kColunas80{330, 415, 500, 405, 450, 560};

// Font sizes in points: body text, instalment lines, and the line for the payment date.
struct Tamanhos {
  int corpo, parcelas, branco;
};
constexpr Tamanhos kTamanhos58{8, 11, 22};
constexpr Tamanhos kTamanhos80{10, 12, 24};
// Reprints on 80 mm differ from first prints only in the instalment size, 13 against 12.
constexpr Tamanhos kTamanhosReimpressao80{10, 13, 24};

std::string valor(double v) { return platform::formatFloat("#,##0.00", v); }

// Counts characters, not bytes, so that an accented letter takes one place in the alignment.
int largura(std::string_view texto) { return static_cast<int>(platform::utf8Length(texto)); }

// Draws texts line by line; `h` follows the size of the moment.
class Desenho {
 public:
  // Setting the size here gives h a value before the first line is placed. The height function is
  // kept by reference and must outlive this object.
  Desenho(const AlturaTexto& altura, int tamanhoInicial) : altura_(altura) { tamanho_(tamanhoInicial); }

  int h = 0;
  int tamanho = 0;
  DocumentoRecibo doc;

  // Affects only what is drawn next: each text stores the size in force when it was added. A y
  // step already computed from the old h is not adjusted.
  void tamanho_(int t) {
    tamanho = t;
    h = altura_(t);
  }
  int linha(int k) const { return 7 * h + 1 + k * h; }
  // x and y are the top left corner of the text; imprimir adds the ascent to reach the baseline.
  void texto(int x, int y, std::string t) { doc.textos.push_back({std::move(t), x, y, tamanho}); }
  void texto(int y, std::string t) { texto(1, y, std::move(t)); }

  // Heads at y, then the item lines from y + 2h; answers the y after the last item.
  int itens(int y, const Colunas& c, const std::vector<LinhaItemRecibo>& itens, int tracos) {
    texto(1, y, "Mercadoria");
    texto(c.cabUnit, y, "V.Unit");
    texto(c.cabQuant, y, "Quant");
    texto(c.cabTotal, y, "V.Total");
    texto(y + h, std::string(tracos, '-'));
    y += 2 * h;
    for (const auto& it : itens) {
      const std::string unit = valor(it.unitario);
      const std::string total = valor(it.total);
      const std::string qtdSinal = platform::formatFloat("#0", it.quantidade);
      texto(1, y, it.descricao);
      // Right-aligns by allowing 10 dots per character instead of measuring: a five-character
      // price on 58 mm paper starts at 285 - 50 = 235.
      texto(c.fimUnit - 10 * largura(unit), y, unit);
      // The shift is one dot per character of the signed text, while the printed number has no
      // sign: -3 appears as 3 at 305 - 2 = 303 on 58 mm paper.
      texto(c.fimQuant - largura(qtdSinal), y, platform::formatFloat("#0", std::abs(it.quantidade)));
      texto(c.fimTotal - 10 * largura(total), y, total);
      y += h;
    }
    return y;
  }

 private:
  const AlturaTexto& altura_;
};

}  // namespace

// Gives the top of the lowest text, not its bottom, and 0 for a document without texts. imprimir
// adds the text heights itself.
int DocumentoRecibo::altura() const {
  int y = 0;
  for (const auto& t : textos) y = std::max(y, t.y);
  return y;
}

// Returns one receipt, or two when the note is paid in instalments by a registered client: the
// first then gets a signature line and the second lists the instalments. Any width other than 58
// is laid out as 80 mm.
std::vector<DocumentoRecibo> desenhaReciboNota(const DadosReciboNota& d, bool imprimiCnpj, const AlturaTexto& altura) {
  using namespace FunctionsU;
  const bool estreito = d.larguraMm == 58;
  const Colunas& col = estreito ? kColunas58 : kColunas80;
  const Tamanhos& tam = estreito ? kTamanhos58 : kTamanhos80;
  const std::string data = platform::formatDate(d.data);
  const bool cliente = d.CADASTRO_ID > 1;
  const std::string linhaTotal = AjustaString("Valor Total da nota: R$ " + valor(d.total), 48);
  const std::string linhaPagamento = AjustaString("Pagamento: " + d.tipoPagDescricao, 48);
  std::vector<LinhaItemRecibo> itens;
  for (const auto& it : d.itens) itens.push_back({it.PRODUTO, it.QUANTIDADE, it.VALORUNIT, it.VALORTOTAL()});

  std::vector<DocumentoRecibo> docs;
  Desenho r(altura, tam.corpo);
  // Both receipts start at the body size, so this height serves both until the second one changes
  // size.
  const int h = r.h;
  auto cabecalho = [&](Desenho& o) {
    o.texto(o.linha(0), AjustaString(d.cnpj + d.razao, 52));
    o.texto(o.linha(1), AjustaCenter(d.linhaend1, 48));
    o.texto(o.linha(2), AjustaCenter(d.linhaend2, 48));
    o.texto(o.linha(3), AjustaCenter(d.cidadefone, 48));
  };
  // Moves y only when the client line is printed, so notes without a client get no gap.
  auto linhaCliente = [&](Desenho& o, int& y) {
    if (!cliente) return;
    o.texto(y, "Cliente : " + platform::utf8Left(d.NOME, 30));
    y += h;
  };

  if (imprimiCnpj) cabecalho(r);
  // Without the header the rest moves up three lines: with h = 15 the first rule falls at 121
  // instead of 166.
  int y = imprimiCnpj ? r.linha(3) : r.linha(0);
  r.texto(y + h, std::string(48, '_'));
  r.texto(y + 2 * h, "Data: " + data + "  " + AjustaFloat("Nota n°: " + d.numero, 15));
  y += 3 * h;
  linhaCliente(r, y);
  r.texto(y, std::string(70, '_'));
  y = r.itens(y + h, col, itens, 82);
  r.texto(y, std::string(62, '-'));
  r.texto(y + h, linhaTotal);
  r.texto(y + 2 * h, linhaPagamento);
  r.texto(y + 3 * h, std::string(56, '-'));
  y += 4 * h;
  const bool carne = d.TIPOPAG_ID == 5 && d.CADASTRO_ID >= 2;
  if (carne) {
    r.texto(y, "Reconheço esta Compra como minha");
    // Two lines are left empty above this rule as room for the signature.
    r.texto(y + 3 * h, std::string(34, '_'));
    r.texto(y + 4 * h, "Assinatura do comprador  ");
    y += 5 * h;
  }
  r.texto(y + h, d.memo);
  // Blank texts count towards the lowest y, so these lines and the final dot lengthen the page
  // that imprimir cuts to the content.
  r.texto(y + 2 * h, " ");
  r.texto(y + 3 * h, " ");
  r.texto(y + 4 * h, "  ");
  r.texto(y + 5 * h, ".");
  docs.push_back(std::move(r.doc));
  if (!carne) return docs;

  Desenho b(altura, tam.corpo);
  cabecalho(b);
  y = b.linha(3);
  b.texto(y + h, std::string(48, '_'));
  b.texto(y + 2 * h, "Data: " + data + "  " + AjustaFloat("Nota n°: " + d.numero, 23));
  y += 3 * h;
  linhaCliente(b, y);
  b.texto(y, std::string(54, '_'));
  y = b.itens(y + h, col, itens, 56);
  b.texto(y, std::string(62, '-'));
  b.texto(y + h, linhaTotal);
  b.texto(y + 2 * h, linhaPagamento);
  b.texto(y + 3 * h, std::string(56, '-'));
  y += 4 * h;
  // From here on the steps use b.h, because h still holds the height of the body size.
  b.tamanho_(9);
  b.texto(y, "Descriminação das prestações da nota:" + d.numero);
  b.texto(y + b.h, std::string(56, '-'));
  y += 2 * b.h;
  // Each instalment as it was stored: whole cents, the last taking the remainder.
  const std::vector<double> parcelas = static_cast<int>(d.parcelas.size()) == d.iparcelas
                                           ? d.parcelas
                                           : DmNota::dividirParcelas(d.total, d.iparcelas);
  // Stored instalments are used only if their count equals iparcelas; otherwise the total is split
  // again. Due dates are counted from datainicio, so instalment 1 falls on that date and
  // instalment 3 two months later.
  for (int k = 1; k <= d.iparcelas; ++k) {
    b.tamanho_(tam.parcelas);
    b.texto(y, "Parcela : " + std::to_string(k));
    // y += b.h moves down before drawing and keeps the new position, so each of these lines sits
    // below the previous one.
    b.texto(y += b.h, "Data de Vencimento : " + platform::formatDate(d.datainicio.addMonths(k - 1)));
    b.texto(y += b.h, "Valor :    R$ " + valor(parcelas[k - 1]));
    b.texto(y += b.h, "Data de pagameto : ");
    // Leaves the last line by its own height before the larger size takes effect.
    y += b.h;
    b.tamanho_(tam.branco);
    b.texto(y, "      /       /        ");
    y += b.h;
    // The tiny size makes the spacer and the dashes between instalments take little paper.
    b.tamanho_(4);
    b.texto(y, ".    " + std::string(4, ' '));
    b.texto(y += b.h, std::string(56, '-'));
    y += b.h;
  }
  docs.push_back(std::move(b.doc));
  return docs;
}

// Draws a stored note as a single document, with the instalments below the items instead of on a
// second receipt. Their values, due dates and payment dates come from the stored rows and are not
// recalculated.
std::vector<DocumentoRecibo> desenhaReimpressao(const NotaReimpressa& n, const AlturaTexto& altura) {
  const bool estreito = n.larguraMm == 58;
  const Colunas& col = estreito ? kColunas58 : kColunas80;
  const Tamanhos& tam = estreito ? kTamanhos58 : kTamanhosReimpressao80;
  Desenho r(altura, tam.corpo);
  const int h = r.h;
  if (n.cabecalho) {
    r.texto(r.linha(0), n.RAZAO_SOCIAL);
    r.texto(r.linha(1), "CNPJ: " + n.CPF_CNPJ_EMITENTE);
    r.texto(r.linha(2), n.endereco);
    r.texto(r.linha(3), n.cidadeUf);
  }
  int y = n.cabecalho ? r.linha(3) : r.linha(0);
  r.texto(y + h, std::string(58, '_'));
  r.texto(y + 2 * h, "Data: " + platform::formatDate(n.DATA) + "    Nota nº: " + n.NUM_NOTA);
  y += 3 * h;
  if (n.CADASTRO_ID > 1) {
    r.texto(y, "Cliente : " + platform::utf8Left(n.NOME, 50));
    y += h;
    if (!n.CPF_CNPJ.empty() && n.CPF_CNPJ != "00000000000") r.texto(y, "CPF : " + n.CPF_CNPJ);
  }
  r.texto(y, std::string(70, '_'));
  y = r.itens(y + h, col, n.linhas, 82);
  r.texto(y, std::string(estreito ? 62 : 82, '-'));
  r.texto(y + h, "Valor Total da nota: R$ " + valor(n.VALOR));
  y += 2 * h;
  // The same condition that gives desenhaReciboNota its second receipt; other notes print just the
  // payment method and CAMPOC.
  if (n.tipopag_id == 5 && n.CADASTRO_ID > 1) {
    r.texto(y, "Pagamento: " + n.tipoPag + "   Parcelas: " + std::to_string(n.parcelas.size()));
    r.texto(y + h, n.CAMPOC);
    r.texto(y + 2 * h, " ");
    r.texto(y + 3 * h, std::string(estreito ? 56 : 83, '-'));
    y += 4 * h;
    r.tamanho_(9);
    r.texto(y, "Descriminação das prestações da nota:" + n.NUM_NOTA);
    r.texto(y + r.h, std::string(estreito ? 56 : 83, '-'));
    y += 2 * r.h;
    int k = 0;
    for (const auto& p : n.parcelas) {
      r.tamanho_(tam.parcelas);
      r.texto(y, "Parcela : " + std::to_string(++k));
      r.texto(y += r.h, "Data de Vencimento : " + platform::formatDate(p.DATA_VENCIMENTO));
      r.texto(y += r.h, "Valor :    R$ " + valor(p.VALOR));
      r.texto(y += r.h, "Data de pagameto : ");
      y += r.h;
      r.tamanho_(tam.branco);
      // A paid instalment shows its date; an unpaid one keeps the slashes to be filled in by hand.
      r.texto(y, p.DATA_PAGAMENTO.isNull() ? "      /       /        " : platform::formatDate(p.DATA_PAGAMENTO));
      r.texto(y += r.h, ".    " + std::string(4, ' '));
      r.texto(y += r.h, std::string(estreito ? 56 : 82, '-'));
      y += r.h;
    }
  } else {
    r.texto(y, "Pagamento: " + n.tipoPag);
    r.texto(y + h, n.CAMPOC);
  }
  return {std::move(r.doc)};
}

std::vector<DocumentoRecibo> desenhaReciboPagamento(const PagamentoParcela& p, const AlturaTexto& altura) {
  using namespace FunctionsU;
  Desenho r(altura, 10);
  // A null date prints as nothing after its label.
  const auto data = [](const platform::Date& d) { return d.isNull() ? std::string() : platform::formatDate(d); };
  r.texto(r.linha(0), AjustaString(p.sEndereco, 80));
  r.texto(r.linha(1), AjustaCenter(p.sEndereco, 80));
  r.texto(r.linha(2), AjustaCenter(p.sTelefone, 80));
  r.texto(r.linha(3), std::string(58, '_'));
  // The number is the id followed by twelve digits for day, month, year, hour and minute, so
  // printing again at a later minute gives another number.
  r.texto(r.linha(4), "Comprovante de Pagamento n°: " + std::to_string(p.FINANCEIRO_ID) +
                          platform::formatDateTime("ddmmyyyyhhnn", p.agora));
  r.texto(r.linha(5), "Compra : " + p.DESCRICAO + "    DATA : " + data(p.DATA_LANCAMENTO));
  r.texto(r.linha(6), "Parcela : " + p.PARCELA);
  r.texto(r.linha(7), "Vencimento " + data(p.DATA_VENCIMENTO));
  r.texto(r.linha(8), "Valor " + valor(p.VALORTOTAL));
  r.texto(r.linha(9), "Data do Pagamento : " + data(p.DATA_PAGAMENTO));
  r.texto(r.linha(10), "Valor Pago : " + valor(p.VALORPAGO));
  return {std::move(r.doc)};
}

std::vector<DocumentoRecibo> desenhaVendasDia(const platform::Date& dia, const std::vector<VendaDiaTipoPag>& linhas,
                                              const AlturaTexto& altura) {
  Desenho r(altura, 10);
  r.texto(r.linha(0), "Relatório vendas : " + platform::formatDate(dia));
  int k = 2;
  double soma = 0;
  for (const auto& l : linhas) {
    r.texto(r.linha(k++), l.TIPOPAG + "(" + std::to_string(l.qtdnota) + ") =  " + valor(l.total));
    soma += l.total;
  }
  r.texto(r.linha(k + 1), "Total das vendas : " + valor(soma));
  return {std::move(r.doc)};
}

// Prints one line per row and a subtotal whenever the date changes. Rows must arrive grouped by
// DATA, or a date would get several partial totals. Rows of 10 and 5 on one day and 7 on the next
// give 15, 7 and a period total of 22.
std::vector<DocumentoRecibo> desenhaRelatorioDiario(const platform::Date& inicio,
                                                    const std::vector<VendaDiaTipoPag>& linhas,
                                                    const AlturaTexto& altura) {
  Desenho r(altura, 10);
  const int h10 = r.h;
  r.texto(r.linha(0), "Relatório vendas : " + platform::formatDate(inicio));
  // Taken while size 10 is in force, since linha depends on the current height; h10 keeps that
  // height for the gaps at the end.
  int y = r.linha(2);
  r.tamanho_(9);
  double dia = 0, periodo = 0;
  for (size_t i = 0; i < linhas.size(); ++i) {
    const auto& l = linhas[i];
    r.texto(y, platform::formatDate(l.DATA) + "   " + l.TIPOPAG + "(" + std::to_string(l.qtdnota) + ") =  " +
                   valor(l.total));
    y += r.h;
    dia += l.total;
    periodo += l.total;
    // The last-row test comes first and keeps linhas[i + 1] from reading past the end.
    if (i + 1 == linhas.size() || linhas[i + 1].DATA != l.DATA) {
      r.texto(y, "TOTAL DO DIA  " + platform::formatDate(l.DATA) + " =  " + valor(dia));
      y += r.h;
      dia = 0;
    }
  }
  r.tamanho_(10);
  r.texto(y + 3 * h10, "TOTAL DO PERIODO : " + valor(periodo));
  r.texto(y + 6 * h10, "--             ---         --");
  return {std::move(r.doc)};
}

// Converts points to layout dots, 72 points to the inch, and rounds because the layout uses whole
// dots. imprimir draws with the same em formula, so measured and painted sizes agree.
int ImpressoraRecibo::alturaTexto(int tamanho) const {
  return static_cast<int>(std::lround(fontes_.lineHeight(kFonte, tamanho * kPontosPorPolegada / 72.0)));
}

// Returns false, after showing why and before painting anything, when the printer is not ready.
// Otherwise each document goes out as its own job.
bool ImpressoraRecibo::imprimir(const std::string& nomeimpressora, const std::string& logo, int larguraMm,
                                const std::vector<DocumentoRecibo>& documentos, const std::string& titulo) const {
  const auto impressora = platform::printers::receiptPrinter(nomeimpressora, impressoras_);
  if (!impressora.ready()) {
    ui_.message(impressora.refusal(" não existe"));
    return false;
  }
  // A logo that cannot be read is left out: the receipt still prints.
  const QImage imagem = logo.empty() ? QImage() : QImageReader(QString::fromStdString(logo)).read();
  for (const auto& doc : documentos) {
    // The page must hold the logo and the full height of the lowest line. A missing logo is a null
    // image of height 0.
    int fim = std::max(doc.altura(), imagem.height());
    for (const auto& t : doc.textos) fim = std::max(fim, t.y + alturaTexto(t.tamanho));
    // Turns dots into millimetres with 8 dots to spare below: when fim + 8 equals
    // kPontosPorPolegada the page is 25.4 mm long.
    const QSizeF pagina(larguraMm, (fim + 8) / (kPontosPorPolegada / 25.4));
    platform::printers::PrintJob job;
    job.printer = impressora.name;
    job.title = titulo;
    impressoras_.paint(job, pagina, [&](platform::printers::Canvas& canvas) {
      QPainter& p = canvas.painter();
      p.save();
      // After this scaling the layout's dots can be used as they are; a printer with twice the
      // resolution gets a factor of 2.
      const double escala = canvas.dotsPerInch() / kPontosPorPolegada;
      p.scale(escala, escala);
      if (!imagem.isNull()) p.drawImage(QPointF(1, 1), imagem);
      const QPaintDevice* device = p.device();
      // Falls back to the layout resolution when the painter has no device or the device reports
      // no resolution.
      const double dpiFonte = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : kPontosPorPolegada;
      p.setPen(Qt::black);
      for (const auto& t : doc.textos) {
        const double em = t.tamanho * kPontosPorPolegada / 72.0;
        p.setFont(fontes_.qfont(kFonte, em, dpiFonte));
        // drawText expects the baseline, while t.y is the top of the line.
        p.drawText(QPointF(t.x, t.y + fontes_.ascent(kFonte, em)), QString::fromStdString(t.texto));
      }
      p.restore();
    });
  }
  return true;
}

// The header is printed on the first receipt only when the parameter is exactly "S". The result of
// imprimir can be ignored here because it has already told the user about a printer that is not
// ready.
void ServicoReciboNotaImpresso::imprimir(const DadosReciboNota& dados) {
  const bool imprimiCnpj = db_.getParametro("imprimiCnpj") == "S";
  const auto docs = desenhaReciboNota(dados, imprimiCnpj, impressora_.medidor());
  impressora_.imprimir(db_.nomeimpressora, db_.logoDosRecibos(), dados.larguraMm, docs, "Nota " + dados.numero);
}
