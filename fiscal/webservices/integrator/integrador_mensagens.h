#pragma once
// The integrator's command frame and reply envelope. A command is one XML text without declaration
// or line breaks: Integrador, its Identificador holding the session number, Componente and Metodo
// with their Nome attributes and the Parametros, one Parametro (Nome and Valor) each. A reply
// carries the same Identificador and an IntegradorResposta with a Codigo and a Valor.

#include <cstdint>
#include <string>
#include <string_view>

#include "fiscal/nfe/gerador.h"
#include "fiscal/nfe/valor_campo.h"

namespace fiscal::webservices {

// Opens and closes the frame around the parameters, on a writer it does not own.
class Metodo {
 public:
  explicit Metodo(nfe::Gerador& AGerador) : FGerador(AGerador) {}
  bool AdicionarParametros = true;
  void GerarMetodo(int64_t Valor, std::string_view Componente, std::string_view NomeMetodo);
  void FinalizarMetodo();

 private:
  nfe::Gerador& FGerador;
};

// One Parametro with its Nome and its Valor formatted by kind; text goes through the writer's
// filter unless ParseTextoXML is false.
class Parametro {
 public:
  explicit Parametro(nfe::Gerador& AGerador) : FGerador(AGerador) {}
  void GerarParametro(std::string_view Nome, const nfe::ValorCampo& Valor, TpcnTipoCampo Tipo,
                      bool ParseTextoXML = true);

 private:
  nfe::Gerador& FGerador;
};

// The constructor block of the payment validator's requests: one parameter inside Construtor.
class Construtor {
 public:
  explicit Construtor(nfe::Gerador& AGerador) : FGerador(AGerador) {}
  void GerarConstructor(std::string_view Nome, std::string_view Valor);

 private:
  nfe::Gerador& FGerador;
};

// The reply envelope, parsed: Identificador/Valor and IntegradorResposta's Codigo and Valor, each
// the child of its group under the root Integrador. Fields keep their values when the reply lacks
// their elements, does not parse or has another root.
class IntegradorResposta {
 public:
  int32_t Identificador = 0;
  std::string Codigo;
  std::string Valor;
  void LerResposta(std::string_view XML);
  void Clear();
};

// The integer of a text's leading digits after blanks (an optional minus), 0 when there are none;
// numbers past 32 bits give 0 rather than wrapping into another session.
int32_t InteiroDoTexto(std::string_view texto);

}  // namespace fiscal::webservices
