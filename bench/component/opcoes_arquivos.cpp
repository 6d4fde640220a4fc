/*
 * Turns the command line shared by the file-driven modes into an options record, then expands its
 * paths into the files to load. Parsing stops at the first bad argument, and what was stored
 * before it stays in the record. It touches no file: folders are looked at only when the caller
 * passes the collected paths on for expansion.
 */
#include "opcoes_arquivos.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/text.h"

namespace bench {

namespace fs = std::filesystem;

bool lerOpcoesArquivos(std::span<char*> args, const std::string& chave, OpcoesArquivos& opcoes, std::ostream& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    if (a == chave) {
      opcoes.chave = true;
    } else if (a == "--repeat" || a == "--out") {
      if (i + 1 >= args.size()) {
        err << a << " wants a value\n";
        return false;
      }
      const std::string v = args[++i];
      if (a == "--out") {
        opcoes.pastaSaida = v;
      } else {
        // atoi yields 0 for text without a leading number, so "abc" is refused like 0.
        opcoes.repeticoes = std::atoi(v.c_str());
        if (opcoes.repeticoes < 1) {
          err << "--repeat wants a number of at least 1\n";
          return false;
        }
      }
    } else if (a.rfind("--", 0) == 0) {
      err << "unknown option " << a << '\n';
      return false;
    } else {
      opcoes.caminhos.push_back(a);
    }
  }
  return true;
}

std::vector<std::string> arquivosDe(const std::vector<std::string>& caminhos, const std::string& extensao) {
  std::vector<std::string> out;
  for (const auto& c : caminhos) {
    std::error_code ec;
    // A missing path also counts as no folder, so it stays listed for the caller.
    if (!fs::is_directory(c, ec)) {
      out.push_back(c);
      continue;
    }
    std::vector<std::string> daPasta;
    for (const auto& e : fs::directory_iterator(c, ec))
      if (e.is_regular_file(ec) && platform::lower(e.path().extension().string()) == extensao)
        daPasta.push_back(e.path().string());
    std::sort(daPasta.begin(), daPasta.end());
    out.insert(out.end(), daPasta.begin(), daPasta.end());
  }
  return out;
}

}  // namespace bench
