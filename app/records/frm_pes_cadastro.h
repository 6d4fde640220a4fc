#pragma once
// The person search: by name, document, phone, trade name or postal code, among the active, the
// inactive or the CPF-only people; an inactive person found can be activated again from here. The
// grid holds a page of people at a time and reads on as it scrolls.

#include "app/frm_pes_mod.h"

class FrmPesCadastro : public FrmPesMod {
 public:
  using FrmPesMod::FrmPesMod;

  static constexpr const char* kAtivos = "Ativos";
  static constexpr const char* kDesativados = "Desativados";
  static constexpr const char* kApenasCPF = "Apenas CPF";
  static constexpr const char* kEstados[] = {kAtivos, kDesativados, kApenasCPF};
  static constexpr int kPagina = 100;

  std::string estado = kAtivos;
  bool painelEstadoVisivel = false;

  void FormCreate() override;
  void pesquisar() override;
  // The button that shows or hides the state panel; the choice goes back to "Ativos".
  void btnEstadoClick();
  // The grid popup's "Ativar" is offered only on an inactive person.
  bool AtivarVisivel() const;
  void AtivarClick();

 private:
  std::string condicaoEstado() const;
};
