/*
 * Puts Qt widgets in front of the product controllers: each view takes a controller, the QtUi and
 * a parent widget, and builds on one of three shared bases. Where aoMostrar is overridden it
 * passes the showing of the window on to the controller's FormActivate or FormShow, while
 * atualizar is the hook some views override for their own widgets. The controller is held by
 * reference and not owned, so it must be created before its view and outlive it.
 */
#pragma once
// The product windows' Qt views.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "app/frm_cad_mod_view.h"
#include "app/frm_pes_mod_view.h"
#include "app/frm_vis_mod_view.h"
#include "app/records/campos_registro.h"
#include "app/records/frm_cad_modif_produto.h"
#include "app/records/frm_cad_produto.h"
#include "app/records/frm_pes_produto.h"
#include "app/records/frm_vis_estoque.h"
#include "app/records/frm_vis_produto.h"

// Used here only through pointers, so a declaration is enough; code that touches their members
// needs the full Qt headers.
class QButtonGroup;
class QRadioButton;

class FrmVisProdutoView : public FrmVisModView {
 public:
  FrmVisProdutoView(FrmVisProduto& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override { cc.FormActivate(); }
  FrmVisProduto& cc;
  QComboBox *cmbCampo1 = nullptr, *cmbCampo2 = nullptr;
};

class FrmCadProdutoView : public FrmCadModView {
 public:
  FrmCadProdutoView(FrmCadProduto& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override { cc.FormActivate(); }
  FrmCadProduto& cc;
  CamposRegistro campos;
  QComboBox *edtCSON = nullptr, *edtCST = nullptr, *edtModBC = nullptr, *grupo = nullptr;
  QLineEdit* edtDiferimento = nullptr;
  QLineEdit* edtAliquota = nullptr;
  QPushButton* btnsaveGo = nullptr;
  size_t gruposMostrados_ = 0;
};

class FrmPesProdutoView : public FrmPesModView {
 public:
  FrmPesProdutoView(FrmPesProduto& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  bool eventFilter(QObject* alvo, QEvent* e) override;
  FrmPesProduto& cc;
  QWidget* painelEstado = nullptr;
  std::vector<QRadioButton*> estados;
};

class FrmCadModifProdutoView : public FrmCadModView {
 public:
  FrmCadModifProdutoView(FrmCadModifProduto& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override { cc.FormShow(); }
  FrmCadModifProduto& cc;
  CamposRegistro campos;
  QComboBox* edtLookProduto = nullptr;
  QLineEdit *edtQsai = nullptr, *edtQentra = nullptr;
  QLabel* dica = nullptr;
  // Reading with operator[] under an absent key would insert a null pointer, so look columns up
  // with find.
  std::map<std::string, QLineEdit*> sai;
  QButtonGroup* rgOpcoes = nullptr;
};

class FrmVisEstoqueView : public FrmVisModView {
 public:
  FrmVisEstoqueView(FrmVisEstoque& c, QtUi& ui, QWidget* dono);

 protected:
  void aoMostrar() override { cc.FormActivate(); }
  FrmVisEstoque& cc;
};

class FrmVisHistoricoProdutoView : public FrmVisModView {
 public:
  FrmVisHistoricoProdutoView(FrmVisHistoricoProduto& controlador, QtUi& ui, QWidget* dono)
      : FrmVisModView(controlador, ui, dono), cc(controlador) {}

 protected:
  void aoMostrar() override { cc.FormShow(); }
  // The base receives this same object; keeping the concrete type lets aoMostrar call FormShow
  // without a cast.
  FrmVisHistoricoProduto& cc;
};
