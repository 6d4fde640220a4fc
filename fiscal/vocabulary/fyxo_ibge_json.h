#pragma once
// Reading the statistics office's JSON replies into records. Members the service did not send
// give empty texts and zeros, as do texts and numbers sent as anything other than a string or a
// number. A text that is not JSON, nests deeper than any reply of the service, or holds a number
// that cannot be the code, area or population of a place (beyond the range of the field that
// keeps it) raises EFyxoIBGEException.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fiscal/vocabulary/fyxo_ibge_cidade.h"
#include "fiscal/vocabulary/fyxo_ibge_uf.h"

namespace fiscal::ibge_json {

// [{"id": 35, "sigla": "SP", "nome": "São Paulo", "regiao": {"sigla": "SE", "nome": "Sudeste"}}]
std::vector<FyxoIBGEUF> LerUFs(std::string_view json);

// [{"id": 3550308, "nome": "São Paulo",
//   "microrregiao": {"mesorregiao": {"UF": {"id": 35, "sigla": "SP"}}}}]
// A municipality without that path takes its state from the first two digits of its code.
std::vector<FyxoIBGECidade> LerCidades(std::string_view json);

struct Estatistica {
  int indicador = 0;
  int64_t localidade = 0;
  double valor = 0;  // the last period's value; 0 when there is none
};
// [{"id": 29167, "res": [{"localidade": "355030", "res": {"2010": "1521.11"}}]}]
std::vector<Estatistica> LerEstatisticas(std::string_view json);

}  // namespace fiscal::ibge_json
