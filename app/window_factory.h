#pragma once
// The windows the program can open, by name. main() registers each window's opener once; the main
// window and every other window open windows only through here (by way of the Ui port), so a
// window may live in any library (the fiscal windows live in frontend/) without its openers
// including it.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/window_args.h"

class QWidget;
class Ui;

class WindowFactory {
 public:
  // Creates the window owned by `dono`, sets its public fields from `args`, shows it modally,
  // frees it and returns how it ended.
  using Abridor = std::function<WindowResult(QWidget* dono, const WindowArgs& args)>;

  // Registers (or replaces) the opener of a window.
  void registrar(const std::string& janela, Abridor abridor);
  bool registrada(const std::string& janela) const { return abridores_.count(janela) != 0; }
  std::vector<std::string> janelas() const;
  // Throws std::runtime_error for a window nobody registered, and for one the rule refuses.
  WindowResult abrir(const std::string& janela, QWidget* dono, const WindowArgs& args) const;
  // The same, a refusal of the rule shown through `ui`: the window does not open and the result
  // is Cancel without fields.
  WindowResult abrir(const std::string& janela, QWidget* dono, const WindowArgs& args, Ui& ui) const;

  // Who may open which window (main() gives the access levels' rule for the logged-in user): the
  // refusal's text, or nothing when the window may open. Checked here, at every opening, so every
  // button or menu that opens a window meets it.
  // The rule sees the opener's arguments too: one window may serve acts of different levels (an
  // editor on a new record or on an existing one).
  using Regra = std::function<std::optional<std::string>(const std::string& janela, const WindowArgs& args)>;
  void definirRegra(Regra regra) { regra_ = std::move(regra); }
  std::optional<std::string> recusa(const std::string& janela, const WindowArgs& args = {}) const;

 private:
  std::map<std::string, Abridor> abridores_;
  Regra regra_;
};
