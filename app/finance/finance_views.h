#pragma once
// The finance windows on Qt: the finance list, the day movement and cash box, the quick cash
// entry and a person's finance.

#include "app/finance/frm_cad_finan_rapid.h"
#include "app/finance/frm_cad_movimento_financeiro.h"
#include "app/finance/frm_vis_fin_cadastro.h"
#include "app/finance/frm_vis_financeiro.h"
#include "app/form_view.h"
#include "app/frm_vis_mod_view.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QStandardItemModel;
class QTabWidget;

class FrmVisFinanceiroView : public FrmVisModView {
 public:
  FrmVisFinanceiroView(FrmVisFinanceiro& c, QtUi& ui, QWidget* dono);

 protected:
  void aoMostrar() override { cc.FormShow(); }
  FrmVisFinanceiro& cc;
  QToolButton* btnOpcoes = nullptr;
};

class FrmCadMovimentoFinanceiroView : public FormView {
 public:
  FrmCadMovimentoFinanceiroView(FrmCadMovimentoFinanceiro& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmCadMovimentoFinanceiro& c;
  QTabWidget* pgcFinanceiro = nullptr;
  QDateEdit* dataMovimento = nullptr;
  QDateEdit* dataCaixa = nullptr;
  QStandardItemModel* movimento = nullptr;
  QStandardItemModel* caixa = nullptr;
  QLabel* lblTotalCaixa = nullptr;
};

// A small borderless window: dragging its own background moves it.
class FrmCadFinanRapidView : public FormView {
 public:
  FrmCadFinanRapidView(FrmCadFinanRapid& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  bool FormShortCut(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  FrmCadFinanRapid& c;
  QLineEdit* edtDescricao = nullptr;
  QLineEdit* edtValor = nullptr;
};

class FrmVisFinCadastroView : public FrmVisModView {
 public:
  FrmVisFinCadastroView(FrmVisFinCadastro& c, QtUi& ui, QWidget* dono);
  // The grid's popup.
  void montarMenu(QMenu& m);

 protected:
  void aoMostrar() override { cc.FormShow(); }
  FrmVisFinCadastro& cc;
};
