#pragma once
// The NF-e issuing window: its header, pages and controls come from frm_cad_nfe_dados.ui; the view
// shows the note's rows and the items list, writes what the operator types back into them and
// runs the controller's handlers.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/form_view.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"

class DmNFE;
class QAction;
class QLineEdit;

namespace frontend::Ui {
class FrmCadNfeDadosForm;
}

class FrmCadNfeDadosView : public FormView {
 public:
  FrmCadNfeDadosView(FrmCadNfeDados& c, DmNFE& dm, QtUi& ui, QWidget* dono);
  ~FrmCadNfeDadosView() override;

  frontend::Ui::FrmCadNfeDadosForm& form() { return *form_; }
  // The menu's "&Gravar" (F2) and "&Cancelar" (F3): present, with no action.
  QAction* menuGravar = nullptr;
  QAction* menuCancelar = nullptr;
  // Sized to its controls within `area` (a screen's work area) and placed inside it; controls that
  // need more than the area fill it, maximised, and scroll.
  void encaixarNaTela(const QRect& area);

 protected:
  void atualizar() override;
  void aoMostrar() override;
  // Every later activation from another window runs the controller's activation again.
  void changeEvent(QEvent* e) override;
  bool FormShortCut(QKeyEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  void ligar();
  void ligarCabecalho();
  void ligarItem();
  void mostrarCabecalho();
  // "Total da Nota" and the group "Fatura" (number, value, net value): the note's value as the
  // expenses and the invoice's discount are typed.
  void mostrarValorDaNota();
  void mostrarItem();
  // The destination state's share: the current item's on "Impostos", the note's in the totals.
  void mostrarPartilha();
  // A note the authority has issued: only "Visualizar" and "&Cancelar" left.
  void mostrarSomenteLeitura();
  // Gives the focus to the box the last refusal named (its page shown).
  void focarRecusada();
  // Shows `valor` in a number or date box, unless it holds a text the save has not taken yet.
  void mostrarDigitada(QLineEdit* caixa, const std::string& valor);
  // Runs the reading of a box that writes at once; a refused text shows its message and keeps the
  // focus on the box (false).
  bool lerCaixa(QLineEdit* caixa, const std::function<void()>& leitura);

  FrmCadNfeDados& c_;
  DmNFE& dm_;
  std::unique_ptr<frontend::Ui::FrmCadNfeDadosForm> form_;
  QWidget* pagina_ = nullptr;  // the form's controls
  bool mostrada_ = false;  // the first activation has run
  bool saiu_ = false;      // the operator left for a window this one did not open
  bool mostrando_ = false;  // atualizar() is filling the controls: their signals are not typing
  std::array<double, 3> itemMostrado_ = {-1, -1, -1};  // quantity, unit price, discount last shown
};
