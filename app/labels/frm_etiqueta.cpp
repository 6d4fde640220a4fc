/*
 * Lists products or the items of a note, turns their counts into single labels and prints these
 * three to a row. abrir() fetches the rows into todas_, and filtrar() fills listadas_ with indexes
 * into them, so edits survive a change of filter. btnEnviarClick() expands the listed rows into
 * memApoio, which btnImprimirClick() draws into the command file and sends through EnvioEtiquetas.
 * The bench samples leave memApoio alone; one uses the same command file, the other prints a
 * report on a named printer.
 */
#include "app/labels/frm_etiqueta.h"

#include <QImage>
#include <QImageReader>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/labels/envio_etiquetas.h"
#include "app/labels/label_printer_library.h"
#include "app/labels/report_label_printer.h"
#include "app/ui.h"
#include "platform/paths.h"
#include "platform/printers/printers.h"
#include "platform/report/band_report.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

// The note's id is returned under the name produto_id, so both modes fill the same row type and
// the note filter compares that field.
const char* const kSqlPedido =
    "select p.DESCRICAO, p.`cProd`, p.`cEAN`, p.`PRECO`, m.nota_id produto_id, m.QUANTIDADE, 'x' sel from "
    "`movimento` m join produto p on (m.`ORIGEM_ID` = p.`produto_id`) where m.`ORIGEM` = 'PRODUTOS' order by "
    "p.`DESCRICAO`";
const char* const kSqlProduto =
    "select p.DESCRICAO, p.`cProd`, p.`cEAN`, p.`PRECO`, e.qtd_estoque quantidade, p.produto_id, 'x' sel from "
    "produto p join estoque e on (e.PRODUTO_ID = p.produto_id) where p.ativo = 'S' order by p.DESCRICAO";

const char* const kPreco = "#,##0.00";

std::string texto(const QSqlQuery& q, int coluna) { return q.value(coluna).toString().toStdString(); }

// The smallest size code a label's text shrinks to: 6 pt.
constexpr int kMenorTamanho = 1;

// `texto` in the size code `tamanho` or smaller (down to 6 pt) so it fits `largura` dots; still too
// wide at 6 pt, it is cut after the last whole word that fits with "…" (inside a word when even
// the first does not fit).
std::string caber(const platform::report::FontTable& f, const std::string& texto, int& tamanho, double largura) {
  // tamanho is captured by reference, so each measurement uses the size reached so far, and the
  // caller receives the final size.
  const auto larg = [&](const std::string& t) { return ReportLabelPrinter::textWidth(f, tamanho, t); };
  while (tamanho > kMenorTamanho && larg(texto) > largura) --tamanho;
  if (larg(texto) <= largura) return texto;
  static const std::string kReticencias = "…";
  std::string melhor;
  // Prefixes grow word by word, so the first one too wide with its "…" ends the search and the
  // previous one stands.
  for (size_t fim = texto.find(' '); fim != std::string::npos; fim = texto.find(' ', fim + 1)) {
    const std::string corte = platform::trim(texto.substr(0, fim));
    if (corte.empty()) continue;
    if (larg(corte + kReticencias) > largura) break;
    melhor = corte;
  }
  if (!melhor.empty()) return melhor + kReticencias;
  // The length is counted in characters, not bytes, so an accented letter is never split.
  for (size_t n = platform::utf8Length(texto); n > 0; --n) {
    const std::string corte = platform::utf8Left(texto, n) + kReticencias;
    if (larg(corte) <= largura) return corte;
  }
  // Not even one character with "…" fits, so nothing is drawn.
  return {};
}

// One label as drawn in a pass: the library's arguments that keep its price, bars and
// description apart and inside its box.
struct Desenho {
  int xPreco = 0, yPreco = 1, tamPreco = 2;
  std::string preco;
  int yCodigo = 2, narrow = 0, wide = 0, altura = 20;
  int yTexto = 35, tamTexto = 2;
  std::string texto;
};

