#pragma once
// The list window: title panel, the speed bar ("Novo", "Alterar", "Excluir", "Pesquisar", "Sair")
// and the read-only grid on the list's query. A double-click on a row runs "Alterar".

#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/form_view.h"
#include "app/frm_vis_mod.h"
#include "app/grade_view.h"

class FrmVisModView : public FormView {
 public:
  FrmVisModView(FrmVisMod& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  // A button of the speed bar: text under the icon, flat until hovered.
  static QToolButton* itemBarra(const char* nome, const QString& texto, QStyle::StandardPixmap icone,
                                QWidget* pai);

  FrmVisMod& c;
  QWidget* SpbTop = nullptr;
  QToolButton* BtnNovo = nullptr;
  QToolButton* BtnAlterar = nullptr;
  QToolButton* BtnExcluir = nullptr;
  QToolButton* BtnPesquisar = nullptr;
  QToolButton* btnSair = nullptr;
  QVBoxLayout* corpo = nullptr;  // derived lists add their filters above the grid
  QTableView* RxDBGrid1 = nullptr;
  GradeDelegate* delegate_ = nullptr;
};
