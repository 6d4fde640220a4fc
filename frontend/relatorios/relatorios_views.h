#pragma once
// The Qt windows of the Sintegra file, the NFC-e sales report and the ZIP archive: widgets bound
// to their controllers, every handler run through the window's exception guard.

#include "app/form_view.h"
#include "app/frm_cad_mod_view.h"

class FrmSintegra;
class FrmRelNfce;
class FrmCadZipFile;
class QComboBox;
class QLineEdit;
class QListWidget;
class QDateEdit;
class QButtonGroup;

class FrmSintegraView : public FormView {
 public:
  FrmSintegraView(FrmSintegra& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  void lerControles();
  FrmSintegra& c_;
  QLineEdit *Edit1, *Edit2, *Edit3, *MaskEdit1, *MaskEdit2;
  QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox5;
  QListWidget* CheckListBox1;
};

class FrmRelNfceView : public FormView {
 public:
  FrmRelNfceView(FrmRelNfce& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmRelNfce& c_;
  QButtonGroup* RadioGroup1;
  QDateEdit *edtIni, *edtFim;
};

class FrmCadZipFileView : public FrmCadModView {
 public:
  FrmCadZipFileView(FrmCadZipFile& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmCadZipFile& c_;
  QDateEdit *DateEdit1, *DateEdit2;
  QLineEdit* DirectoryEdit1;
};
