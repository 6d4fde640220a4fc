#pragma once
// The Ui port on Qt: message boxes, questions and input boxes with the program's Portuguese
// buttons, file and folder dialogs, other windows through the window factory, the hourglass and a
// progress dialog. Dialogs are owned by the window the port belongs to.

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <memory>

#include "app/erros_banco.h"
#include "app/ui.h"

class WindowFactory;

class QtUi : public Ui {
 public:
  explicit QtUi(WindowFactory& janelas, QWidget* dono = nullptr) : janelas_(janelas), dono_(dono) {}
  ~QtUi() override;

  // The window whose dialogs these are.
  void setDono(QWidget* dono) { dono_ = dono; }
  QWidget* dono() const { return dono_; }

  void message(const std::string& text, Icon icon, const std::string& caption) override;
  bool confirm(const std::string& text, const std::string& caption) override;
  std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& value) override;
  std::optional<std::string> pickOpenFile(const std::string& caption, const std::string& filter,
                                          const std::string& folder) override;
  std::optional<std::string> pickSaveFile(const std::string& caption, const std::string& filter,
                                          const std::string& fileName) override;
  std::optional<std::string> pickFolder(const std::string& caption, const std::string& folder) override;
  WindowResult openWindow(const std::string& window, const WindowArgs& args) override;
  void setBusy(bool busy) override;
  void progress(const std::string& text, int done, int total) override;
  void progressEnd() override;
  bool progressCanceled() override;
  bool progressExit() override;

 private:
  WindowFactory& janelas_;
  QPointer<QWidget> dono_;
  std::unique_ptr<QProgressDialog> progresso_;
  bool cancelavel_ = false;
  // The progress dialog's button, captioned `texto` from the first question on: whether it was pressed.
  bool botaoDoProgresso(const QString& texto);
};

// Runs a handler of a view so that no exception reaches the Qt event loop: its message is shown
// as an error, as the application's default handler would.
template <class F>
void protegido(Ui& ui, F&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    ui.error(erros_banco::paraOperador(e.what()));
  } catch (...) {
    ui.error("Erro inesperado.");
  }
}
