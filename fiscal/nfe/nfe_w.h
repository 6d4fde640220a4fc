#pragma once
// The NF-e XML writer: turns one NFe tree (model 55 or NFC-e model 65) into the XML text of the
// national layout through its own field writer. It never stops on bad data: every field is
// formatted and checked by the field writer, and each violation becomes an alert line. The result
// of a generation is the XML text (Gerador.ArquivoFormatoXML) plus the alert list
// (Gerador.ListaDeAlertas); GerarXml returns true when that list is empty.
//
// A generation computes the access key and writes back into the tree: infNFe.ID ("NFe" + key),
// Ide.cDV and Ide.cNF (the code actually used, drawn when it was 0), signature.URI when the
// signature is written, Dest.indIEDest below layout 3.10, a blank Prod.cEAN / cEANTrib as
// "SEM GTIN" from 4.00 on, and an empty IPI.cEnq as "999".
//
// Usage, as the fiscal component does it:
//   NFeW w(nota);                      // the tree is not owned
//   w.Gerador.Opcoes.FormatoAlerta = ...; w.IdCSRT = ...; w.CSRT = ...;
//   bool limpo = w.GerarXml();
//   const std::string& xml = w.XML();  // w.Alertas(), w.ChaveNFe(), w.ObterNomeArquivo()

#include <string>
#include <vector>

#include "fiscal/nfe/gerador.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/nfe/nfe_w_opcoes.h"
#include "fiscal/vocabulary/layout_nfe.h"

namespace fiscal::nfe {

class NFeW {
 public:
  explicit NFeW(nfe::NFe& AOwner);
  NFeW(const NFeW&) = delete;
  NFeW& operator=(const NFeW&) = delete;

  nfe::Gerador Gerador;  // the field writer: its XML text and alert list are the generation's result
  nfe::NFe& NFe;         // the tree written (not owned)
  NFeWOpcoes Opcoes;
  int IdCSRT = 0;        // written as idCSRT
  std::string CSRT;      // never written; hashed with the key into hashCSRT
  // Settings the generation does not read (the component keeps them here).
  TpcnVersaoDF VersaoDF = ve400;
  TpcnModeloDF ModeloDF = moNFe;
  TpcnTipoAmbiente tpAmb = taProducao;
  TpcnTipoEmissao tpEmis = teNormal;

  // Writes the document; true when no alert was recorded. Exceptions of the services (an emission
  // type whose code is not a number, a failing city-table look-up) reach the caller.
  bool GerarXml();
  // Digits of infNFe.ID followed by "-nfe.xml".
  std::string ObterNomeArquivo() const;

  const std::string& XML() const { return Gerador.ArquivoFormatoXML; }
  const std::vector<std::string>& Alertas() const { return Gerador.ListaDeAlertas; }
  // The 44-digit access key of the last generation.
  const std::string& ChaveNFe() const { return FChaveNFe; }

 private:
  bool escreverAssinatura() const;
  void gerarProtocolo(const std::string& atributoVersao);

  std::string FChaveNFe;
};

}  // namespace fiscal::nfe
