#pragma once
// The group readers of the NF-e XML reader, one function per part of the note, over the parsed
// document. NFeR::LerXml calls them in document order.

#include "fiscal/nfe/indice_xml.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/nfe/nfe_r_grupo.h"

namespace fiscal::nfe::nfer {

struct ContextoNFeR {
  const IndiceXml& indice;
  nfe::NFe& nfe;
  Grupo doc;  // the whole document: groups directly under infNFe are searched in all of it

  // The layout gates: true from version `versao` on.
  bool v(double versao) const { return nfe.infNFe.Versao >= versao; }
  // A group searched in the whole document.
  Grupo grupo(std::string_view nome) const { return doc.filho(nome); }
};

// ide with its referenced documents, emit, avulsa, dest, retirada, entrega and autXML.
void LerCabecalho(ContextoNFeR& c);
// Every det element before the totals, into NFe::Det.
void LerItens(ContextoNFeR& c);
void LerItem(ContextoNFeR& c, const Grupo& det, DetCollectionItem& item);
void LerImposto(ContextoNFeR& c, const Grupo& imposto, Imposto& imp);
// total, transp, cobr, pag, infIntermed, infAdic, exporta, compra, cana and infRespTec.
void LerTotaisACompra(ContextoNFeR& c);
// The signature values, infNFeSupl, agropecuario and protNFe.
void LerAssinaturaAoProtocolo(ContextoNFeR& c);

}  // namespace fiscal::nfe::nfer
