#pragma once
// The label window: lists the items of one note ("Pedido", as it opens) or the active products
// ("Produto"), lets the operator type how many labels each line needs, sends the lines to the
// print list and prints the list on the label printer, three labels a row, through the label
// printer's library; the command file is then handed to the printer by the batch file.
//
// The working list is fetched once per mode; its filters are conditions on the fetched rows and
// the operator's edits stay in those rows (nothing is written back).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/form_controller.h"

struct AppContext;
class Ui;
class LabelPrinterLibrary;
class EnvioEtiquetas;
namespace platform::printers {
class Printers;
}
namespace platform::report {
class FontTable;
}

// A row of the working list (qryProduto). In the note mode produto_id holds the note's id and
// quantidade the item's quantity; in the product mode the product's id and its stock.
struct LinhaEtiqueta {
  std::string DESCRICAO, cProd, cEAN;
  double PRECO = 0;
  long long produto_id = 0;
  std::optional<double> quantidade;  // none: not a number (an empty stock, an emptied cell)
  std::string sel = "x";
};

// One label of the print list (memApoio): description, the code of its bars, the price as shown (cut to ten
// characters) and the price itself, which is what gets printed.
struct Etiqueta {
  std::string CAMPO1, CAMPO2, CAMPO3;
  double preco = 0;
  bool operator==(const Etiqueta&) const = default;
};

// What the window prints with.
struct RecursosEtiqueta {
  LabelPrinterLibrary& ppla;
  const EnvioEtiquetas& envio;
  const platform::report::FontTable& fontes;
  const platform::printers::Printers& impressoras;
};

class FrmEtiqueta : public FormController {
 public:
  enum class Modo { Produto, Pedido };  // the mode choice's items, in order

  FrmEtiqueta(AppContext& ctx, Ui& ui, RecursosEtiqueta recursos);

  static constexpr const char* kNomeGP3100 = "BTP-L42(U)";
  // More labels than this in the print list is surely a mistyped count.
  static constexpr std::size_t kMaxEtiquetas = 100000;

  // Controls.
  Modo modo = Modo::Pedido;            // "Seleciona etiqueta por "
  int aba = 0;                         // 0 "Selecionar Produtos", 1 "impressão"
  std::vector<std::string> itensFiltro;  // the filter combo's entries
  int filtro = 0;                      // the entry chosen
  std::string edtPesquisa;             // the filter's text box
  bool selecionarTodos = false;        // "Selecionar Todos   "
  int modeloEtiqueta = 1;              // "Modelo Etiqueta": 0 "3x 16x32", 1 "Picotada"
  int linhaAtual = 0;                  // the grid's current row

  // The working list as listed (after the filter), and the print list.
  std::size_t linhas() const { return listadas_.size(); }
  const LinhaEtiqueta& linha(std::size_t i) const { return todas_[listadas_.at(i)]; }
  std::vector<Etiqueta> memApoio;

  // Handlers.
  void FormShow();           // opens on the items of the most recent note
  void mudarModo();   // the mode choice, after `modo` changed
  void pesquisar();  // the search button, or Enter in the text box
  void chkSelecionarTodosClick();  // after `selecionarTodos` changed
  void btnEnviarClick();     // "Enviar para impressão"
  void btnImprimirClick();   // " Imprimir"
  void btnCancelarClick();   // "&Cancelar"
  void imprimirAmostraDaBiblioteca();       // bench test: the library's sample label
  void imprimirAmostraGP3100();     // bench test: the sample page on the GP-3100
  void FormClose(ModalResult& result) override;

  // The grid's cells: a count typed in "QTD" (only digits reach it from the keyboard) and the
  // "sel" check box. A count that is no number (an emptied cell) is refused with
  // platform::FieldError naming "QTD"; the row keeps its count.
  void definirQuantidade(std::size_t linha, const std::string& texto);
  static constexpr const char* kLegendaQtd = "QTD";
  void definirSel(std::size_t linha, bool marcado);
  // The keys the grid takes from the keyboard: digits, backspace and Enter.
  static bool gradeAceita(char tecla);

  // The command file's rows: which label positions a pass prints.
  struct Coluna {
    int x, xPreco;
    int narrow, wide, altura;  // the second pass's bar code
  };
  static const Coluna kColunas[3];
  // Each label's box, in the library's dots from its column's x and the row's top: its price at
  // the top right, the bars under it and the description under the bars, each kept inside the
  // box (a text smaller down to 6 pt, then cut at a word with "…"; bars of thinner modules).
  static constexpr int kLarguraEtiqueta = 130;
  static constexpr int kAlturaEtiqueta = 128;
  // Whether a code is a GTIN: 8, 12, 13 or 14 digits whose last is their check digit. Such a
  // cEAN is the label's bar code (the counter looks codes up by cEAN); otherwise cProd is.
  static bool gtinValido(const std::string& codigo);

 private:
  void abrir(Modo m);
  void filtrar();
  // One pass over the print list; false when it is empty.
  bool passagem(bool primeira, const std::string& arquivo);

  AppContext& ctx_;
  Ui& ui_;
  RecursosEtiqueta r_;
  std::vector<LinhaEtiqueta> todas_;
  std::vector<std::size_t> listadas_;
};
