#pragma once
// The unused numbers' window: the list of ranges over "Inutilizar" and "Fechar".

#include <QListWidget>

#include "app/frm_cad_mod_view.h"
#include "frontend/vis/frm_numeracao_livre.h"

class FrmNumeracaoLivreView : public FrmCadModView {
 public:
  FrmNumeracaoLivreView(FrmNumeracaoLivre& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmNumeracaoLivre& c_;
  QListWidget* lstFaixas = nullptr;
};
