#pragma once
// Options of the NF-e XML writer (NFeW). The fiscal component sets the writable ones before each
// generation; the read-only ones are constants that nothing in the system switches.

#include <functional>
#include <string>
#include <string_view>

#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"

namespace fiscal::nfe {

// Stand-ins for the city table the municipality adjustment consults (NormatizarMunicipios). Left
// empty, the adjustment uses the shared city-code look-up of the vocabulary (municipios_dfe.h)
// with its cache file in PathArquivoMunicipios; tests put local answers here.
struct ConsultaMunicipios {
  // The IBGE code of a municipality by name and state; 0 when it is not in the table.
  std::function<int(std::string_view xMun, std::string_view UF, const std::string& PathArquivoMunicipios)>
      ObterCodigoMunicipio;
  // The name of a municipality by code; UF receives the state of the city found. Lookup errors raise.
  std::function<std::string(int cMun, std::string& UF, const std::string& PathArquivoMunicipios)>
      ObterNomeMunicipio;
};

struct NFeWOpcoes {
  // Non-taxed IPI items still get their IPI group.
  static constexpr bool GerarTagIPIparaNaoTributado = true;
  // The writer never validates state registrations or SUFRAMA numbers.
  static constexpr bool ValidarInscricoes = false;
  // The municipal service-list code is not checked against the list.
  static constexpr bool ValidarListaServicos = false;

  bool GerarTXTSimultaneamente = false;  // also fill the field writer's TXT output
  bool NormatizarMunicipios = false;     // complete municipality codes or names from the city table
  TpcnTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
  std::string PathArquivoMunicipios;     // folder of the city table
  bool CamposFatObrigatorios = true;     // the invoice's fields are required from layout 4.00 on
  // Force the retained-ST fields (rejection 938) and the effective-ICMS fields (rejection 906).
  TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
  TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;
  ConsultaMunicipios Municipios;
};

}  // namespace fiscal::nfe
