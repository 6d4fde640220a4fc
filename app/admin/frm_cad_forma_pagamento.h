#pragma once
// The payment dialog of the fiscal sale's payment split: an amount, a payment type chosen from
// the list of types, and a notice of the amount still missing. Its opener sets `edtValor` and
// `lblAvisaResto`, and after OK reads the amount (`edtValor`) and the chosen type's id
// (`edtTipopag`). An opener may limit the list to a range of type ids (`tipopagDe`, `tipopagAte`):
// the point of sale offers only the types an NFC-e can carry. Enter in the amount box is "OK".

#include <QSqlQueryModel>

#include <string>

#include "app/frm_cad_mod.h"
#include "app/window_args.h"

class Ui;

class FrmCadFormaPagamento : public FrmCadMod {
 public:
  FrmCadFormaPagamento(AppContext& contexto, Ui& operador) : FrmCadMod(contexto), ui(operador) {}
  Ui& ui;

  // The fiscal data module's list of payment types (key tipopag_id, showing descricao), or the
  // dialog's own with the same text when the context has none.
  static constexpr const char* kQryLookFormaPag = "select descricao, tipopag_id from `tipopag`";
  QSqlQueryModel& qryLookFormaPag() const { return *lista_; }

  std::string edtValor;             // "Valor", pt-BR ("1.234,56")
  std::string edtTipopag;           // the chosen tipopag_id; empty while none is chosen
  std::string lblAvisaResto = ">>>";
  std::string foco;

  // Sets the fields an opener gives (edtValor, lblAvisaResto, edtTipopag) and, with `tipopagDe` and
  // `tipopagAte`, opens the list of the types whose ids lie in that range. Call after FormCreate.
  void definirCampos(const WindowArgs& args);
  void FormCreate() override;
  // Enter in the amount box.
  void edtValorEnter() { BtnGravarClick(); }
  // Closing with OK needs an amount above zero and a payment type of the list.
  bool FormCloseQuery() override;
  void FormClose(ModalResult& result) override;
  // What the opener reads back: edtValor (as typed, checked) and edtTipopag.
  WindowArgs resultado() const;

  // The description shown for a type id; empty when the list has no such type.
  std::string descricaoTipopag(const std::string& id) const;

  static constexpr const char* kMsgValor = "Digite o Valor do pagamento";
  static constexpr const char* kMsgTipo = "Escolha a Forma de Pagamento";

 private:
  QSqlQueryModel proprio_;
  QSqlQueryModel* lista_ = &proprio_;
};
