/*
 * Turns the certificates of a store into grid rows and maps the chosen row back to the store.
 * preencher has to run before the selection is read, since it fills the rows and, beside them, the
 * store index of each; the two selection getters then go by linhaSelecionada. seletor wraps that
 * whole path in one callback, with a fresh list for each call.
 */
#include "frontend/config/fr_selecionar_certificado.h"

#include "fiscal/webservices/security/dados_certificado.h"
#include "platform/text.h"

const std::vector<std::string>& FrSelecionarCertificado::titulos() {
  static const std::vector<std::string> k = {"Num.Série", "Razão Social", "CNPJ", "Validade", "Certificadora"};
  return k;
}

const std::vector<int>& FrSelecionarCertificado::larguras() {
  static const std::vector<int> k = {220, 250, 120, 80, 150};
  return k;
}

// Certificates without a CNPJ are skipped, so row and store index can differ: if the second of
// three has none, indices_ holds 0 and 2, and row 1 means store index 2.
void FrSelecionarCertificado::preencher(fiscal::webservices::ListaCertificados& lista) {
  linhas.assign(1, std::vector<std::string>(5));
  indices_.clear();
  bool primeira = true;
  for (size_t i = 0; i < lista.Count(); ++i) {
    const auto& c = lista.Objects(i);
    if (c.CNPJ.empty()) continue;
    if (!primeira) linhas.emplace_back(5);
    primeira = false;
    linhas.back() = {c.NumeroSerie, c.RazaoSocial, c.CNPJ, platform::formatDateTime("dd/mm/yyyy", c.DataVenc),
                     c.Certificadora};
    indices_.push_back(i);
  }
  linhaSelecionada = 0;
}

std::string FrSelecionarCertificado::numeroSerieSelecionado() const {
  if (linhaSelecionada < 0 || linhaSelecionada >= static_cast<int>(linhas.size())) return {};
  return linhas[static_cast<size_t>(linhaSelecionada)][0];
}

// Checked against indices_ and not linhas: a fill that found nothing leaves one row but no index,
// so row 0 gives none.
std::optional<size_t> FrSelecionarCertificado::indiceSelecionado() const {
  if (linhaSelecionada < 0 || static_cast<size_t>(linhaSelecionada) >= indices_.size()) return std::nullopt;
  return indices_[static_cast<size_t>(linhaSelecionada)];
}

fiscal::webservices::TDFeSSLSeletorCertificado FrSelecionarCertificado::seletor(Mostrar mostrar) {
  return [mostrar = std::move(mostrar)](const std::string& Titulo, const std::string& Prompt,
                                        fiscal::webservices::ListaCertificados& Certificados) -> std::optional<size_t> {
    FrSelecionarCertificado lista;
    lista.caption = Titulo;
    lista.prompt = Prompt;
    lista.preencher(Certificados);
    if (!mostrar || !mostrar(lista)) return std::nullopt;
    return lista.indiceSelecionado();
  };
}
