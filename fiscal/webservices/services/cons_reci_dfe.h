#pragma once
// The receipt-query request (consReci + group suffix: consReciNFe for the
// NF-e), written through the field writer, so a receipt number of the wrong
// length is an alert and never a missing text.

#include <string>

#include "fiscal/nfe/gerador.h"
#include "fiscal/vocabulary/conversao.h"

namespace fiscal::webservices {

class ConsReciDFe {
public:
  ConsReciDFe(std::string AVersao, std::string ANameSpace,
              std::string AtagGrupoMsg);

  nfe::Gerador Gerador;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string nRec;

  // True when the writer recorded no alert; the text is in
  // Gerador.ArquivoFormatoXML in any case.
  bool GerarXML();
  // The receipt's digits followed by "-ped-rec.xml".
  std::string ObterNomeArquivo() const;

private:
  std::string FVersao;
  std::string FNameSpace;
  std::string FtagGrupoMsg;
};

} // namespace fiscal::webservices
