#pragma once
// Small factories for the event tests: valid access keys, an event of each type filled with data
// its schemas accept, the signing of each evento of a message, and a fixed time-zone rule.

#include <string>
#include <vector>

#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "fiscal/webservices/security/dfe_ssl.h"

namespace eventostest {

using namespace fiscal;
using namespace fiscal::webservices;

inline constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kCnpjEmpresa = "11222333000181";

// A valid key of São Paulo (or the state given), May 2024.
std::string Chave(int modelo = 55, int serie = 1, int numero = 1, int uf = 35,
                  const std::string& cnpj = kCnpjEmpresa);

// The types the writer writes a detail for, each with the data its schemas accept.
const std::vector<TpcnTpEvento>& TiposComDetalhe();
// Fills an event of `tipo` for `chave` as a shop would: author, date 17/05/2024 10:30:00 and the
// type's detail fields.
void Preencher(InfEvento& evento, TpcnTpEvento tipo, const std::string& chave);

// The message with each of its evento elements signed on its own by `ssl`.
std::string AssinarEventos(const std::string& envEvento, DFeSSL& ssl);
// Each evento of a message, in order.
std::vector<std::string> Eventos(const std::string& xml);
// The detEvento of an evento as the authority validates it: its content wrapped in a detEvento
// with versao and the namespace.
std::string DetalheAvulso(const std::string& evento, const std::string& versao = "1.00");
// The file of a type's detail schema in the source tree's schemas (EPEC by model).
std::string SchemaDetalhe(TpcnTpEvento tipo, const std::string& modelo = "55");
std::string Schemas(const std::string& arquivo);

// The legal offset of each state, whatever zone this machine is in, while the object lives.
class FusoDoEstado {
 public:
  FusoDoEstado() : anterior_(TimeZoneConfGlobal()) { TimeZoneConfGlobal().setModoDeteccao(tzPCN); }
  ~FusoDoEstado() { TimeZoneConfGlobal().Assign(anterior_); }

 private:
  TimeZoneConf anterior_;
};

}  // namespace eventostest
