#include "frontend/importacao/linha_importada.h"

#include "platform/text.h"

namespace importacao {

namespace {
const std::string kVazio;
}

Linha::Linha(std::vector<std::pair<std::string, std::string>> campos) {
  nomes_.reserve(campos.size());
  valores_.reserve(campos.size());
  for (auto& [n, v] : campos) set(n, std::move(v));
}

int Linha::indice(const std::string& coluna) const {
  auto it = porNome_.find(platform::lower(coluna));
  return it == porNome_.end() ? -1 : it->second;
}

const std::string& Linha::operator[](const std::string& coluna) const {
  const int i = indice(coluna);
  return i < 0 ? kVazio : valores_[i];
}

void Linha::set(const std::string& coluna, std::string valor) {
  const int i = indice(coluna);
  if (i >= 0) {
    valores_[i] = std::move(valor);
    return;
  }
  porNome_.emplace(platform::lower(coluna), static_cast<int>(nomes_.size()));
  nomes_.push_back(coluna);
  valores_.push_back(std::move(valor));
}

}  // namespace importacao
