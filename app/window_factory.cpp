#include "app/window_factory.h"

#include <stdexcept>

void WindowFactory::registrar(const std::string& janela, Abridor abridor) {
  abridores_[janela] = std::move(abridor);
}

std::vector<std::string> WindowFactory::janelas() const {
  std::vector<std::string> out;
  for (const auto& [nome, _] : abridores_) out.push_back(nome);
  return out;
}

WindowResult WindowFactory::abrir(const std::string& janela, QWidget* dono, const WindowArgs& args) const {
  auto it = abridores_.find(janela);
  if (it == abridores_.end()) throw std::runtime_error("Janela não disponível: " + janela);
  return it->second(dono, args);
}
