#pragma once
// The supplier import window's widgets: "Abrir arquivo", the supplier line, the two boxes and the
// items page with its grid (tick, short name and sale price editable).

#include "app/frm_cad_mod_view.h"
#include "frontend/importacao/frm_cad_import_nota.h"

class QCheckBox;
class QLabel;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

class FrmCadImportNotaView : public FrmCadModView {
 public:
  FrmCadImportNotaView(FrmCadImportNota& c, QtUi& ui, QWidget* dono);

  QPushButton* butnAbrirXML = nullptr;
  QLabel* lblFornecedor = nullptr;
  QCheckBox* cbCadastro = nullptr;
  QCheckBox* cbDuplicata = nullptr;
  QTabWidget* paginas = nullptr;
  QTableWidget* wwDBGrid1 = nullptr;

 protected:
  void atualizar() override;

 private:
  void mostrarGrade();
  void celulaEditada(QTableWidgetItem* item);

  FrmCadImportNota& c_;
  bool mostrando_ = false;
  std::vector<FrmCadImportNota::ColunaGrade> colunas_;
};