// Stacks price, bars and description downwards, each position derived from the height of the part
// above plus a gap of 2 dots. In the second pass's first column, a price 18 dots high puts the
// bars at 1 + 18 + 2 = 21 and the description at 21 + 20 + 2 = 43.
Desenho desenhar(const platform::report::FontTable& f, const FrmEtiqueta::Coluna& c, bool primeira,
                 const Etiqueta& e, const std::string& preco) {
  const double largura = FrmEtiqueta::kLarguraEtiqueta;
  const auto altura = [&](int tamanho) { return static_cast<int>(std::ceil(ReportLabelPrinter::textHeight(f, tamanho))); };
  Desenho d;
  d.tamPreco = primeira ? 3 : 2;
  d.preco = caber(f, preco, d.tamPreco, largura);
  // Aligns the price to the right edge. The width is rounded up so a fraction of a dot cannot
  // cross it: 40.2 dots count as 41, giving x = 15 + 89 = 104 in the first column.
  d.xPreco = c.x + static_cast<int>(largura - std::ceil(ReportLabelPrinter::textWidth(f, d.tamPreco, d.preco)));
  d.yCodigo = d.yPreco + altura(d.tamPreco) + 2;
  d.altura = primeira ? 20 : c.altura;
  d.narrow = primeira ? 0 : c.narrow;
  d.wide = primeira ? 0 : c.wide;
  // Thinner modules, down to one dot, while the bars are wider than the label.
  try {
    // A narrow of 0, as in the first pass, is measured as 2 dots.
    int modulo = d.narrow > 0 ? d.narrow : 2;
    const int pedido = modulo;
    while (modulo > 1 && ReportLabelPrinter::code128Width(e.CAMPO2, modulo) > largura) --modulo;
    // The arguments change only if the bars had to shrink, so a 0 that fits is still passed as 0.
    if (modulo != pedido) d.narrow = d.wide = modulo;
  } catch (const std::invalid_argument&) {
    // A code the symbology cannot hold: the library refuses it and the label prints without bars.
  }
  // The first pass also leaves room for the readable line under its bars.
  d.yTexto = d.yCodigo + d.altura +
             (primeira ? ReportLabelPrinter::kReadableGap + altura(ReportLabelPrinter::kReadableSize) : 0) + 2;
  d.tamTexto = primeira ? 1 : 2;
  d.texto = caber(f, e.CAMPO1, d.tamTexto, largura);
  return d;
}

// A count of labels: the nearest whole number, a half going to the even neighbour.
long long arredondaPar(double q) {
  // Halves go to the even side: 2.5 gives 2, 3.5 gives 4, and 2.6 gives 3.
  double inteiro = std::floor(q);
  const double resto = q - inteiro;
  if (resto > 0.5 || (resto == 0.5 && std::fmod(inteiro, 2) != 0)) inteiro += 1;
  return static_cast<long long>(inteiro);
}

}  // namespace

// Columns start 135 dots apart and a label is 130 wide, which leaves 5 dots between neighbours.
const FrmEtiqueta::Coluna FrmEtiqueta::kColunas[3] = {
    {15, 100, 3, 3, 20},
    {150, 235, 4, 4, 30},
    {285, 370, 5, 5, 40},
};

FrmEtiqueta::FrmEtiqueta(AppContext& ctx, Ui& ui, RecursosEtiqueta recursos) : ctx_(ctx), ui_(ui), r_(recursos) {}

// Checks the length, the digits and the check digit. For "12345670" the weighted sum is 3 + 2 + 9
// + 4 + 15 + 6 + 21 = 60. The outer remainder turns the resulting 10 into 0, which matches the
// last digit.
bool FrmEtiqueta::gtinValido(const std::string& codigo) {
  const size_t n = codigo.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) return false;
  int soma = 0;
  for (size_t i = 0; i < n; ++i) {
    if (codigo[i] < '0' || codigo[i] > '9') return false;
    // From the digit before the check digit leftwards, weights 3, 1, 3, ...
    if (i + 1 < n) soma += (codigo[i] - '0') * ((n - 1 - i) % 2 == 1 ? 3 : 1);
  }
  return (10 - soma % 10) % 10 == codigo[n - 1] - '0';
}

bool FrmEtiqueta::gradeAceita(char tecla) { return (tecla >= '0' && tecla <= '9') || tecla == '\b' || tecla == '\r'; }

