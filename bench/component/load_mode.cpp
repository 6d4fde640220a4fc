// load [--gerar] [--repeat N] [--out DIR] PATH...
// Each file (a PATH, or the *.xml files of a PATH that is a folder, sorted) goes into the empty
// notes collection of a new NF-e component through LoadFromFile(file, --gerar). For each note
// added it prints FILE<TAB>I<TAB>NumID<TAB>Confirmada(0|1)<TAB>cStat<TAB>nNF<TAB>NomeArq (I from 1),
// or FILE<TAB>ERRO<TAB>message when the file cannot be loaded; with --out DIR each note is then
// saved with GravarXML("", DIR). Standard error: the notes loaded, and the time per note and per
// megabyte of the fastest of N loadings of each file.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "modes.h"
#include "opcoes_arquivos.h"
#include "platform/text.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

}  // namespace

int loadMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  OpcoesArquivos opcoes;
  if (!lerOpcoesArquivos(args, "--gerar", opcoes, err)) return 2;
  const bool gerar = opcoes.chave;
  const int repeticoes = opcoes.repeticoes;
  const std::string& pastaSaida = opcoes.pastaSaida;
  const std::vector<std::string>& caminhos = opcoes.caminhos;
  if (caminhos.empty()) {
    err << "usage: bench_component load [--gerar] [--repeat N] [--out DIR] PATH...\n";
    return 2;
  }

  int falhas = 0;
  long notas = 0;
  double segundos = 0;
  double bytes = 0;
  for (const std::string& arquivo : arquivosDe(caminhos, ".xml")) {
    double melhor = -1;
    std::unique_ptr<fiscal::FyxoNFe> nfe;
    try {
      for (int r = 0; r < repeticoes; ++r) {
        nfe = std::make_unique<fiscal::FyxoNFe>();
        const auto inicio = Relogio::now();
        nfe->NotasFiscais().LoadFromFile(arquivo, gerar);
        const double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
        if (melhor < 0 || s < melhor) melhor = s;
      }
    } catch (const std::exception& e) {
      out << arquivo << "\tERRO\t" << platform::replaceAll(e.what(), "\r\n", " ") << '\n';
      ++falhas;
      continue;
    }
    auto& lidas = nfe->NotasFiscais();
    for (int i = 0; i < lidas.Count(); ++i) {
      fiscal::NotaFiscal& n = lidas.Items(i);
      out << arquivo << '\t' << i + 1 << '\t' << n.NumID() << '\t' << (n.Confirmada() ? 1 : 0) << '\t' << n.cStat()
          << '\t' << n.NFe().Ide.nNF << '\t' << n.NomeArq() << '\n';
    }
    if (!pastaSaida.empty()) {
      try {
        for (int i = 0; i < lidas.Count(); ++i) lidas.Items(i).GravarXML("", pastaSaida);
      } catch (const std::exception& e) {
        out << arquivo << "\tERRO\t" << platform::replaceAll(e.what(), "\r\n", " ") << '\n';
        ++falhas;
      }
    }
    notas += lidas.Count();
    segundos += melhor;
    std::error_code ec;
    bytes += static_cast<double>(fs::file_size(arquivo, ec));
  }

  err << "notes loaded: " << notas << '\n';
  if (notas > 0) err << "per note: " << segundos * 1000.0 / static_cast<double>(notas) << " ms\n";
  if (bytes > 0) err << "per MB: " << segundos * 1000.0 / (bytes / (1024.0 * 1024.0)) << " ms\n";
  err << "total: " << segundos * 1000.0 << " ms (fastest of " << repeticoes << ")\n";
  return falhas ? 1 : 0;
}

}  // namespace bench
