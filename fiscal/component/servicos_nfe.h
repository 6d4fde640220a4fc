#pragma once
// What the NF-e component reaches of the parts the web-service side gives it: the event batch, the
// correction-letter holder, the number-voiding request and the services container. The web-service
// side derives its classes from these and fills what it builds; an operation it has not built
// raises "<operation> não implementado em: <class>", so a component without that part fails with
// a clear message instead of doing nothing.
//
// The event model itself lives with the web services (above this library); the component sees an
// event only as the plain values below, so the arrows keep pointing one way: the web-service side
// includes the component's headers, never the reverse.

#include <cstdint>
#include <string>

#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/tp_evento.h"
#include "platform/datetime.h"

namespace fiscal {

// The values of one event the component reads and fills (infEvento and the part of detEvento the
// component's operations touch). Fields of the event model that are not here are left as they are.
struct DadosEventoNFe {
  std::string id;  // "ID" + event code + key + sequence, filled by the batch writer
  TpcnTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;
  int cOrgao = 0;  // as the model's reader gives it: the stored code, or the key's state when 0
  std::string chNFe;
  platform::DateTime dhEvento;
  TpcnTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  // detEvento
  std::string versao;
  std::string descEvento;
  std::string xCorrecao;
  std::string xCondUso;
  std::string nProt;
  std::string xJust;
  // The authority's result for this event once a reply was read (retEvento); 0 and empty before.
  // Read only: SetEvento leaves the result as it is.
  int retcStat = 0;
  std::string retxMotivo;
};

// The event batch (the envEvento message's list of events).
class EventoNFeLote {
 public:
  virtual ~EventoNFeLote() = default;

  virtual int Count() const;
  virtual void Clear();
  // Event i (from 0) as its properties read.
  virtual DadosEventoNFe Evento(int i) const;
  // Writes the values into event i through the model's property writers (xCondUso's writer puts
  // the fixed conditions-of-use text in place of an empty value).
  virtual void SetEvento(int i, const DadosEventoNFe& dados);
  // Appends a new event with these values, written as SetEvento writes them.
  virtual void Adicionar(const DadosEventoNFe& dados);
  // Runs the batch writer and returns the batch text (XmlEnvio).
  virtual std::string GerarXML();

 protected:
  virtual std::string NomeClasse() const { return "TEventoNFe"; }
};

// The correction-letter holder: a list of correction-letter events of its own.
class CartaCorrecaoNFe {
 public:
  virtual ~CartaCorrecaoNFe() = default;
  virtual EventoNFeLote& CCe();
};

class InutNFeRequisicao {
 public:
  virtual ~InutNFeRequisicao() = default;
};

// The services container, as the component's sending, event, query, voiding, security-code and
// distribution operations run it. Each group is one service: its inputs are set, it runs
// (Executar: true when the authority's answer is the one the service expects; failures inside
// raise through the service base), and its results are read.
class WebServicesNFe {
 public:
  virtual ~WebServicesNFe() = default;

  // Batch sending (Enviar) and the receipt query after it (Retorno).
  virtual void EnviarClear();
  virtual void RetornoClear();
  // Sends the component's notes as one batch and applies the protocols to them.
  virtual bool Envia(const std::string& ALote, bool ASincrono, bool AZipado);
  // Voids a range of numbers; failures raise.
  virtual void Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                         int NumeroInicial, int NumeroFinal);

  // Protocol query (Consulta).
  virtual void SetConsultaNFeChave(const std::string& NFeChave);
  virtual void SetConsultaExtrairEventos(bool ExtrairEventos);
  virtual bool ConsultaExecutar();
  virtual std::string ConsultaProtocolo() const;
  virtual std::string ConsultaMsg() const;

  // Event service (EnvEvento), which sends the component's event batch.
  virtual void SetEnvEventoIdLote(int64_t idLote);
  virtual bool EnvEventoExecutar();
  virtual std::string EnvEventoMsg() const;
  // xMotivo of the event reply (EventoRetorno); empty when no reply was read.
  virtual std::string EnvEventoRetornoXMotivo() const;

  // NFC-e security-code administration (AdministrarCSCNFCe).
  virtual void SetAdministrarCSCNFCe(const std::string& RaizCNPJ, TpcnIndOperacao indOp, int IdCSC,
                                     const std::string& CodigoCSC);
  virtual bool AdministrarCSCNFCeExecutar();
  virtual std::string AdministrarCSCNFCeMsg() const;

  // Document distribution (DistribuicaoDFe).
  virtual void SetDistribuicaoDFe(int cUFAutor, const std::string& CNPJCPF, const std::string& ultNSU,
                                  const std::string& NSU, const std::string& chNFe);
  virtual bool DistribuicaoDFeExecutar();
  virtual std::string DistribuicaoDFeMsg() const;

 protected:
  virtual std::string NomeClasse() const { return "TWebServices"; }
};

}  // namespace fiscal
