#pragma once
// Where a batch service (sending a batch, querying its receipt) is addressed: by the first note's
// model and state, or the settings' state when no note is loaded; the contingency authority the
// emission form names; the authorisation or the old reception layout by the component's rule.

#include <cstdint>
#include <string>

#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"

namespace fiscal {
class FyxoNFe;
class NotasFiscais;
}  // namespace fiscal

namespace fiscal::webservices {

struct EnderecoLote {
  int32_t cUF = 0;
  TpcnTipoAmbiente tpAmb = taProducao;
  TLayOut layout = LayNfeAutorizacao;
  std::string URL, Servico, SoapAction, VersaoServico;
};

// Raises when the first note's environment is not the settings' one. Whatever the address table
// does not give comes back empty, never kept from an earlier call.
EnderecoLote enderecoDoLote(FyxoNFe& nfe, const NotasFiscais& notas, TpcnVersaoDF versaoDF, TLayOut autorizacao,
                            TLayOut recepcao);

}  // namespace fiscal::webservices
