#pragma once
// The redirect window: turns an NF-e received as an XML file (the origin note) into the goods of a
// new outgoing NF-e at a total the operator chooses. It records the origin note as an authorised
// entry, its issuer as a person (found by its document, created only when absent), each of its
// goods as a new product with a zero-quantity stock movement, all in one transaction, and leaves
// the recorded note's id for the NF-e window, which takes its items from there.

#include <string>

#include "app/app_context.h"
#include "app/form_controller.h"
#include "fiscal/component/fyxo_nfe.h"
#include "platform/currency.h"

class Ui;

class FrmRedirecionarNfe : public FormController {
 public:
  FrmRedirecionarNfe(AppContext& ctx, Ui& ui) : ctx_(ctx), ui_(ui) {}

  static constexpr const char* kTituloDialogo = "Abrir XML";
  static constexpr const char* kFiltro = "xml nfe (*.xml)";
  static constexpr const char* kMsgSemTotal =
      "A NF-e de origem não tem valor de produtos: o Valor da Nota não pode ser distribuído entre os itens.";

  platform::Currency edtTotalNota;  // "Valor da Nota"

  double indice = 0;    // the price factor: the typed value over the origin's products total
  int idcadastro = 0;   // the person of the origin's issuer
  int idnfeimport = 0;  // NFE_DADOS_ID of the recorded origin note; 0 while none was

  // "Abrir arquivo NF-e Origem": the window closes with OK whatever happens, a cancelled file
  // dialog included (the NF-e window then finds no items).
  void butnAbrirXMLClick();
  void carregarXML();

  fiscal::FyxoNFe FyxoNFe1;

 private:
  AppContext& ctx_;
  Ui& ui_;
};
