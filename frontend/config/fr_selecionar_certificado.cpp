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

void FrSelecionarCertificado::preencher(fiscal::webservices::ListaCertificados& lista) {
  linhas.assign(1, std::vector<std::string>(5));
  bool primeira = true;
  for (size_t i = 0; i < lista.Count(); ++i) {
    const auto& c = lista.Objects(i);
    if (c.CNPJ.empty()) continue;
    if (!primeira) linhas.emplace_back(5);
    primeira = false;
    linhas.back() = {c.NumeroSerie, c.RazaoSocial, c.CNPJ, platform::formatDateTime("dd/mm/yyyy", c.DataVenc),
                     c.Certificadora};
  }
  linhaSelecionada = 0;
}

std::string FrSelecionarCertificado::numeroSerieSelecionado() const {
  if (linhaSelecionada < 0 || linhaSelecionada >= static_cast<int>(linhas.size())) return {};
  return linhas[static_cast<size_t>(linhaSelecionada)][0];
}