// Resets the window for a mode and fetches its rows, but lists none of them. Callers set
// edtPesquisa afterwards, because it is cleared here, and then call filtrar().
void FrmEtiqueta::abrir(Modo m) {
  modo = m;
  aba = 0;
  edtPesquisa.clear();
  filtro = 0;
  itensFiltro = m == Modo::Pedido ? std::vector<std::string>{"Num. Pedido"}
                                  : std::vector<std::string>{"Descrição", "Código"};
  todas_.clear();
  listadas_.clear();
  linhaAtual = 0;
  QSqlQuery q = ctx_.dmDb.session().query(m == Modo::Pedido ? kSqlPedido : kSqlProduto);
  const QSqlRecord rec = q.record();
  // Columns are found by name because the two queries return the id and the quantity in opposite
  // order.
  const int cDescricao = rec.indexOf("DESCRICAO"), cProd = rec.indexOf("cProd"), cEAN = rec.indexOf("cEAN"),
            cPreco = rec.indexOf("PRECO"), cId = rec.indexOf("produto_id"),
            cQtd = rec.indexOf(m == Modo::Pedido ? "QUANTIDADE" : "quantidade"), cSel = rec.indexOf("sel");
  while (q.next()) {
    LinhaEtiqueta l;
    l.DESCRICAO = texto(q, cDescricao);
    l.cProd = texto(q, cProd);
    l.cEAN = texto(q, cEAN);
    l.PRECO = q.value(cPreco).toDouble();
    l.produto_id = q.value(cId).toLongLong();
    // A null quantity stays empty instead of becoming 0, and btnEnviarClick() refuses such a row.
    if (!q.value(cQtd).isNull()) l.quantidade = q.value(cQtd).toDouble();
    l.sel = texto(q, cSel);
    todas_.push_back(std::move(l));
  }
}

// Builds the new index list apart and installs it at the end, so an invalid note number leaves the
// current list as it was.
void FrmEtiqueta::filtrar() {
  std::vector<std::size_t> listadas;
  const std::string t = platform::trim(edtPesquisa);
  if (modo == Modo::Pedido) {
    // An empty box names no note.
    if (!t.empty()) {
      const auto nota = platform::parseInt(t);
      if (!nota) {
        ui_.message("'" + edtPesquisa + "' não é um número de pedido válido.");
        return;
      }
      for (std::size_t i = 0; i < todas_.size(); ++i)
        if (todas_[i].produto_id == *nota) listadas.push_back(i);
    }
  } else {
    const bool porCodigo = filtro == 1;
    // Descriptions are compared in upper case on both sides, codes exactly as typed. An empty box
    // matches every product.
    const std::string procura = porCodigo ? edtPesquisa : platform::upper(edtPesquisa);
    for (std::size_t i = 0; i < todas_.size(); ++i) {
      const std::string& campo = porCodigo ? todas_[i].cProd : todas_[i].DESCRICAO;
      if ((porCodigo ? campo : platform::upper(campo)).find(procura) != std::string::npos) listadas.push_back(i);
    }
  }
  listadas_ = std::move(listadas);
  linhaAtual = 0;
}

void FrmEtiqueta::FormShow() {
  abrir(Modo::Pedido);
  // This must come after abrir(), which clears the box, and before filtrar(), which reads it.
  edtPesquisa = ctx_.dmDb.getCampoTabela("select max(NOTA_ID) from movimento");
  filtrar();
  changed();
}

void FrmEtiqueta::mudarModo() {
  abrir(modo);
  if (modo == Modo::Pedido) edtPesquisa = ctx_.dmDb.getCampoTabela("select max(NOTA_ID) from movimento");
  filtrar();
}

void FrmEtiqueta::pesquisar() { filtrar(); }

void FrmEtiqueta::chkSelecionarTodosClick() {
  // Rows hidden by the filter keep their mark.
  for (std::size_t i : listadas_) todas_[i].sel = selecionarTodos ? "S" : "N";
  linhaAtual = 0;
}

void FrmEtiqueta::definirQuantidade(std::size_t i, const std::string& t) {
  // The listed position is mapped to the fetched row, so the count stays with its product or item
  // when the filter changes. A position outside the list throws from at().
  LinhaEtiqueta& l = todas_[listadas_.at(i)];
  // Refused where it is typed, the row keeping the count it had.
  l.quantidade = platform::readNumberField(kLegendaQtd, t, platform::kPositiveAmount);
}

void FrmEtiqueta::definirSel(std::size_t i, bool marcado) { todas_[listadas_.at(i)].sel = marcado ? "S" : "N"; }

