#pragma once
// The command line the file-driven modes share: `[--<switch>] [--repeat N] [--out DIR] PATH...`,
// and the files those paths name.

#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace bench {

struct OpcoesArquivos {
  bool chave = false;  // the mode's own switch was given
  int repeticoes = 1;
  std::string pastaSaida;
  std::vector<std::string> caminhos;
};

// False after writing what is wrong to `err`.
bool lerOpcoesArquivos(std::span<char*> args, const std::string& chave, OpcoesArquivos& opcoes, std::ostream& err);

// Each path as given when it is not a folder; a folder's regular files whose extension (lower case)
// is `extensao`, sorted by name.
std::vector<std::string> arquivosDe(const std::vector<std::string>& caminhos, const std::string& extensao);

}  // namespace bench
