#pragma once
// The number-voiding request (inutNFe) with its identifier, its one-line text and its reader of
// a request or processed-voiding file, and the reader of the authority's reply (retInutNFe).

#include <string>

#include "fiscal/component/fabrica_servicos_dfe.h"
#include "fiscal/nfe/signature.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

// The reply; read from a retInutNFe or from the one inside a ProcInutNFe, children in any
// namespace. A text that does not parse gives false.
class RetInutNFe {
 public:
  bool LerXml();

  std::string versao;
  std::string Id;
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string xJust;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int Modelo = 0;
  int Serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  platform::DateTime dhRecbto;
  std::string nProt;
  std::string XmlRetorno;
};

class InutNFe : public ::fiscal::InutNFeRequisicao {
 public:
  TpcnTipoAmbiente tpAmb = taProducao;
  int cUF = 0;
  // Two or four digits; GerarXML takes 2000 off a year above 2000.
  int ano = 0;
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  std::string xJust;
  std::string ID;
  std::string Versao;
  fiscal::webservices::RetInutNFe RetInutNFe;
  nfe::Signature signature;
  std::string XML;

  // Computes ID and writes the request: one line, no declaration, the values escaped. A request
  // read back from a signed file keeps its Signature after infInut.
  std::string GerarXML();
  // The digits of ID followed by "-ped-inu.xml".
  std::string ObterNomeArquivo() const;
  // Reads a request or a ProcInutNFe file; raises when the file cannot be read.
  bool LerXML(const std::string& CaminhoArquivo);
  // Reads a request or a ProcInutNFe text; false when it does not parse, never raises.
  bool LerXMLFromString(const std::string& AXML);
};

}  // namespace fiscal::webservices
