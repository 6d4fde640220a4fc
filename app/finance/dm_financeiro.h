#pragma once
// The finance data module: the payment types' list and edit set, and the queries of the finance
// windows over `financeiro` (receivables TIPO 1, payables TIPO -1 and cash movements). Every value
// an operator typed reaches its statement bound, never pasted into the text.

#include <string>
#include <vector>

#include "app/edit_dataset.h"
#include "platform/datetime.h"

class DmFinanceiro {
 public:
  explicit DmFinanceiro(DmDb& dmDb)
      : qryEditTipopag(dmDb, "tipopag", "TIPOPAG_ID", "SELECT * FROM TIPOPAG WHERE TIPOPAG_ID = 0"), db_(dmDb) {}

  static constexpr const char* kQryPesTipopag = "select * from tipopag";

  EditDataset qryEditTipopag;

  // The finance list (`qryPesFinanceiro`): every finance row with its payment type and person.
  // The list
  // reads a page at a time in due-date order: walking that index finds a page in a millisecond,
  // where a sort of the whole table would come for every page. The bound below leaves the server
  // that walk (the plans tests hold it to it).
  static constexpr const char* kComandoCamposFinanceiro =
      "select f.DATA_VENCIMENTO, f.DATA_PAGAMENTO, f.DESCRICAO, f.FINANCEIRO_ID, case when f.TIPO>0 then 'Entrada' "
      "else 'Saida' end tipo, f.VALOR, f.VALORTOTAL, T.DESCRICAO TIPOPAGAMENTO,C.NOME CADASTRONOTA  from financeiro f "
      "left join tipopag t on (f.TIPOPAG_ID = t.TIPOPAG_ID) left join cadastro c on (f.CADASTRO_ID = c.CADASTRO_ID)";
  static constexpr const char* kComandoOrderFinanceiro = "order by f.DATA_VENCIMENTO DESC, f.FINANCEIRO_ID DESC";
  // Every row: DATA_VENCIMENTO is never empty and no date is later. Bounded so, the server reads
  // the page as a range of the due-date index, newest first, stopping at the page's last row.
  static constexpr const char* kComandoWhereFinanceiro = "where f.DATA_VENCIMENTO <= '9999-12-31'";

  // A person's finance (`qryPesFinCadastro`).
  static constexpr const char* kComandoCamposFinCadastro =
      "select f.DATA_VENCIMENTO, f.DATA_PAGAMENTO, f.DATA_LANCAMENTO, f.DESCRICAO, f.FINANCEIRO_ID, f.DETALHES, "
      "f.VALORMULTA, f.VALORDESCONTO, f.VALORPAGO, f.VALORTOTAL, f.VALORJUROS, f.PARCELA, case when f.TIPO>0 then "
      "'Receber' else 'Pagar' end tipo, f.VALOR, T.DESCRICAO TIPOPAGAMENTO,C.NOME CADASTRONOTA  from financeiro f "
      "left join tipopag t on (f.TIPOPAG_ID = t.TIPOPAG_ID) left join cadastro c on (f.CADASTRO_ID = c.CADASTRO_ID)";

  // One line of the day movement (`qryPesMovimentoDia`): a payment type and direction of the day.
  struct MovimentoDia {
    std::string tipopag;  // empty for a row whose payment type is not in `tipopag`
    double total = 0;
    std::string tipo;  // "Entrada" (TIPO > 0) or "Saida"
    bool operator==(const MovimentoDia&) const = default;
  };
  // The rows launched on `datadia`, per payment type and TIPO, ordered by payment type and tipo.
  std::vector<MovimentoDia> qryPesMovimentoDia(const platform::Date& datadia);

  // One line of the cash box (`qryCaixa`): an origin and its sum of TIPO × VALORTOTAL.
  struct Caixa {
    std::string ORIGEM;
    double valor = 0;
    bool operator==(const Caixa&) const = default;
  };
  // The cash rows launched on `datae` (payment type 0, the notes' and the cash box's own cash, and 1,
  // the point of sale's cash), per origin, ordered by origin.
  std::vector<Caixa> qryCaixa(const platform::Date& datae);

  // The payment types as the "Forma Pagamento" list offers them (`qryLookTipopag`).
  struct TipoPag {
    std::string DESCRICAO;
    long long TIPOPAG_ID = 0;
  };
  std::vector<TipoPag> qryLookTipopag();

  // The cash row of the quick entry, written through `qryEditFinanceiro`'s table: payment type 0,
  // company 1, every date `hoje`, the amount in all four amount columns as typed (a negative one
  // stays negative). The id is the table's next counter, read just before the insert. Returns it.
  long long inserirMovimentoCaixa(int tipo, const std::string& origem, const std::string& descricao, double valor,
                                  long long usuarioId, const platform::Date& hoje);

  // Pays instalment `financeiroId`: VALORPAGO and DATA_PAGAMENTO, bound; the trace file holds the
  // statement with the values written in.
  void pagarParcela(long long financeiroId, double valorPago, const platform::Date& dataPagamento);

 private:
  DmDb& db_;
};
