#pragma once
// bench_dfe ws send|receipt|query: sending notes, the receipt query and the
// protocol query of a component that bench_dfe_ws.cpp has configured
// (bench_dfe_ws_envio.cpp).

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fiscal {
class FyxoNFe;
}

bool EhServicoWsEnvio(const std::string &nome);
// Runs the service and prints its fields; exit status 0 when it succeeded, 1
// when the authority's answer was not the expected one, 2 when it raised.
int ModoWsEnvio(const std::string &nome, fiscal::FyxoNFe &nfe,
                const std::map<std::string, std::string> &op,
                const std::set<std::string> &opcoes,
                const std::vector<std::string> &arquivos);
