#pragma once
// What the receipt printouts and the sales reports read from the database: the day's sales per
// payment type, the filtered notes per day or month and payment type, a saved note as its reprint
// shows it and a paid instalment. Every typed value reaches the statements as a bound value.

#include <QVariant>

#include <string>
#include <vector>

#include "app/notes/recibo_impresso.h"
#include "platform/datetime.h"

class DmDb;

// The notes filter dialog's values as typed: "Todas", "Entrada", "Saida" or "Orçamento"; dates
// "dd/mm/yyyy", empty or the empty mask "  /  /    " for none; the payment type's description,
// empty for any.
struct FiltroNotas {
  std::string tipoNota = "Entrada";
  std::string inicio, fim;
  std::string tipoPag;
};

// A where clause's conditions (each starting with " and ") and their bound values. Throws
// std::invalid_argument with a message for the operator when a typed date is not a date.
struct CondicaoSql {
  std::string sql;
  std::vector<QVariant> valores;
};
CondicaoSql condicaoFiltro(const FiltroNotas& filtro);

// Note 1 is never counted by the reports nor found by the browse's filter. An inequality, not
// "n.nota_id > 1": that range over the primary key can draw the server to walk the table in key
// order instead of taking the type-and-date index; this condition only drops note 1 from the rows
// the index gives.
inline constexpr const char* kSemNotaReservada = "n.`NOTA_ID` <> 1";

struct VendaMesTipoPag {
  int mes = 0, ano = 0;
  long long qtdnota = 0;
  double total = 0;
  std::string TIPOPAG;
};

// The sales of one day: the sales notes per payment type ordered by its description, then the
// authorised NFC-e per payment type of their payments ("NFC-e " and the type's description, or
// "Tipo <id>" for a type no longer registered; a sale paid in several types counted under each with
// its amount) and the authorised output NF-e of normal purpose ("NF-e", their value).
std::vector<VendaDiaTipoPag> vendasDoDia(DmDb& db, const platform::Date& dia);
// The footer's text: each payment type's "(count) = total" and three blanks.
std::string textoRodape(const std::vector<VendaDiaTipoPag>& linhas);
// The notes of a filter per day and payment type, ordered by date; note 1 is never counted. For
// "Saida" and "Todas" each day also holds, after its notes' lines, the fiscal sales' lines as the
// day's sales have them (with a payment type chosen, only that type's NFC-e payments).
std::vector<VendaDiaTipoPag> relatorioDiario(DmDb& db, const FiltroNotas& filtro);
// The same per month and payment type, ordered by year and month, the fiscal sales' lines of a
// month after its notes' lines.
std::vector<VendaMesTipoPag> relatorioMensal(DmDb& db, const FiltroNotas& filtro);

// The saved note `notaId` for its reprint, at the paper width given; the issuer's header when the
// database module's `imprimecnpj` is set. Throws std::runtime_error when the note is not there.
NotaReimpressa leNotaReimpressa(DmDb& db, long long notaId, int larguraMm);
// The instalment `financeiroId` for its payment receipt, with the settings' address and telephone.
// Throws std::runtime_error when the row is not there.
PagamentoParcela leParcelaPaga(DmDb& db, long long financeiroId, const platform::DateTime& agora);

class Ui;

// The browse's and the finance's printouts on the receipt printer, read at print time. The width
// of the reprint follows `largbobina`: 58 mm up to 200, else 80 mm.
class ImpressosVendas {
 public:
  ImpressosVendas(DmDb& db, const ImpressoraRecibo& impressora, Ui& ui) : db_(db), impressora_(impressora), ui_(ui) {}

  bool imprimeNota(long long notaId);
  bool imprimeRecibo(long long financeiroId, const platform::DateTime& agora);
  bool imprimeVendasDia(const platform::Date& dia);
  // "Não existem dados suficientes para gerar relatório" when the filter finds no notes.
  bool imprimeRelatorioDiario(const FiltroNotas& filtro);

 private:
  bool imprimir(const std::vector<DocumentoRecibo>& docs, int larguraMm, const std::string& titulo);
  DmDb& db_;
  const ImpressoraRecibo& impressora_;
  Ui& ui_;
};

inline constexpr const char* kSemDadosRelatorio = "Não existem dados suficientes para gerar relatório";
