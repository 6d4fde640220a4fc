#pragma once
// Printable texts that the DANFE shows for coded fields of the note.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"

namespace fiscal {

// The payment form's name; for fpOutro a non-empty xPag is shown instead.
std::string FormaPagamentoToDescricao(TpcnFormaPagamento A, std::string_view xPag);
// The brand's name ("Diners Club", "Visa"); "" for 255 (no brand).
std::string BandeiraCartaoToDescStr(TpcnBandeiraCartao t);
std::string indProcToDescrStr(TpcnIndicadorProcesso t);
// Layout 4.00 prints "0 - REMETENTE" and "1 - DESTINATARIO"; the earlier layouts the old names.
std::string modFreteToDesStr(TpcnModalidadeFrete AModFrete, TpcnVersaoDF AVersao);

// Vehicle and weapon details as "code-NAME"; an unknown code gives the code (or the argument
// text) followed directly by "NÃO DEFINIDO" / "NÃO DEFINIDA".
std::string VeiculosRestricaoStr(int iRestricao);
std::string VeiculosCorDENATRANStr(std::string_view sCorDENATRAN);
std::string VeiculosEspecieStr(int iEspecie);
std::string VeiculosTipoStr(int iTipoVeic);
std::string VeiculosCombustivelStr(std::string_view sTpComb);
std::string VeiculosVinStr(std::string_view sVin);
std::string VeiculosCondicaoStr(TpcnCondicaoVeiculo condVeic);
std::string VeiculosTipoOperStr(TpcnTipoOperacao TtpOP);
std::string ArmaTipoStr(TpcnTipoArma TtpArma);

}  // namespace fiscal
