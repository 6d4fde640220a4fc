#pragma once
// The Sintegra window: the operator names the person responsible, the period and the agreement's
// codes, and the window fills the Sintegra component from the issuer and the period's documents
// (registers 10 and 11; 50 and 54 from the NF-e, 61 and 61R from the NFC-e, 75 for the product
// codes 54 and 61R name; the component adds 90), asks for the file name and lets the component
// write it. The documents are read as documentos_periodo.h says; a note whose XML is missing from
// the documents folder is reported from its rows and named in a warning after the file is
// written. The purchases the import window took in within the period join 50 and 54 (and their
// codes 75) as documents of a third party; one left out is named in a warning. A note one of whose
// registers cannot be written is left out whole and named in a warning before "Geração concluída". The shop has no fiscal printer, so 60M, 60A and 60D are listed but cannot be ticked;
// 51, 53 and 70 can be ticked and add nothing.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/form_controller.h"
#include "frontend/sintegra/documentos_periodo.h"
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
  int ComboBox4 = 0;  // the one way of writing the file (the window shows no choice)
  int ComboBox5 = 0;  // Versão do validador
  std::string foco;   // the control the last refused check put the focus on

  sintegra::FyxoSintegra FyxoSintegra;

  void FormCreate();
  void gerarArquivo();   // Button1 "Gerar": the file of the period, after its checks
  void mostrarVersao();  // Button2 "Versão": the component's version

  // Ticks an enabled item by its text after "Gerar " ("61", "61R"); false when there is no such
  // enabled item.
  bool marcar(const std::string& registro, bool marcado);

  void GerarRegistro10();
  void GerarRegistro11();
  void GerarRegistro50();
  void GerarRegistro54();  // with the 75 of its product codes
  void GerarRegistro61();
  void GerarRegistro61R();  // with the 75 of its product codes

  // The most warning lines one message shows; the rest are counted.
  static constexpr size_t kMaximoAvisos = 30;

 private:
  bool marcadoItem(const std::string& texto) const;
  void lerEmitente();
  // The period's documents, read once per "Gerar" for the fillers that need them.
  const sintegra::ResumoPeriodo& resumo();
  void mostrarAvisos();

  DmNFE& dmNFE_;
  Ui& ui_;
  const platform::Clock& clock_;
  platform::Date inicial_, final_;
  std::optional<sintegra::ResumoPeriodo> resumo_;
  int emitente_ = 1;  // NFE_EMITENTE_ID of the issuer's row
  // The issuer's row, read when the window is created.
  std::string cnpj_, ie_, razao_, cidade_, uf_, telefone_, logradouro_, numero_, bairro_, cep_;
};
