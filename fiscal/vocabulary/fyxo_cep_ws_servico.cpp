/*
 * Helpers shared by the providers: fetching the reply text, encoding a request value, storing a
 * found address and refusing a street search that lacks required values.
 */
#include "fiscal/vocabulary/entidades_html.h"
#include "fiscal/vocabulary/fyxo_cep.h"
#include "fiscal/vocabulary/fyxo_cep_exception.h"
#include "fiscal/vocabulary/fyxo_cep_ws.h"

namespace fiscal {

std::string FyxoCEPWSServico::Resposta(bool utf8, bool entidades) const {
  std::string texto = fOwner.RespostaTexto(utf8);
  return entidades ? DecodificarEntidadesHTML(texto) : texto;
}

std::string FyxoCEPWSServico::Par(std::string_view valor) { return FyxoHTTP::AjustaParam(valor); }

// Empty addresses are dropped here, so providers need not test what they read.
void FyxoCEPWSServico::Adicionar(const FyxoCEPEndereco& e) {
  if (!e.Vazio()) fOwner.Enderecos().Add(std::make_unique<FyxoCEPEndereco>(e));
}

void FyxoCEPWSServico::FaltaLogradouro() {
  throw EFyxoCEPException("Logradouro, Cidade e UF é obrigatório e deve ser informado!");
}

}  // namespace fiscal
