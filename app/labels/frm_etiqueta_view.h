#pragma once
// The label window: the two tabs ("Selecionar Produtos" with the mode choice, the filter, the
// working list's grid, "Selecionar Todos   " and "Enviar para impressão"; "impressão" with the
// print list), and below them the label model, " Imprimir", "&Cancelar" and the two bench-test
// buttons. The working list's grid takes only digits, backspace and Enter from the keyboard: the
// operator types label counts in "QTD".

#include "app/form_view.h"
#include "app/labels/frm_etiqueta.h"

#include <string>

class QString;

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableView;
class ModeloEtiquetas;
class ModeloImpressao;

class FrmEtiquetaView : public FormView {
 public:
  FrmEtiquetaView(FrmEtiqueta& c, QtUi& ui, QWidget* dono);
  ~FrmEtiquetaView() override;

 protected:
  void atualizar() override;
  void aoMostrar() override;
  bool FormShortCut(QKeyEvent* e) override;

 private:
  // A count refused in "QTD": its message, then the cell edited again with the text typed.
  void recusarQuantidade(int linha, const QString& texto, const std::string& mensagem);
  FrmEtiqueta& c_;
  QTabWidget* abas_;
  QRadioButton *rbProduto_, *rbPedido_, *rb3x_, *rbPicotada_;
  QComboBox* filtro_;
  QLineEdit* pesquisa_;
  QCheckBox* todos_;
  QTableView *grade_, *gradeImpressao_;
  ModeloEtiquetas* modelo_;
  ModeloImpressao* modeloImpressao_;
  bool atualizando_ = false;
};
