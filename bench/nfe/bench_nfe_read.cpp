// bench_nfe_cli read DIR [--out DIR2] [--repeat N]
//
// Reads every .xml file of DIR that holds an NF-e or a processed note (nfeProc) into a new tree
// with the NF-e reader and prints the reading time per note and per item. With --out DIR2 each
// tree is written back through the NF-e writer to DIR2 under the same file name (its time printed
// apart). --repeat N reads each note N times and keeps the fastest reading, for steadier figures
// on a busy machine. Files that hold no note are counted and skipped. Exit status 1 when a note
// cannot be read or written.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/nfe_r.h"
#include "fiscal/nfe/nfe_w.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "modo_read.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

constexpr const char* kUso = "usage: bench_nfe_cli read DIR [--out DIR2] [--repeat N]\n";

struct OpcoesRead {
  fs::path entrada;
  std::optional<fs::path> saida;
  int repeticoes = 1;
};

bool lerOpcoes(std::span<char*> args, OpcoesRead& o) {
  if (args.empty()) return false;
  o.entrada = args[0];
  for (size_t i = 1; i < args.size(); i += 2) {
    const std::string_view nome = args[i];
    if (i + 1 >= args.size()) {
      std::cerr << "missing value for " << nome << '\n';
      return false;
    }
    const std::string valor = args[i + 1];
    if (nome == "--out") {
      o.saida = valor;
    } else if (nome == "--repeat") {
      try {
        o.repeticoes = std::stoi(valor);
      } catch (const std::exception&) {
        o.repeticoes = 0;
      }
      if (o.repeticoes < 1) {
        std::cerr << "--repeat must be a number of at least 1\n";
        return false;
      }
    } else {
      std::cerr << "unknown option " << nome << '\n';
      return false;
    }
  }
  return true;
}

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// An NF-e, bare or processed: its infNFe element under an NFe element.
bool ehNota(std::string_view texto) {
  return texto.find("infNFe") != std::string_view::npos && texto.find("NFe") != std::string_view::npos;
}

std::vector<fs::path> arquivosXml(const fs::path& pasta) {
  std::vector<fs::path> lista;
  for (const fs::directory_entry& e : fs::directory_iterator(pasta))
    if (e.is_regular_file() && e.path().extension() == ".xml") lista.push_back(e.path());
  std::sort(lista.begin(), lista.end());
  return lista;
}

}  // namespace

int ModoRead(std::span<char*> args) {
  OpcoesRead o;
  if (!lerOpcoes(args, o)) {
    std::cerr << kUso;
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(o.entrada, ec)) {
    std::cerr << "not a folder: " << o.entrada << '\n' << kUso;
    return 2;
  }
  if (o.saida) fs::create_directories(*o.saida);
  // Written back with the state's legal offset, as the notes were issued.
  fiscal::TimeZoneConfGlobal().setModoDeteccao(fiscal::tzPCN);

  int notas = 0, ignorados = 0, falhas = 0;
  long itens = 0;
  size_t bytes = 0;
  Relogio::duration leitura{}, maisLenta{}, escrita{};
  fs::path arquivoMaisLento;
  for (const fs::path& caminho : arquivosXml(o.entrada)) {
    std::string texto;
    try {
      texto = fiscal::nfe::CarregarArquivoTexto(caminho.string());
    } catch (const std::exception& e) {
      std::cerr << caminho.filename().string() << ": " << e.what() << '\n';
      ++falhas;
      continue;
    }
    if (!ehNota(texto)) {
      ++ignorados;
      continue;
    }
    fiscal::nfe::NFe nota;
    Relogio::duration melhor = Relogio::duration::max();
    try {
      for (int r = 0; r < o.repeticoes; ++r) {
        fiscal::nfe::NFe arvore;
        fiscal::nfe::NFeR leitor(arvore);
        leitor.Leitor.setArquivo(texto);
        const auto t0 = Relogio::now();
        leitor.LerXml();
        melhor = std::min(melhor, Relogio::now() - t0);
        if (r + 1 == o.repeticoes) nota = std::move(arvore);
      }
    } catch (const std::exception& e) {
      std::cerr << caminho.filename().string() << ": " << e.what() << '\n';
      ++falhas;
      continue;
    }
    ++notas;
    itens += nota.Det.Count();
    bytes += texto.size();
    leitura += melhor;
    if (melhor > maisLenta) {
      maisLenta = melhor;
      arquivoMaisLento = caminho.filename();
    }
    if (o.saida) {
      fiscal::nfe::NFeW w(nota);
      const auto t0 = Relogio::now();
      w.GerarXml();
      escrita += Relogio::now() - t0;
      std::ofstream arquivo(*o.saida / caminho.filename(), std::ios::binary | std::ios::trunc);
      arquivo << w.XML();
      if (!arquivo) {
        std::cerr << "cannot write " << (*o.saida / caminho.filename()) << '\n';
        ++falhas;
      }
    }
  }

  std::cout << std::fixed << std::setprecision(3);
  std::cout << "notes " << notas << " (" << itens << " items, " << bytes << " bytes), skipped " << ignorados
            << ", failed " << falhas << "\n";
  if (notas > 0) {
    std::cout << "read:  " << ms(leitura) / notas << " ms per note, "
              << (itens > 0 ? 1000.0 * ms(leitura) / static_cast<double>(itens) : 0.0) << " us per item (total "
              << ms(leitura) << " ms" << (o.repeticoes > 1 ? ", fastest of " + std::to_string(o.repeticoes) : "")
              << ")\n";
    std::cout << "slowest: " << ms(maisLenta) << " ms (" << arquivoMaisLento.string() << ")\n";
    if (o.saida)
      std::cout << "write back: " << ms(escrita) / notas << " ms per note (total " << ms(escrita) << " ms) to "
                << o.saida->string() << "\n";
  }
  return falhas == 0 ? 0 : 1;
}

}  // namespace bench
