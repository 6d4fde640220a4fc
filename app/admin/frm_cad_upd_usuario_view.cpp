/*
 * Builds the boxes of the change-user window and ties them to the controller's fields: each text
 * box is given the address of its string, and the check box writes ATIVO through its signal.
 * Refreshing goes the other way, from the fields to the widgets, and ends by focusing the box
 * named in foco. The controller must outlive the window, which keeps a reference to it.
 */
#include "app/admin/frm_cad_upd_usuario_view.h"

#include <QCheckBox>

#include "app/admin/admin_views.h"

FrmCadUpdUsuarioView::FrmCadUpdUsuarioView(FrmCadUpdUsuario& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* form = new QFormLayout(corpo);
  nome_ = admin_views::caixa(form, "edtNome", "Nome Completo ", &controlador.edtNome);
  login_ = admin_views::caixa(form, "edtLogin", "Login", &controlador.edtLogin);
  senhaAnt_ = admin_views::caixa(form, "EdtSenhaAnt", "Senha Atual", &controlador.EdtSenhaAnt, true);
  senha_ = admin_views::caixa(form, "EdtSenha", "Nova Senha", &controlador.EdtSenha, true);
  cSenha_ = admin_views::caixa(form, "EdtCSenha", "Confirma Nova Senha :", &controlador.EdtCSenha, true);
  cSenha_->setToolTip("Confirme a Senha do Agente/Usuário");
  // Unticked, the user logs in nowhere (its server account is locked); ticked again, it does.
  ativo_ = new QCheckBox("Ativo", corpo);
  ativo_->setObjectName("chkAtivo");
  form->addRow(QString(), ativo_);
  connect(ativo_, &QCheckBox::toggled, this, [this](bool on) { c_.ATIVO = on; });
  resize(420, 260);
}

void FrmCadUpdUsuarioView::atualizar() {
  FrmCadModView::atualizar();
  mostrarTexto(nome_, c_.edtNome);
  mostrarTexto(login_, c_.edtLogin);
  mostrarTexto(senhaAnt_, c_.EdtSenhaAnt);
  mostrarTexto(senha_, c_.EdtSenha);
  mostrarTexto(cSenha_, c_.EdtCSenha);
  // A changed tick emits toggled, which writes this same value back to ATIVO, so a refresh alters
  // nothing.
  ativo_->setChecked(c_.ATIVO);
  admin_views::focar(this, c_.foco);
}
