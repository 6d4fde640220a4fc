// ini [--from-ini] [--repeat N] --out DIR PATH...
// Each XML file (a PATH, or the *.xml files of a PATH that is a folder, sorted) is loaded into a
// new notes collection with LoadFromFile(file, true); its GerarIni is written to DIR/<name>.ini.
// That text is read into another new collection with LoadFromIni, whose note is saved with
// GravarXML as DIR/<name>.xml and whose GerarIni is written to DIR/<name>.2.ini (<name>: the
// input's name without ".xml"). With --from-ini the PATHs name INI texts (files, or the *.ini
// files of a folder): each is read with LoadFromIni into a new collection and its note saved as
// DIR/<name>.xml. Zoned date-times take the legal offset of the note's state. One line per input
// on standard output: FILE<TAB>OK<TAB>outputs..., or FILE<TAB>ERRO<TAB>message. Standard error:
// the notes, and per note the fastest of N times to write the text and to read it (the reading
// includes the XML generation).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

std::unique_ptr<fiscal::FyxoNFe> novoComponente() {
  auto nfe = std::make_unique<fiscal::FyxoNFe>();
  nfe->Configuracoes().WebServices().TimeZoneConf().setModoDeteccao(fiscal::tzPCN);
  return nfe;
}

void gravar(const fs::path& arquivo, const std::string& texto) {
  std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
  out.write(texto.data(), static_cast<std::streamsize>(texto.size()));
  if (!out.flush()) throw std::runtime_error("Não foi possível gravar " + arquivo.string());
}

// Reads the INI text (or file) into a new component, `vezes` times, keeping the last component;
// `segundos` is the fastest reading, the components made and freed outside the timing.
std::unique_ptr<fiscal::FyxoNFe> lerIni(const std::string& ini, int vezes, double& segundos) {
  std::unique_ptr<fiscal::FyxoNFe> nfe;
  segundos = -1;
  for (int r = 0; r < vezes; ++r) {
    nfe.reset();
    nfe = novoComponente();
    const auto inicio = Relogio::now();
    nfe->NotasFiscais().LoadFromIni(ini);
    const double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
    if (segundos < 0 || s < segundos) segundos = s;
  }
  return nfe;
}

// The fastest of `vezes` runs of `f`, in seconds.
double cronometrar(int vezes, const std::function<void()>& f) {
  double melhor = -1;
  for (int r = 0; r < vezes; ++r) {
    const auto inicio = Relogio::now();
    f();
    const double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
    if (melhor < 0 || s < melhor) melhor = s;
  }
  return melhor;
}

std::string nomeBase(const std::string& arquivo) { return fs::path(arquivo).stem().string(); }

}  // namespace

int iniMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  OpcoesArquivos opcoes;
  if (!lerOpcoesArquivos(args, "--from-ini", opcoes, err)) return 2;
  const bool deIni = opcoes.chave;
  const int repeticoes = opcoes.repeticoes;
  const std::string& pastaSaida = opcoes.pastaSaida;
  const std::vector<std::string>& caminhos = opcoes.caminhos;
  if (caminhos.empty() || pastaSaida.empty()) {
    err << "usage: bench_component ini [--from-ini] [--repeat N] --out DIR PATH...\n";
    return 2;
  }
  std::error_code ec;
  fs::create_directories(pastaSaida, ec);
  const fs::path pasta(pastaSaida);

  int falhas = 0;
  long notas = 0;
  double escrita = 0;
  double leitura = 0;
  for (const std::string& arquivo : arquivosDe(caminhos, deIni ? ".ini" : ".xml")) {
    const std::string nome = nomeBase(arquivo);
    try {
      if (deIni) {
        double s = 0;
        auto lido = lerIni(arquivo, repeticoes, s);
        lido->NotasFiscais().Items(0).GravarXML(nome + ".xml", pasta.string());
        out << arquivo << "\tOK\t" << (pasta / (nome + ".xml")).string() << '\n';
        leitura += s;
        ++notas;
        continue;
      }
      auto origem = novoComponente();
      origem->NotasFiscais().LoadFromFile(arquivo, true);
      std::string ini;
      escrita += cronometrar(repeticoes, [&] { ini = origem->NotasFiscais().GerarIni(); });
      gravar(pasta / (nome + ".ini"), ini);

      double s = 0;
      auto lido = lerIni(ini, repeticoes, s);
      leitura += s;
      auto& notasLidas = lido->NotasFiscais();
      notasLidas.Items(0).GravarXML(nome + ".xml", pasta.string());
      gravar(pasta / (nome + ".2.ini"), notasLidas.GerarIni());
      out << arquivo << "\tOK\t" << (pasta / (nome + ".ini")).string() << '\t' << (pasta / (nome + ".xml")).string()
          << '\t' << (pasta / (nome + ".2.ini")).string() << '\n';
      ++notas;
    } catch (const std::exception& e) {
      out << arquivo << "\tERRO\t" << platform::replaceAll(platform::replaceAll(e.what(), "\r\n", " "), "\n", " ")
          << '\n';
      ++falhas;
    }
  }

  err << "notes: " << notas << '\n';
  if (notas > 0) {
    if (!deIni) err << "write per note: " << escrita * 1000.0 / static_cast<double>(notas) << " ms\n";
    err << "read per note (with its XML): " << leitura * 1000.0 / static_cast<double>(notas) << " ms\n";
  }
  err << "(fastest of " << repeticoes << ")\n";
  return falhas ? 1 : 0;
}

}  // namespace bench
