#pragma once
// Every published setting of the NF-e settings root by its path ("Geral.SSLLib",
// "Arquivos.DownloadDFe.PathDownload"): how it reads as text and how a text is written through
// its setter. Enumerations are ordinals, booleans 0/1, DadosPFX Base64, OrdenacaoPath a comma
// list of ordinals.

#include <functional>
#include <string>
#include <vector>

#include "fiscal/component/settings/configuracoes_nfe.h"

namespace bench {

struct Ajuste {
  const char* nome;
  std::function<std::string(fiscal::ConfiguracoesNFe&)> ler;
  // Null for the read-only codes.
  std::function<void(fiscal::ConfiguracoesNFe&, const std::string&)> escrever;
};

const std::vector<Ajuste>& ajustes();
// "Group.Setting=VALUE" through the setting's setter; std::invalid_argument when the name is
// unknown or read-only or the value does not fit.
void aplicar(fiscal::ConfiguracoesNFe& configuracoes, const std::string& atribuicao);

}  // namespace bench
