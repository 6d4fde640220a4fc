/*
 * Translates between the component's plain event values and the event model in modelo_, and
 * returns the message that the model writes. Reading also brings the authority's status and
 * reason, while writing leaves them alone.
 */
#include "fiscal/webservices/events/evento_nfe_componente.h"

namespace fiscal::webservices {

::fiscal::DadosEventoNFe EventoNFeComponente::Evento(int i) const {
  const InfEvento& de = modelo_.Evento.Items(i).InfEvento;
  ::fiscal::DadosEventoNFe d;
  d.id = de.id;
  d.tpAmb = de.tpAmb;
  d.CNPJ = de.CNPJ;
  d.cOrgao = de.getcOrgao();
  d.chNFe = de.chNFe;
  d.dhEvento = de.dhEvento;
  d.tpEvento = de.tpEvento;
  d.nSeqEvento = de.nSeqEvento;
  d.versaoEvento = de.versaoEvento;
  d.versao = de.detEvento.versao;
  d.descEvento = de.detEvento.descEvento;
  d.xCorrecao = de.detEvento.xCorrecao;
  d.xCondUso = de.detEvento.xCondUso();
  d.nProt = de.detEvento.nProt;
  d.xJust = de.detEvento.xJust;
  // The answer belongs to the same entry as the event. SetEvento does not copy these two values
  // back, so changing them in the plain copy has no effect on the batch.
  const RetInfEvento& ret = modelo_.Evento.Items(i).RetInfEvento;
  d.retcStat = ret.cStat;
  d.retxMotivo = ret.xMotivo;
  return d;
}

void EventoNFeComponente::SetEvento(int i, const ::fiscal::DadosEventoNFe& dados) {
  InfEvento& para = modelo_.Evento.Items(i).InfEvento;
  para.id = dados.id;
  para.tpAmb = dados.tpAmb;
  para.CNPJ = dados.CNPJ;
  para.setcOrgao(dados.cOrgao);
  para.chNFe = dados.chNFe;
  para.dhEvento = dados.dhEvento;
  para.tpEvento = dados.tpEvento;
  para.nSeqEvento = dados.nSeqEvento;
  para.versaoEvento = dados.versaoEvento;
  para.detEvento.versao = dados.versao;
  para.detEvento.descEvento = dados.descEvento;
  para.detEvento.xCorrecao = dados.xCorrecao;
  // An empty text does not come back empty: the next Evento(i) returns the correction letter's
  // legal text.
  para.detEvento.setxCondUso(dados.xCondUso);
  para.detEvento.nProt = dados.nProt;
  para.detEvento.xJust = dados.xJust;
}

void EventoNFeComponente::Adicionar(const ::fiscal::DadosEventoNFe& dados) {
  modelo_.Evento.New();
  // The entry must exist first, since SetEvento only fills an existing index; the new one is the
  // last.
  SetEvento(modelo_.Evento.Count() - 1, dados);
}

std::string EventoNFeComponente::GerarXML() {
  // This also stores the computed identifiers in the entries, so Evento(i).id is up to date
  // afterwards.
  modelo_.GerarXml();
  return modelo_.XmlEnvio;
}

}  // namespace fiscal::webservices
