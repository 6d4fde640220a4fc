#pragma once

#include <QLabel>
// The parameters dialog's window: a plain window with a caption, "Salvar" and "Cancelar"; Escape
// and the close box are "Cancelar".

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/admin/frm_config_parametros.h"
#include "app/form_view.h"

class FrmConfigParametrosView : public FormView {
 public:
  FrmConfigParametrosView(FrmConfigParametros& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override { c_.FormActivate(); }

 private:
  struct Caixa {
    QCheckBox* caixa;
    std::string* campo;
    const char* marcado;
    const char* desmarcado;
  };
  struct Lista {
    QComboBox* lista;
    std::string* campo;
  };
  FrmConfigParametros& c_;
  QLineEdit *impressora_, *emitente_;
  QLabel* backupSaida_ = nullptr;
  QWidget* btnBackupSaida_ = nullptr;
  std::vector<Caixa> caixas_;
  std::vector<Lista> listas_;
};
