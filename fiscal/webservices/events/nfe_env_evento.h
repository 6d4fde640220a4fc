#pragma once
// The event reception call: sends a batch of events (cancellation, correction letter,
// manifestation and the others) to the authority the first event's type calls for, each event
// signed on its own and the batch and every detail validated against the official schemas before
// anything is sent; then applies each event's result and files the processed events.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fiscal/vocabulary/conversao.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "fiscal/webservices/events/ret_evento_nfe.h"
#include "fiscal/webservices/services/nfe_web_service.h"

namespace fiscal::webservices {

class NFeEnvEvento : public NFeWebService {
 public:
  // AEvento is the component's batch; the service uses it and does not own it.
  NFeEnvEvento(FyxoNFe& AOwner, EventoNFe& AEvento);
  ~NFeEnvEvento() override;

  std::string NomeClasse() const override { return "TNFeEnvEvento"; }
  void Clear() override;

  int64_t idLote = 0;
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  // The reply read by the last send.
  RetEventoNFe& EventoRetorno() { return *FEventoRetorno; }

  // The folder of saved events for the type of the batch's first event, dated today.
  std::string GerarPathEvento(const std::string& CNPJ = {}, const std::string& IE = {});

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarPrefixoArquivo() override;

 private:
  const InfEvento& primeiroEvento() const;
  std::string assinarEvento(const std::string& evento);
  void validarDetalhes(const std::string& xmlSemAssinatura, const std::vector<TSchemaNFe>& schemas);
  std::string montarProcEvento(int indiceEvento, const std::string& infEventoRetorno);

  EventoNFe& FEvento;
  int FcStat = 0;
  std::string FxMotivo;
  TpcnTipoAmbiente FTpAmb = taProducao;
  std::unique_ptr<RetEventoNFe> FEventoRetorno;
};

}  // namespace fiscal::webservices
