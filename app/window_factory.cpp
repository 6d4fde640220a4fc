/*
 * Keeps the window openers by name and puts every opening through the access rule before the
 * opener is looked up and run.
 */
#include "app/window_factory.h"

#include <stdexcept>

#include "app/ui.h"

void WindowFactory::registrar(const std::string& janela, Abridor abridor) {
  abridores_[janela] = std::move(abridor);
}

std::vector<std::string> WindowFactory::janelas() const {
  std::vector<std::string> out;
  for (const auto& [nome, _] : abridores_) out.push_back(nome);
  return out;
}

std::optional<std::string> WindowFactory::recusa(const std::string& janela, const WindowArgs& args) const {
  // With no rule defined, every window may open.
  if (!regra_) return std::nullopt;
  return regra_(janela, args);
}

WindowResult WindowFactory::abrir(const std::string& janela, QWidget* dono, const WindowArgs& args, Ui& ui) const {
  if (const auto r = recusa(janela, args)) {
    ui.message(*r, Ui::Icon::Warning);
    return {};
  }
  // The rule runs again inside this call, so it must answer the same twice. An unregistered window
  // still throws from here, as only refusals go to `ui`.
  return abrir(janela, dono, args);
}

WindowResult WindowFactory::abrir(const std::string& janela, QWidget* dono, const WindowArgs& args) const {
  if (const auto r = recusa(janela, args)) throw std::runtime_error(*r);
  auto it = abridores_.find(janela);
  if (it == abridores_.end()) throw std::runtime_error("Janela não disponível: " + janela);
  return it->second(dono, args);
}
