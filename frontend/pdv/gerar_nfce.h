#pragma once
// The consumer note (NFC-e, model 65) of a recorded sale: the one document builder
// (frontend/nfe/nfe_do_banco) over the rows every document is built from and the sale's payments.
// Plain function of its inputs, so the whole mapping is tested without a window or a component.

#include <QSqlRecord>
#include <functional>
#include <string>
#include <vector>

#include "fiscal/nfe/nfe.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "platform/datetime.h"

namespace pdv {

using PagamentoNFCe = frontend::PagamentoNota;

// "Edição da NF-e não foi iniciada Corretamente. \r\nTente sair do aplicativo e repetir a operação."
using frontend::kMsgEdicaoNaoIniciada;

// Fills `nfe` (a fresh note) from `linhas` and `pagamentos` at `agora` as model 65. `sorteio` draws
// the numeric code (GerarCodigoDFe's draw; the system's random numbers when empty). Throws
// std::runtime_error with kMsgEdicaoNaoIniciada when there is no row, and with a clear text for
// an issuer postal code without digits (frontend::montarNFe's errors).
void GerarNFCe(fiscal::nfe::NFe& nfe, const std::vector<QSqlRecord>& linhas,
               const std::vector<PagamentoNFCe>& pagamentos, const platform::DateTime& agora,
               const std::function<int(int)>& sorteio = {});

}  // namespace pdv
