// bench_nfe_cli MODE [options]: the NF-e writer on realistic notes, timed.
//
//   write --notes N --items M [--out DIR] [--schema FILE]
//       (FILE by default nfe_v4.00.xsd of the program's schemas, share/vondrel/schemas/nfe)
//       builds N notes of M items from the built-in note (nota_exemplo.h), writes each one's XML
//       (to DIR when given, one file per note named by its key with "-nfe.xml"), validates each
//       against the NF-e schema, parsed once beforehand, and prints the time per note for writing
//       and for validating separately. Exit status 1 when a note is invalid or raised alerts.
//
//   read DIR [--out DIR2] [--repeat N]
//       reads every note file of DIR with the NF-e reader (modo_read.h), timed per note and item.
//
//   hostile DIR
//       writes to DIR damaged and hostile note files for the read mode (modo_hostil.h).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fiscal/nfe/nfe_w.h"
#include "fiscal/nfe/validador_schema.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "modo_hostil.h"
#include "modo_read.h"
#include "nota_exemplo.h"
#include "platform/paths.h"

namespace {

using Relogio = std::chrono::steady_clock;

// nfe_v4.00.xsd of the program's data folder; without one, of the folder an installation keeps it
// in, so the error names the file looked for.
std::string schemaPadrao() {
  std::filesystem::path dados = platform::paths::programDataFolder();
  if (dados.empty()) dados = (platform::paths::executableFolder() / ".." / "share" / "vondrel").lexically_normal();
  return (dados / "schemas" / "nfe" / "nfe_v4.00.xsd").string();
}

struct OpcoesWrite {
  int notas = 1;
  int itens = 50;
  std::optional<std::filesystem::path> saida;
  std::string schema = schemaPadrao();
};

bool lerOpcoes(std::span<char*> args, OpcoesWrite& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view nome = args[i];
    if (i + 1 >= args.size()) {
      std::cerr << "missing value for " << nome << '\n';
      return false;
    }
    const std::string valor = args[++i];
    try {
      if (nome == "--notes") {
        o.notas = std::stoi(valor);
      } else if (nome == "--items") {
        o.itens = std::stoi(valor);
      } else if (nome == "--out") {
        o.saida = valor;
      } else if (nome == "--schema") {
        o.schema = valor;
      } else {
        std::cerr << "unknown option " << nome << '\n';
        return false;
      }
    } catch (const std::exception&) {
      std::cerr << "not a number for " << nome << ": " << valor << '\n';
      return false;
    }
  }
  if (o.notas < 1 || o.itens < 1) {
    std::cerr << "--notes and --items must be at least 1\n";
    return false;
  }
  return true;
}

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int modoWrite(std::span<char*> args) {
  OpcoesWrite o;
  if (!lerOpcoes(args, o)) {
    std::cerr << "usage: bench_nfe_cli write --notes N --items M [--out DIR] [--schema FILE]\n";
    return 2;
  }
  if (o.saida) std::filesystem::create_directories(*o.saida);
  // Zoned date-times with the state's legal offset, whatever this machine's zone.
  fiscal::TimeZoneConfGlobal().setModoDeteccao(fiscal::tzPCN);

  const auto inicioSchema = Relogio::now();
  const fiscal::nfe::ValidadorSchema schema(o.schema);
  const double msSchema = ms(Relogio::now() - inicioSchema);

  Relogio::duration escrita{}, validacao{};
  int validas = 0, comAlertas = 0;
  size_t bytes = 0;
  fiscal::nfe::NFe nota;
  std::string erros;
  for (int n = 1; n <= o.notas; ++n) {
    bench::MontarNotaExemplo(nota, n, o.itens);
    fiscal::nfe::NFeW w(nota);
    const auto t0 = Relogio::now();
    const bool limpa = w.GerarXml();
    const auto t1 = Relogio::now();
    const bool valida = schema.Validar(w.XML(), erros);
    const auto t2 = Relogio::now();
    escrita += t1 - t0;
    validacao += t2 - t1;
    bytes += w.XML().size();
    if (valida) ++validas;
    if (!limpa) ++comAlertas;
    if (!valida) std::cerr << "note " << n << " invalid: " << erros;
    if (!limpa) std::cerr << "note " << n << " alert: " << w.Alertas().front() << '\n';
    if (o.saida) {
      std::ofstream arquivo(*o.saida / w.ObterNomeArquivo(), std::ios::binary | std::ios::trunc);
      arquivo << w.XML();
      if (!arquivo) {
        std::cerr << "cannot write " << (*o.saida / w.ObterNomeArquivo()) << '\n';
        return 1;
      }
    }
  }

  std::cout << std::fixed << std::setprecision(3);
  std::cout << "notes " << o.notas << ", items per note " << o.itens << ", average size "
            << bytes / static_cast<size_t>(o.notas) << " bytes\n";
  std::cout << "write:    " << ms(escrita) / o.notas << " ms per note (total " << ms(escrita) << " ms)\n";
  std::cout << "validate: " << ms(validacao) / o.notas << " ms per note (total " << ms(validacao)
            << " ms; schema parsed once in " << msSchema << " ms)\n";
  std::cout << "valid " << validas << "/" << o.notas << ", with alerts " << comAlertas << "\n";
  return validas == o.notas && comAlertas == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::span<char*> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  const std::string_view modo = args.empty() ? "" : args[0];
  if (modo == "write") return modoWrite(args.subspan(1));
  if (modo == "read") return bench::ModoRead(args.subspan(1));
  if (modo == "hostile") return bench::ModoHostil(args.subspan(1));
  std::cerr << "usage: bench_nfe_cli write --notes N --items M [--out DIR] [--schema FILE]\n"
               "       bench_nfe_cli read DIR [--out DIR2] [--repeat N]\n"
               "       bench_nfe_cli hostile DIR\n";
  return 2;
}
