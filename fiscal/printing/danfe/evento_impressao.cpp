#include "fiscal/printing/danfe/evento_impressao.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/servicos_nfe.h"

namespace fiscal::printing {

// Without the web-service side, the component's own view of its events: the request part only,
// so the result fields stay empty.
std::vector<EventoImpressao> FonteEventosImpressao::Eventos(const fiscal::FyxoNFe& componente) const {
  std::vector<EventoImpressao> eventos;
  const EventoNFeLote* lote = componente.EventoNFe();
  if (!lote) return eventos;
  for (int i = 0; i < lote->Count(); ++i) {
    const DadosEventoNFe d = lote->Evento(i);
    EventoImpressao& e = eventos.emplace_back();
    e.id = d.id;
    e.tpAmb = d.tpAmb;
    e.cOrgao = d.cOrgao;
    e.chNFe = d.chNFe;
    e.dhEvento = d.dhEvento;
    e.tpEvento = d.tpEvento;
    e.tipoEvento = d.tpEvento == teNaoMapeado ? std::string() : TpEventoToStr(d.tpEvento);
    e.descEvento = d.descEvento;
    e.nSeqEvento = d.nSeqEvento;
    e.versaoEvento = d.versaoEvento;
    e.xCorrecao = d.xCorrecao;
    e.xCondUso = d.xCondUso;
    e.xJust = d.xJust;
  }
  return eventos;
}

std::optional<InutilizacaoImpressao> FonteEventosImpressao::Inutilizacao(const fiscal::FyxoNFe&) const {
  return std::nullopt;
}

}  // namespace fiscal::printing
