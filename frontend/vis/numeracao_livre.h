#pragma once
// "Numeração não utilizada": the numbers of a period the shop still owes the authority an account
// of. Per issuer and series of the browser's model, between the lowest and the highest number the
// period's rows hold, each number no row holds as authorised, cancelled, voided or pending (or
// being recorded) and no accepted voiding of the shop's archive covers, with the period's rows
// refused ('E') or never sent ('G') that hold one, grouped in ranges of consecutive numbers. (A
// refused or never sent row of another period holds its number here, and is listed in its own
// period's list.)

#include <string>
#include <vector>

#include "platform/datetime.h"

class DmDb;

namespace frontend::vis {

struct FaixaLivre {
  int emitente = 1;
  int serie = 1;
  long long de = 0, ate = 0;
  // The rows of the range never sent ('G') and refused ('E'): their ids and numbers, by number.
  struct Nota {
    long long id = 0, numero = 0;
    bool recusada = false;  // 'E'
  };
  std::vector<Nota> notas;
};

// The period's unused numbers of `modelo` (55 NF-e, 65 NFC-e): the period's rows are the
// browser's (TIPOIMPRESSAO of the model, DATA_EMI between both days); every row of the series
// counts, whatever its date; the voidings of the issuer's state and CNPJ requested from the
// period's first year to `hoje`'s. By issuer, series and number.
std::vector<FaixaLivre> numeracaoNaoUtilizada(DmDb& db, int modelo, const platform::Date& inicio,
                                              const platform::Date& fim, const platform::Date& hoje);

// "Série 1: 24 a 26 (notas nunca enviadas nº 24, 25, 26)"; a single number "Série 1: 24"; the
// refused rows "nota recusada nº 26"; a range without rows has no parenthesis.
std::string textoDaFaixa(const FaixaLivre& f);

}  // namespace frontend::vis