void FrmEtiqueta::btnEnviarClick() {
  if (listadas_.empty()) {
    ui_.message("Nenhum item foi solecionado para impressão");
    return;
  }
  // Every count is read before any label is added, so a bad count leaves the print list as it was.
  std::vector<long long> quantas;
  // Labels already waiting count towards the limit, since sending adds to the print list.
  std::size_t total = memApoio.size();
  for (std::size_t i : listadas_) {
    const auto& q = todas_[i].quantidade;
    if (!q) throw std::runtime_error("erro na quantidade de etiqueta digita pelo usuario");
    // A count above the limit becomes limit + 1 before rounding, so a huge number cannot overflow
    // the conversion and still fails the check below. Negative counts become 0.
    const long long n = *q > static_cast<double>(kMaxEtiquetas) ? static_cast<long long>(kMaxEtiquetas) + 1
                                                                 : std::max(0LL, arredondaPar(*q));
    total += static_cast<std::size_t>(n);
    if (total > kMaxEtiquetas)
      throw std::runtime_error("A lista de impressão não pode passar de " + std::to_string(kMaxEtiquetas) +
                               " etiquetas.");
    quantas.push_back(n);
  }
  // Nothing here can refuse a row for its count any more. Each label's bars take cEAN if it is a
  // valid GTIN, otherwise cProd.
  for (std::size_t k = 0; k < listadas_.size(); ++k) {
    const LinhaEtiqueta& l = todas_[listadas_[k]];
    const std::string preco = platform::formatFloat(kPreco, l.PRECO);
    for (long long j = 0; j < quantas[k]; ++j)
      memApoio.push_back({platform::utf8Left(l.DESCRICAO, 20), platform::utf8Left(gtinValido(l.cEAN) ? l.cEAN : l.cProd, 20),
                          platform::utf8Left(preco, 10), l.PRECO});
  }
  aba = 1;
}

// Writes the whole print list as one job in the command file. The two passes differ in darkness,
// cutting, bar sizes and text sizes, and desenhar() works out the layout for each.
bool FrmEtiqueta::passagem(bool primeira, const std::string& arquivo) {
  if (memApoio.empty()) {
    ui_.message("Não existem dados Suficiente para imprimir Etiquetas");
    return false;
  }
  LabelPrinterLibrary& p = r_.ppla;
  if (!primeira) p.A_GetUSBBufferLen();
  p.A_CreateUSBPort(11);
  p.A_CreatePrn(0, arquivo);
  if (primeira) p.A_Set_Darkness(17);
  // Steps through the list one printed row at a time: 7 labels make rows of 3, 3 and 1, and the
  // last leaves two positions empty.
  for (std::size_t i = 0; i < memApoio.size(); i += 3) {
    for (std::size_t k = 0; k < 3 && i + k < memApoio.size(); ++k) {
      const Etiqueta& e = memApoio[i + k];
      const Coluna& c = kColunas[k];
      // The price printed is the number kept beside its text, so a price of thousands prints whole.
      const Desenho d = desenhar(r_.fontes, c, primeira, e, platform::formatFloat(kPreco, e.preco));
      p.A_Prn_Barcode(c.x, d.yCodigo, 1, 'D', d.narrow, d.wide, d.altura, primeira ? 'b' : 'n', 1, e.CAMPO2);
      p.A_Prn_Text(c.x, d.yTexto, 1, 9, d.tamTexto, 1, 1, 'n', 1, d.texto);
      p.A_Prn_Text(d.xPreco, d.yPreco, 1, 9, d.tamPreco, 1, 1, 'n', 1, d.preco);
    }
    // Ends one row; the positions drawn next belong to a new one.
    p.A_Print_Out(1, 1, 1, 1);
  }
  if (primeira) p.A_Set_Cutting(2);
  p.A_ClosePrn();
  return true;
}

void FrmEtiqueta::btnImprimirClick() {
  BusyCursor ampulheta(ui_);
  // The folder must exist before the library is asked to create the command file in it.
  r_.envio.prepararPasta();
  const std::string arquivo = r_.envio.arquivoComandos().string();
  // The second pass opens the same file again and replaces the first one's job: the file sent
  // holds the second pass's rows only.
  passagem(true, arquivo);
  // The send depends on the second pass, which returns false for an empty list.
  if (passagem(false, arquivo)) {
    const std::string erro = r_.envio.imprimePorBat();
    if (!erro.empty()) ui_.error(erro);
  }
  // The list is emptied even when the send reports an error, so another attempt starts from
  // btnEnviarClick().
  memApoio.clear();
}

