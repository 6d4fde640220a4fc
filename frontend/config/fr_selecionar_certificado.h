#pragma once
// The certificate list: a grid of the store's certificates that carry a CNPJ, with OK and cancel.
// It serves the settings window's store button and the security facade's certificate picker.

#include <functional>
#include <string>
#include <vector>

#include "app/form_controller.h"
#include "fiscal/webservices/security/dfe_ssl.h"

class FrSelecionarCertificado : public FormController {
 public:
  // Header row and column widths of the grid.
  static const std::vector<std::string>& titulos();  // "Num.Série", "Razão Social", "CNPJ", "Validade", "Certificadora"
  static const std::vector<int>& larguras();         // 220, 250, 120, 80, 150

  // The grid's rows below the header: one empty row at start; the first certificate with a CNPJ
  // fills it and each further one adds a row (serial, company, CNPJ, expiry "dd/mm/yyyy", issuer).
  std::vector<std::vector<std::string>> linhas{std::vector<std::string>(5)};
  int linhaSelecionada = 0;
  // The window's title and prompt when it serves the security facade's picker.
  std::string caption;
  std::string prompt;

  void preencher(fiscal::webservices::ListaCertificados& lista);
  void btnOKClick() { modalResult = ModalResult::Ok; }
  void btnCancelarClick() { modalResult = ModalResult::Cancel; }
  // The serial number in the first column of the selected row.
  std::string numeroSerieSelecionado() const;
  // The store-list index of the selected row's certificate; none on the empty row.
  std::optional<size_t> indiceSelecionado() const;

  // Shows the list modally, true on OK: the view's dialog, or a script in tests and checkers.
  using Mostrar = std::function<bool(FrSelecionarCertificado&)>;
  // The security facade's certificate picker over this list: the store's certificates with a CNPJ
  // under the facade's title and prompt; the chosen one's store index, none on cancel.
  static fiscal::webservices::TDFeSSLSeletorCertificado seletor(Mostrar mostrar);

 private:
  std::vector<size_t> indices_;  // the store-list index of each filled row
};
