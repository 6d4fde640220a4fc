#pragma once
// The processed-document record of any document family: the fields of one
// authorisation protocol and the building of the processed document, the
// document element followed by its protocol element inside a group element (for
// the NF-e: nfeProc holding NFe and protNFe). What it builds for is fixed at
// construction: version, namespace declaration, group tag and document tag; the
// protocol element is "prot" + document tag and the key element "ch" + document
// tag.

#include <cstdint>
#include <string>

#include "fiscal/nfe/fyxo_xml_base.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

class ProcDFe {
public:
  ProcDFe(std::string AVersao, std::string ANameSpace, std::string AtagGrupo,
          std::string AtagDFe);

  std::string PathDFe;
  std::string PathRetConsReciDFe;
  std::string PathRetConsSitDFe;
  std::string Id;
  xmlbase::TFyxoTipoAmbiente tpAmb = xmlbase::taProducao;
  std::string verAplic;
  std::string chDFe;
  platform::DateTime dhRecbto;
  std::string nProt;
  std::string digVal;
  int32_t cStat = 0;
  std::string xMotivo;
  int32_t cMsg = 0;
  std::string xMsg;
  std::string XML_DFe;
  std::string XML_prot;

  // The processed document, or "" when the document or the protocol is missing.
  // With neither given, both come from the files and fields (a missing file or
  // a blank key raises std::runtime_error; a receipt reply that cannot be read
  // gives "").
  std::string GerarXML();
  // Copies every field but the four construction values.
  void Assign(const ProcDFe &source);

private:
  void montarDeArquivos();
  std::string protocolo(const std::string &id, const std::string &filhos) const;

  std::string pVersao;
  std::string pNameSpace;
  std::string ptagGrupo;
  std::string ptagDFe;
};

} // namespace fiscal::webservices
