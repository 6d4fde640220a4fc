#pragma once
// The Qt side shared by the program's modal windows: a borderless dialog with the title panel
// (picture, title, "X"), handlers run through the exception guard, the controller's closing
// protocol, and the window's own key handling, which sees keys before its controls do.

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "app/form_controller.h"
#include "app/qt_ui.h"
#include "platform/typed_field.h"

class QKeyEvent;

class FormView : public QDialog {
 public:
  FormView(FormController& controller, QtUi& ui, QWidget* dono);
  ~FormView() override;

  // Shows the window modally; returns how it ended.
  ModalResult executar();

  QtUi& ui() { return ui_; }

  // Runs a handler of the controller: guarded, then the window shows the controller's state and
  // closes when the handler ended it. A box the handler refused (platform::FieldError, naming the
  // box's caption) gets the focus back once its message is shown.
  template <class F>
  void rodar(F&& handler) {
    std::string recusada;
    protegido(ui_, [&] {
      try {
        handler();
      } catch (const platform::FieldError& e) {
        recusada = e.caption();
        throw;
      }
    });
    depoisDoHandler();
    if (!recusada.empty()) focarLegenda(recusada);
  }
  // Gives the focus to the box whose form-row label reads `caption` (its text selected); false
  // when the window has no such box.
  bool focarLegenda(const std::string& caption);

 protected:
  // Shows the controller's state on the widgets.
  virtual void atualizar() {}
  // Runs once, when the window is first shown (the window's FormShow).
  virtual void aoMostrar() {}
  // The window's keys, before its controls see them; true when the key was used (handlers it
  // runs go through rodar). Escape does nothing in the program's windows unless a window says
  // otherwise.
  virtual bool FormShortCut(QKeyEvent* e);
  // Enter moves to the next control, except in a multi-line text, where it stays a line break.
  bool enterParaProximo(QKeyEvent* e);

  // The title panel: background RGB 60, 141, 188, white bold title, "X" closing with Cancel.
  QWidget* criarPainelTitulo();
  // For a dialog that asks something and may be left unanswered: Escape and the title panel's "X"
  // cancel it as its Cancel does (the window's close request always does). Call after
  // criarPainelTitulo.
  void cancelarComEscapeEX();
  QLabel* lblCaptionForm = nullptr;
  QPushButton* btnCloseForm = nullptr;

  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;
  // The close box and Escape of QDialog: the controller decides, starting from Cancel.
  void reject() override;

 private:
  void depoisDoHandler();
  void terminar(ModalResult r);

  FormController& controller_;
  QtUi& ui_;
  bool mostrado_ = false;
  bool escapeCancela_ = false;
  ModalResult resultado_ = ModalResult::None;
};

// Sets a line edit's text only when it differs, so the cursor of a box being typed in stays put.
class QLineEdit;
void mostrarTexto(QLineEdit* edit, const std::string& texto);

// A push button that never becomes a dialog's default button (Enter belongs to the window's key
// handling, not to whichever button last had the focus).
QPushButton* botao(const QString& texto, QWidget* pai);
