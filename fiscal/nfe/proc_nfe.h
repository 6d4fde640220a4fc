#pragma once
// The authorization protocol of one NF-e or NFC-e, and the builder of the processed-note document
// nfeProc: the signed note followed by its protNFe, the form in which an authorized note is stored,
// printed and exchanged.
//
// GerarXML works in one of these modes:
// - XML_NFe and XML_prot both set (what the web services do): the two are wrapped as they are;
// - file mode: the note comes from PathNFe and the protocol from a receipt-query answer
//   (PathRetConsReciNFe), from a protocol-query answer (PathRetConsSitNFe) or, with neither
//   named, is composed from the fields of this object.
// The note element is found whatever namespace prefix it is written with, and is copied as it
// stands. Missing files, key or protocol, and a note text without a complete note element, never
// raise: they are alerts, and nothing is written while an alert stands.

#include <cstdint>
#include <string>

#include "fiscal/nfe/gerador.h"
#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

// The national NF-e namespace.
inline constexpr std::string_view kNFeNamespace = "http://www.portalfiscal.inf.br/nfe";

class ProcNFe {
 public:
  ProcNFe() = default;
  // Copying copies every field; each object keeps its own writer.
  ProcNFe(const ProcNFe& o) { Assign(o); }
  ProcNFe& operator=(const ProcNFe& o) {
    Assign(o);
    return *this;
  }

  nfe::Gerador Gerador;            // receives the document
  std::string PathNFe;             // file of the signed note (file mode)
  std::string PathRetConsReciNFe;  // file of a receipt-query answer (file mode)
  std::string PathRetConsSitNFe;   // file of a protocol-query answer (file mode)
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  std::string chNFe;
  DataHoraFuso dhRecbto;
  std::string nProt;
  std::string digVal;
  int32_t cStat = 0;
  std::string xMotivo;
  std::string Versao;  // written in the versao attributes ("4.00")
  int32_t cMsg = 0;
  std::string xMsg;
  std::string XML_NFe;   // the signed note
  std::string XML_prot;  // the protNFe element

  void Assign(const ProcNFe& source);
  // Builds the document into Gerador.ArquivoFormatoXML; true when no alert stands.
  bool GerarXML();

 private:
  void lerNotaDoArquivo();
  void lerProtocoloDoRecibo();
  void lerProtocoloDaSituacao();
  std::string montarProtocolo() const;
};

}  // namespace fiscal::nfe
