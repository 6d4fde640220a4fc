#pragma once
// The people list: active people by name. People are never deleted: "Excluir" deactivates them;
// ids below 5 are the system's reserved rows.

#include "app/frm_vis_mod.h"

class FrmVisCadastro : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;

  static constexpr const char* kReservado = "Operação não permitida, registro reservado ao sistema";

  void FormCreate() override;
  // Every activation reopens the list.
  void FormActivate() { abrirLista(); }
  void novo() override;
  void abrir() override;
  void excluir() override;
  void pesquisar() override;
  // Popup of the title picture.
  void VisualizarEmitenteClick();
  void InformacoesEmissorClick();
  // Popup of the grid, "Movimentações".
  void FinanceiroClick();
  void MercadoriasClick();

 private:
  // The current row's id, after the base check; 0 (with the message shown) for a reserved row.
  long long idPermitido();
  void reabrirEm(long long id);
};
