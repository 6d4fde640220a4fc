#pragma once
// The Sintegra window: the operator names the person responsible, the period and the agreement's
// codes, and the window fills the Sintegra component from the issuer and the authorised NFC-e of
// the period (registers 10, 11, 61 and 61R; the component adds 90), asks for the file name and
// lets the component write it. Nothing of this system records purchase notes or fiscal printers,
// so the registers 50, 54, 60M, 60A and 60D are listed but cannot be ticked: the file holds only
// what the shop's records declare.

#include <array>
#include <string>
#include <vector>

#include "app/form_controller.h"
#include "frontend/sintegra/fyxo_sintegra.h"
#include "platform/datetime.h"

class DmNFE;
class Ui;
namespace platform {
class Clock;
}

class FrmSintegra : public FormController {
 public:
  FrmSintegra(DmNFE& dmNFE, Ui& ui, const platform::Clock& clock);

  // One line of " Gerar registros ".
  struct ItemGerar {
    std::string texto;
    bool marcado = false;
    bool habilitado = true;
  };

  static const std::array<const char*, 3> kConvenios;
  static const std::array<const char*, 3> kNaturezas;
  static const std::array<const char*, 3> kFinalidades;
  static const std::array<const char*, 2> kVersoes;

  // Controls.
  std::string Edit2;                 // CNPJ, shown only
  std::string Edit3;                 // IE, shown only
  int ComboBox1 = 2;                 // Código de Identificação do Convênio
  int ComboBox2 = 2;                 // Natureza das Operações Informadas
  int ComboBox3 = 0;                 // Finalidade do Arquivo
  std::string Edit1;                 // Responsável
  std::string MaskEdit1, MaskEdit2;  // Inicial, Final ("dd/mm/yyyy")
  std::vector<ItemGerar> CheckListBox1;
  int ComboBox4 = 0;  // Engine de geração: "VCL"
  int ComboBox5 = 0;  // Versão do validador
  std::string foco;   // the control the last refused check put the focus on

  sintegra::FyxoSintegra FyxoSintegra;

  void FormCreate();
  void Button1Click();  // "Gerar"
  void Button2Click();  // "Versão"

  // Ticks an enabled item by its text after "Gerar " ("61", "61R"); false when there is no such
  // enabled item.
  bool marcar(const std::string& registro, bool marcado);

  void GerarRegistro10();
  void GerarRegistro11();
  void GerarRegistro61();
  void GerarRegistro61R();

 private:
  bool marcadoItem(const std::string& texto) const;
  void lerEmitente();

  DmNFE& dmNFE_;
  Ui& ui_;
  const platform::Clock& clock_;
  platform::Date inicial_, final_;
  // The issuer's row, read when the window is created.
  std::string cnpj_, ie_, razao_, cidade_, uf_, telefone_, logradouro_, numero_, bairro_, cep_;
};
