#pragma once
// The point of sale's window: the entry boxes (bar code or code, description, quantity, unit
// price), the items grid with its popup "Alterar" / "Excluir", the customer panel with the photo,
// the total and the payment type, the button bar ("F3 - Pesquisar Produtos ", "F9 - Concluir
// Venda", "Incrementa o Estoque") and the status bar. Its controls come from
// frm_cad_nfce_dados_view.ui; the view copies what the operator types into the controller, runs
// its handlers and shows its state again.
//
// Keys: F3 the product search, F6 "Outras" (the payment split), F9 "F9 - Concluir Venda", Delete in
// the item grid "Excluir" (the focus back in the product box), Enter on a focused button presses
// it; "X", Escape and the window system's close request ask before a sale with items is
// discarded; after F9 and after any of its dialogs closed the till has the keyboard again, the
// cursor in "Código" once a sale is done or split. Tab follows the screen: code, description, quantity, price, "Inserir", the grid,
// "CPF/CNPJ", "...", "Tipo do Pagamento", "Outras". Every drop-down list opens under its box.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/form_view.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"

class QComboBox;
class QLineEdit;

namespace frontend::Ui {
class FrmCadNFSeDadosForm;
}

class FrmCadNFCeDadosView : public FormView {
 public:
  FrmCadNFCeDadosView(FrmCadNFCeDados& c, QtUi& ui, QWidget* dono);
  ~FrmCadNFCeDadosView() override;

  frontend::Ui::FrmCadNFSeDadosForm& form() { return *form_; }

  static constexpr const char* kCaption = "Emitir Cupom Fiscal";
  static constexpr int kLargura = 958;
  static constexpr int kAltura = 671;
  static constexpr int kAlturaAtivada = 680;

 protected:
  void atualizar() override;
  void aoMostrar() override;
  bool FormShortCut(QKeyEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;
  // "X", Escape and the window system's close request: closes unless the operator keeps the sale.
  void reject() override;

 private:
  class GradeVenda;
  class Retomada;
  // A dialog of the till's closed (the split, a message, a question): the till takes the keyboard
  // back, without a window manager too, which gives the focus back to no window by itself, so the
  // next scan lands in the box the sale goes on with without a click.
  void retomarTeclado();

  void ligar();
  void ligarLookups();
  // "F9 - Concluir Venda", however asked; a second request while one runs is ignored.
  void concluirVenda();
  // Enter in one of the entry boxes; false when the focused control is none of them.
  bool enterNaEntrada(QWidget* foco);
  // Leaving the CPF box: the document settled; false, with its text selected, when refused.
  bool sairCpf();
  // The product of row `linha` of the lookup's last answer chosen; -1 chooses nothing.
  void escolherProduto(QComboBox* lookup, int linha);
  void mostrarFoto();
  void mostrarFoco();
  // The split's text in its box, in two lines at most (the box's width as it is now).
  void mostrarDividido();

  FrmCadNFCeDados& c_;
  DmNFE& dm_;
  std::unique_ptr<frontend::Ui::FrmCadNFSeDadosForm> form_;
  std::unique_ptr<GradeVenda> grade_;
  std::unique_ptr<Retomada> retomada_;
  // The products each lookup's open list shows, by row.
  std::map<QComboBox*, std::vector<int>> idsDaLista_;
  std::string fotoMostrada_;
  QObject* digitando_ = nullptr;  // the box whose typing is being handed to the controller
  bool mostrando_ = false;        // atualizar() is filling the controls: their signals are no typing
  bool cpfEditado_ = false;       // the CPF box changed since it was last settled
  bool concluindo_ = false;       // "F9 - Concluir Venda" is running
};
