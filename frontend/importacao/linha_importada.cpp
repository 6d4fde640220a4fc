/*
 * Keeps a row as two parallel lists, column names and values, matched by position. The names sit
 * in a list that several rows can share, so a change here must keep both lists the same length,
 * and a row that gains a column first copies the names so that the other rows stay as they were.
 */
#include "frontend/importacao/linha_importada.h"

#include "platform/text.h"

namespace importacao {

namespace {
const std::string kVazio;
}

Colunas::Colunas(std::vector<std::string> nomes) {
  for (const std::string& n : nomes) adicionar(n);
}

int Colunas::indice(const std::string& nome) const {
  if (auto it = exato_.find(nome); it != exato_.end()) return it->second;
  auto it = minusculo_.find(platform::lower(nome));
  return it == minusculo_.end() ? -1 : it->second;
}

int Colunas::adicionar(const std::string& nome) {
  const int i = static_cast<int>(nomes_.size());
  // A repeated name still takes a position of its own, but emplace keeps the first index, so
  // lookups go on finding the earlier column.
  nomes_.push_back(nome);
  exato_.emplace(nome, i);
  minusculo_.emplace(platform::lower(nome), i);
  return i;
}

Linha::Linha() : colunas_(std::make_shared<Colunas>()) {}

Linha::Linha(std::vector<std::pair<std::string, std::string>> campos) {
  auto colunas = std::make_shared<Colunas>();
  valores_.reserve(campos.size());
  for (auto& [n, v] : campos) {
    const int i = colunas->indice(n);
    if (i >= 0) {
      valores_[static_cast<size_t>(i)] = std::move(v);
    } else {
      colunas->adicionar(n);
      valores_.push_back(std::move(v));
    }
  }
  colunas_ = std::move(colunas);
}

Linha::Linha(std::shared_ptr<const Colunas> colunas, std::vector<std::string> valores)
    : colunas_(std::move(colunas)), valores_(std::move(valores)) {
  // Missing values become empty and extra ones are dropped, so an index found in the column list
  // is in range here.
  valores_.resize(colunas_->nomes().size());
}

const std::string& Linha::operator[](const std::string& coluna) const {
  const int i = colunas_->indice(coluna);
  return i < 0 ? kVazio : valores_[static_cast<size_t>(i)];
}

void Linha::set(const std::string& coluna, std::string valor) {
  const int i = colunas_->indice(coluna);
  if (i >= 0) {
    valores_[static_cast<size_t>(i)] = std::move(valor);
    return;
  }
  // A new column: this row gets its own column list.
  auto proprias = std::make_shared<Colunas>(*colunas_);
  proprias->adicionar(coluna);
  colunas_ = std::move(proprias);
  valores_.push_back(std::move(valor));
}

}  // namespace importacao
