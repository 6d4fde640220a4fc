/*
 * Copies the web-service side's event batch and voiding request into the plain values the reports
 * print. Both lookups start from the fiscal component, test by dynamic_cast whether it holds the
 * web-service model, and hand that model to the matching static converter; otherwise the base
 * class answers. The converters need no component, so they also serve a caller that already has a
 * model object. The values are built anew on each call.
 */
#include "fiscal/printing/danfe/fonte_eventos_web_services.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "fiscal/webservices/events/evento_nfe_componente.h"
#include "fiscal/webservices/services/inut_nfe.h"

namespace fiscal::printing {

// Joins the two halves of one batch item: the request in InfEvento with its detEvento, and the
// authority's result in RetInfEvento. The result fields are copied without a test, so an event not
// yet answered shows whatever its result part holds at that time.
EventoImpressao FonteEventosWebServices::converter(const fiscal::webservices::InfEventoCollectionItem& item) {
  const auto& i = item.InfEvento;
  const auto& d = i.detEvento;
  const auto& r = item.RetInfEvento;
  EventoImpressao e;
  e.id = i.id;
  e.tpAmb = i.tpAmb;
  e.cOrgao = i.cOrgao();
  e.chNFe = i.chNFe;
  e.dhEvento = i.dhEvento;
  e.tpEvento = i.tpEvento;
  e.tipoEvento = i.TipoEvento();
  e.descEvento = i.DescEvento();
  e.nSeqEvento = i.nSeqEvento;
  e.versaoEvento = i.versaoEvento;
  e.xCorrecao = d.xCorrecao;
  e.xCondUso = d.xCondUso();
  e.xJust = d.xJust;
  e.chNFeRef = d.chNFeRef;
  e.destCNPJCPF = d.dest.CNPJCPF;
  e.vNF = d.vNF;
  e.vICMS = d.vICMS;
  e.vST = d.vST;
  e.idPedidoCancelado = d.idPedidoCancelado;
  e.xNome = d.xNome;
  e.dhEntrega = d.dhEntrega;
  e.nDoc = d.nDoc;
  for (int k = 0; k < d.autXML.Count(); ++k) e.autXML.push_back(d.autXML.Items(k).CNPJCPF);
  e.xJustMotivo = d.xJustMotivo;
  e.cStat = r.cStat;
  e.xMotivo = r.xMotivo;
  e.nProt = r.nProt;
  e.dhRegEvento = r.dhRegEvento;
  return e;
}

InutilizacaoImpressao FonteEventosWebServices::converter(const fiscal::webservices::InutNFe& inut) {
  const auto& r = inut.RetInutNFe;
  InutilizacaoImpressao i;
  i.ID = inut.ID;
  // A request read without its reply prints the range it asked for.
  const bool comResposta = r.cStat != 0 || !r.nProt.empty() || r.nNFFin != 0;
  // One flag chooses the source of all seven fields, so a report does not mix the reply's range
  // with the request's. With cStat 0, no nProt and nNFFin 0 in the reply, a request for 10 to 20
  // prints 10 to 20.
  i.tpAmb = comResposta ? r.tpAmb : inut.tpAmb;
  i.cUF = comResposta ? r.cUF : inut.cUF;
  i.ano = comResposta ? r.ano : inut.ano;
  i.Modelo = comResposta ? r.Modelo : inut.modelo;
  i.Serie = comResposta ? r.Serie : inut.serie;
  i.nNFIni = comResposta ? r.nNFIni : inut.nNFIni;
  i.nNFFin = comResposta ? r.nNFFin : inut.nNFFin;
  i.cStat = r.cStat;
  i.xMotivo = r.xMotivo;
  i.nProt = r.nProt;
  i.dhRecbto = r.dhRecbto;
  i.xJust = r.xJust.empty() ? inut.xJust : r.xJust;
  return i;
}

std::vector<EventoImpressao> FonteEventosWebServices::Eventos(const fiscal::FyxoNFe& componente) const {
  // The cast gives null both when the component has no batch and when the batch is of another
  // type. The base version handles either case: an empty list for the first, the request fields
  // alone for the second.
  const auto* adaptador = dynamic_cast<const fiscal::webservices::EventoNFeComponente*>(componente.EventoNFe());
  if (!adaptador) return FonteEventosImpressao::Eventos(componente);
  const fiscal::webservices::EventoNFe* lote = &adaptador->Modelo();
  std::vector<EventoImpressao> eventos;
  for (int k = 0; k < lote->Evento.Count(); ++k) eventos.push_back(converter(lote->Evento.Items(k)));
  return eventos;
}

std::optional<InutilizacaoImpressao> FonteEventosWebServices::Inutilizacao(const fiscal::FyxoNFe& componente) const {
  const auto* inut = dynamic_cast<const fiscal::webservices::InutNFe*>(componente.InutNFe());
  if (!inut) return FonteEventosImpressao::Inutilizacao(componente);
  return converter(*inut);
}

}  // namespace fiscal::printing
