#pragma once
// The consumer note (NFC-e, model 65) of a recorded sale, filled into the object tree from the
// rows every document is built from (one per item, header, issuer, recipient and totals repeated)
// and the sale's payments. Plain function of its inputs, so the whole mapping is tested without a
// window or a component.

#include <QSqlRecord>
#include <functional>
#include <string>
#include <vector>

#include "fiscal/nfe/nfe.h"
#include "platform/datetime.h"

namespace pdv {

struct PagamentoNFCe {
  int NFE_TIPOPAG_ID = 0;
  double VALOR = 0;
};

// "Edição da NF-e não foi iniciada Corretamente. \r\nTente sair do aplicativo e repetir a operação."
extern const char* const kMsgEdicaoNaoIniciada;

// Fills `nfe` (a fresh note) from `linhas` and `pagamentos` at `agora`. `sorteio` draws the
// numeric code (GerarCodigoDFe's draw; the system's random numbers when empty). Throws
// std::runtime_error with kMsgEdicaoNaoIniciada when there is no row, and with a clear text for
// an issuer postal code without digits.
void GerarNFCe(fiscal::nfe::NFe& nfe, const std::vector<QSqlRecord>& linhas,
               const std::vector<PagamentoNFCe>& pagamentos, const platform::DateTime& agora,
               const std::function<int(int)>& sorteio = {});

}  // namespace pdv
