#pragma once
// The event batch as the NF-e component reaches it: the component reads and writes each event as
// plain values (servicos_nfe.h) while the batch itself stays the event model, which the event
// service sends and the printers read (Modelo). The component owns one for its event batch and
// one inside its correction-letter holder.

#include <string>

#include "fiscal/component/servicos_nfe.h"
#include "fiscal/webservices/events/evento_nfe.h"

namespace fiscal::webservices {

class EventoNFeComponente : public ::fiscal::EventoNFeLote {
 public:
  EventoNFe& Modelo() { return modelo_; }
  const EventoNFe& Modelo() const { return modelo_; }

  int Count() const override { return modelo_.Evento.Count(); }
  void Clear() override { modelo_.Evento.Clear(); }
  // Raises for an index outside the batch.
  ::fiscal::DadosEventoNFe Evento(int i) const override;
  void SetEvento(int i, const ::fiscal::DadosEventoNFe& dados) override;
  void Adicionar(const ::fiscal::DadosEventoNFe& dados) override;
  std::string GerarXML() override;

 private:
  EventoNFe modelo_;
};

// The correction-letter holder: its own list of correction letters, which the component copies
// into its event batch when it sends them.
class CartaCorrecao : public ::fiscal::CartaCorrecaoNFe {
 public:
  EventoNFeComponente& CCe() override { return cce_; }

 private:
  EventoNFeComponente cce_;
};

}  // namespace fiscal::webservices
