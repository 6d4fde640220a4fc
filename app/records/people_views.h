/*
 * Declares the windows for people, cities and a person's purchases as thin layers over the
 * standard list, editor and search views. Each view passes its controller to the base class and
 * keeps a reference of the exact type in cc, so the controller must outlive the view. The
 * overrides are the points where the base view hands over control: when the window is shown,
 * refreshed or given a key.
 */
#pragma once
// The people windows' Qt views.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include <map>

#include "app/frm_cad_mod_view.h"
#include "app/frm_pes_mod_view.h"
#include "app/frm_vis_mod_view.h"
#include "app/records/campos_registro.h"
#include "app/records/frm_cad_cadastro.h"
#include "app/records/frm_pes_cadastro.h"
#include "app/records/frm_vis_cadastro.h"
#include "app/records/frm_vis_cidade.h"
#include "app/records/frm_vis_compra_cadastro.h"

class QRadioButton;

// The list of people; showing the window triggers the controller's activation, which the
// constructor leaves alone.
class FrmVisCadastroView : public FrmVisModView {
 public:
  FrmVisCadastroView(FrmVisCadastro& c, QtUi& ui, QWidget* dono);

 protected:
  void aoMostrar() override { cc.FormActivate(); }
  FrmVisCadastro& cc;
};

// The editor of one person. Its pointers refer to widgets owned by their Qt parents, so the class
// deletes none of them.
class FrmCadCadastroView : public FrmCadModView {
 public:
  FrmCadCadastroView(FrmCadCadastro& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  void aoMostrar() override { cc.FormActivate(); }
  FrmCadCadastro& cc;
  // Bound to the controller's qryEditCadastro, the record that its boxes edit.
  CamposRegistro campos;
  QTabWidget* paginas = nullptr;
  QComboBox* TIPO_PESSOA = nullptr;
  QComboBox* CIDADE_ID = nullptr;
  QComboBox* PAIS = nullptr;  // "País", a foreign person's
  QLabel* rotuloPais = nullptr;
  QLabel* avisoCEP = nullptr;
  QLineEdit *EdtCidade = nullptr, *EdtUf = nullptr, *edtCodCidade = nullptr, *edtPais = nullptr, *edtCodPais = nullptr;
  // Captions that vary with the type of person, by the keys atualizar uses.
  std::map<std::string, QLabel*> rotulos;
  QLabel* figuraTipo = nullptr;
  // Number of cities last put in the list. -1 differs from any size, so the first refresh fills
  // the lists even when there are no cities.
  int cidadesMostradas_ = -1;
};

class FrmPesCadastroView : public FrmPesModView {
 public:
  FrmPesCadastroView(FrmPesCadastro& c, QtUi& ui, QWidget* dono);
  // The grid's popup: "Ativar" only on an inactive person.
  void menuGrade(QMenu& m);

 protected:
  void atualizar() override;
  FrmPesCadastro& cc;
  QWidget* painelEstado = nullptr;
  std::vector<QRadioButton*> estados;
};

class FrmVisCidadeView : public FrmVisModView {
 public:
  FrmVisCidadeView(FrmVisCidade& c, QtUi& ui, QWidget* dono);

 protected:
  // Returns true when the key was used up here.
  bool FormShortCut(QKeyEvent* e) override;
  FrmVisCidade& cc;
};

// Adds no controls of its own; it only passes the showing of the window on to FormShow.
class FrmVisCompraCadastroView : public FrmVisModView {
 public:
  FrmVisCompraCadastroView(FrmVisCompraCadastro& controlador, QtUi& ui, QWidget* dono)
      : FrmVisModView(controlador, ui, dono), cc(controlador) {}

 protected:
  void aoMostrar() override { cc.FormShow(); }
  FrmVisCompraCadastro& cc;
};