void FrmEtiqueta::btnCancelarClick() {
  memApoio.clear();
  modalResult = ModalResult::Cancel;
}

// Drops the fetched rows with their indexes, so listadas_ never points into an emptied todas_.
void FrmEtiqueta::FormClose(ModalResult&) {
  memApoio.clear();
  todas_.clear();
  listadas_.clear();
}

// Prints a fixed label by the same route as real ones: folder, command file, batch file. This
// exercises the library and the send without needing any listed rows.
void FrmEtiqueta::imprimirAmostraDaBiblioteca() {
  BusyCursor ampulheta(ui_);
  r_.envio.prepararPasta();
  LabelPrinterLibrary& p = r_.ppla;
  p.A_CreateUSBPort(11);
  p.A_CreatePrn(0, r_.envio.arquivoComandos().string());
  p.A_Set_Darkness(12);
  p.A_Prn_Text(10, 8, 1, 9, 4, 1, 1, 'N', 1, "PPLA Lib Example");
  p.A_Prn_Text(10, 40, 1, 9, 2, 1, 1, 'N', 1, "Vondrel - etiqueta de teste");
  p.A_Prn_Barcode(10, 64, 1, 'D', 2, 2, 40, 'B', 1, "0123456789");
  p.A_Prn_Barcode(420, 8, 1, 'W', 4, 4, 0, 'N', 1, "PPLA Lib Example");
  p.A_Print_Out(1, 1, 1, 1);
  p.A_ClosePrn();
  const std::string erro = r_.envio.imprimePorBat();
  if (!erro.empty()) ui_.error(erro);
}

// Prints three fixed price labels through the report engine, without the label library or the
// command file. The printer and the picture are checked first, so a missing one ends in a message
// before any page is built.
void FrmEtiqueta::imprimirAmostraGP3100() {
  using namespace platform::report;
  const auto nomes = r_.impressoras.names();
  if (std::find(nomes.begin(), nomes.end(), kNomeGP3100) == nomes.end()) {
    ui_.message(std::string(kNomeGP3100) + " não existe");
    return;
  }
  const std::filesystem::path figura =
      platform::paths::findAnyCase(std::filesystem::path(ctx_.dmDb.sImagens) / "barcode.bmp");
  QImageReader leitor(QString::fromStdString(figura.string()));
  // The three picture elements share this one image.
  auto imagem = std::make_shared<QImage>(leitor.read());
  if (imagem->isNull()) {
    ui_.message("Não foi possível abrir o arquivo \"" + figura.string() + "\": " + leitor.errorString().toStdString());
    return;
  }
  BandReport r;
  r.title = "GP-3100";
  r.units = Units::millimetres();
  r.page = PageSetup::custom(100, 40);
  r.page.setMargins(0);
  // The band is 39 mm high on a 40 mm page without margins, so the sample stays on one page.
  Band& b = r.addBand(BandKind::Detail, "Amostra", 39);
  const FontSpec titulo{"Arial", 10, 0, true};
  const FontSpec normal{"Arial", 8};
  b.add(Element::label("Titulo", 2, 1, 96, 5, "GP-3100 - teste de impressão", titulo));
  b.add(Element::label("Texto", 2, 6, 96, 4, "Etiquetas de preço com código de barras", normal));
  const char* const precos[] = {"1,99", "12,50", "1.234,00"};
  const char* const codigos[] = {"00001", "00002", "00003"};
  for (int k = 0; k < 3; ++k) {
    // Columns start at 2, 35 and 68 mm; each is 30 wide, so the last ends at 98 on the 100 mm
    // page.
    const double x = 2 + 33 * k;
    const std::string n = std::to_string(k + 1);
    b.add(Element::picture("Figura" + n, x, 11, 30, 14, imagem));
    b.add(Element::label("Preco" + n, x, 26, 30, 5, std::string("R$ ") + precos[k], titulo));
    b.add(Element::label("Codigo" + n, x, 32, 30, 4, codigos[k], normal));
  }
  const PreparedReport pronto = ReportPreparer(r_.fontes, ctx_.clock).prepare(r);
  platform::printers::PrintJob job;
  job.printer = kNomeGP3100;
  job.title = "GP-3100";
  r_.impressoras.print(pronto, r_.fontes, job);
}
