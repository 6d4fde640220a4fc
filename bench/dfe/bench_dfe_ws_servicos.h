#pragma once
// bench_dfe ws void|registry|csc|dist: the voiding, registry, CSC and distribution services of a
// component that bench_dfe_ws.cpp has configured (bench_dfe_ws_servicos.cpp).

#include <map>
#include <string>

namespace fiscal {
class FyxoNFe;
}

bool EhServicoWsDocumentos(const std::string& nome);
// Runs the service and prints its fields; exit status 0 when Executar returned true, 1 when false,
// 2 when it raised.
int ModoWsDocumentos(const std::string& nome, fiscal::FyxoNFe& nfe, const std::map<std::string, std::string>& op);
