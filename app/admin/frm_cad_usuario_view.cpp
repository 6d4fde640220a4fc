/*
 * Builds the new-user window and ties its widgets to the controller's fields. What the operator
 * enters goes into those fields, and a refresh copies them back into the widgets, so the checks
 * and the saving work on the controller alone.
 */
#include "app/admin/frm_cad_usuario_view.h"

#include <QComboBox>

#include "app/admin/admin_views.h"
#include "app/lista_abaixo.h"

FrmCadUsuarioView::FrmCadUsuarioView(FrmCadUsuario& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* form = new QFormLayout(corpo);
  nome_ = admin_views::caixa(form, "NOME_USER", "Nome Completo ", &controlador.NOME_USER);
  login_ = admin_views::caixa(form, "LOGIN_USER", "Login", &controlador.LOGIN_USER);
  senha_ = admin_views::caixa(form, "SENHA_USER", "Senha", &controlador.SENHA_USER, true);
  // The level is chosen, never typed: each item stores its number.
  nivel_ = new QComboBox(corpo);
  nivel_->setObjectName("PERMISSAO");
  for (const auto& [texto, valor] : FrmCadUsuario::listaNivel())
    nivel_->addItem(QString::fromUtf8(texto), QString::fromUtf8(valor));
  form->addRow(QString::fromUtf8(FrmCadUsuario::kRotuloNivel), nivel_);
  lista_abaixo::abrirAbaixo(nivel_);
  // activated comes only from the operator's choice, not from setCurrentIndex, so a refresh leaves
  // PERMISSAO as it was read.
  connect(nivel_, &QComboBox::activated, this,
          [this](int i) { c_.PERMISSAO = nivel_->itemData(i).toString().toStdString(); });
  ativo_ = new QCheckBox("Ativo", corpo);
  ativo_->setObjectName("ATIVO");
  form->addRow(QString(), ativo_);
  connect(ativo_, &QCheckBox::toggled, this, [this](bool on) { c_.ATIVO = on; });
  resize(420, 220);
}

void FrmCadUsuarioView::atualizar() {
  FrmCadModView::atualizar();
  mostrarTexto(nome_, c_.NOME_USER);
  mostrarTexto(login_, c_.LOGIN_USER);
  mostrarTexto(senha_, c_.SENHA_USER);
  // findData gives -1 for a level not in the list, which leaves the combo with nothing selected; "
  // 2 " is trimmed and finds index 1, "2 - Parcial".
  const int nivel = nivel_->findData(QString::fromStdString(c_.PERMISSAO).trimmed());
  if (nivel_->currentIndex() != nivel) nivel_->setCurrentIndex(nivel);
  ativo_->setChecked(c_.ATIVO);
  admin_views::focar(this, c_.foco);
}
