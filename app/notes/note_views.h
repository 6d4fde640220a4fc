/*
 * Declares two form windows, each working on a controller that it holds by reference and does not
 * own, so the controller has to outlive its window. Both override atualizar, and the note window
 * also runs its controller's FormShow when it is shown. The widget pointers start null.
 */
#pragma once
// The Qt views of the note entry window and its item dialog.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <vector>

#include "app/caixa_de_busca.h"
#include "app/form_view.h"
#include "app/frm_cad_mod_view.h"
#include "app/notes/frm_cad_nota_saida.h"
#include "app/notes/frm_cad_venda_temp.h"

class FrmCadVendaTempView : public FrmCadModView {
 public:
  FrmCadVendaTempView(FrmCadVendaTemp& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  // A reference cannot be reseated, so the dialog serves one controller for its whole life.
  FrmCadVendaTemp& cc;
  QLineEdit *edtQtd = nullptr, *edtDesconto = nullptr, *edtValorUnit = nullptr;
};

class FrmCadNotaSaidaView : public FormView {
 public:
  FrmCadNotaSaidaView(FrmCadNotaSaida& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override { c.FormShow(); }
  bool FormShortCut(QKeyEvent* e) override;

 private:
  void lerCampos();
  // The note's date boxes, read for a save; false (message shown, focus on the box) when refused.
  bool lerDatas();
  // "-" is neither blank nor a formatted date, so the starting value cannot pass for a date text
  // already shown.
  std::string datasMostradas_[2] = {"-", "-"};  // the note's dates last shown in their boxes

  FrmCadNotaSaida& c;
  QLineEdit *DBDateEdit1 = nullptr, *edtnumNota = nullptr, *DBDateEdit2 = nullptr;
  QComboBox* DBLookupComboBox1 = nullptr;
  QPushButton* btnAddFornecedor = nullptr;
  QLineEdit* edtPesEan = nullptr;
  QComboBox *edtCodigo = nullptr, *edtProduto = nullptr;
  QLineEdit *edtqtd = nullptr, *edtvalorunit = nullptr;
  QPushButton *btnInserirProd = nullptr, *btnPesProduto = nullptr;
  QTableWidget* wwDBGrid1 = nullptr;
  QLineEdit *edtSubTotal = nullptr, *RxDBCalcEdit2 = nullptr, *edtTotalNota = nullptr;
  QPushButton* btnPercent = nullptr;
  QComboBox *edtAgente = nullptr, *edtTipoPag = nullptr, *edtParcelas = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QCheckBox* cbPrint = nullptr;
  QPushButton *btnGravar = nullptr, *RxSpeedButton1 = nullptr, *btnCancelar = nullptr;
  QLabel* Image1 = nullptr;
  CaixaDeBusca *buscaCodigo_ = nullptr, *buscaNome_ = nullptr, *buscaCliente_ = nullptr;
  // These vectors own their elements, so what they hold stays valid after the search that filled
  // them has returned.
  std::vector<ProdutoEstoque> achadosCodigo_, achadosNome_;
  std::vector<ClienteNota> achadosClientes_;
  bool mostrando_ = false;
};
