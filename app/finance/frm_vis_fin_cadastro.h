#pragma once
// One person's finance, opened from the people list with the person's CADASTRO_ID and title:
// every row of the person, newest due date first, until "Pesquisar" applies the filters (a period
// on one of the three dates, open or paid, receivable or payable, the payment type, a part of the
// description). The grid's popup "Pagamento" pays the current instalment and prints its receipt.

#include <string>
#include <vector>

#include "app/finance/dm_financeiro.h"
#include "app/frm_vis_mod.h"

class FrmVisFinCadastro : public FrmVisMod {
 public:
  FrmVisFinCadastro(AppContext& contexto, Ui& operador, DmFinanceiro& modulo)
      : FrmVisMod(contexto, operador), dm(modulo) {}

  DmFinanceiro& dm;

  static constexpr int kPagina = 100;
  // A date box without a date.
  static constexpr const char* kDataVazia = "  /  /    ";
  static constexpr const char* kDatas[] = {"Lançamento", "Vencimento", "Pagamento"};
  static constexpr const char* kSituacoes[] = {"Aberto", "Pago", "Todas"};
  static constexpr const char* kContas[] = {"Receber", "Pagar", "Todas"};

  // Set by the opener: the person's CADASTRO_ID (text) and the title.
  std::string idcadastro;
  void preencher(const WindowArgs& args);

  // The filters, as typed and chosen.
  std::string edtDataInicial = kDataVazia, edtDataFinal = kDataVazia;
  std::string cbData = "Vencimento";
  std::string cbSituacao = "Todas";
  std::string cbContas = "Todas";
  std::string edtFormaPagamento;  // the payment type's description as shown; empty for any
  std::string edtDescricao;
  std::vector<DmFinanceiro::TipoPag> formasPagamento;  // the "Forma Pagamento" list

  // Opens the payment types' list.
  void FormCreate() override;
  // Every row of the person.
  void FormShow();
  void FormClose(ModalResult& result) override;
  void pesquisar() override;
  // "Pagamento": asks the payment's date and amount (either box cancelled: nothing is written),
  // pays the current row, returns to it and prints its receipt.
  void PagamentoClick();

  // The key date column of the "Data" choice.
  std::string getDataChave() const;
  // The period condition on the key date, with its values bound; throws std::invalid_argument
  // with a message for the operator when a typed date is not a date.
  std::string getPeriodo(std::vector<QVariant>& valores) const;
  std::string getSituacao() const;
  // comandowhere with its bound values, and comandoorder, from the filters.
  void montaWhereQry();
  // The payment receipt of the current row.
  void imprimeRecibo(const std::string& idfin);

  // The payment's two questions.
  static constexpr const char* kConfirmar = "Confirmar";
  static constexpr const char* kDataPagamento = "Data do Pagamento";
  static constexpr const char* kValorPago = "Valor Pago";

 private:
  QVariant idCadastro() const;
};
