// settings write FILE [--section S] [--chave KEY] [--set Group.Setting=VALUE]...
//   A new NF-e settings root (owned, so folder defaults apply), the --set values applied through
//   the setters in the order given, written to FILE with GravarIni.
// settings show [--ini FILE] [--chave KEY] [--set Group.Setting=VALUE]...
//   Every published setting, one "Group.Setting=value" per line, after reading FILE with LerIni.

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bench_owner.h"
#include "modes.h"
#include "settings_table.h"

namespace bench {

namespace {

struct Opcoes {
  std::string acao;
  std::string arquivo;
  std::optional<std::string> secao;
  std::string chave;
  std::vector<std::string> atribuicoes;
};

Opcoes lerOpcoes(std::span<char*> args) {
  if (args.empty()) throw std::invalid_argument("settings wants write FILE or show");
  Opcoes o;
  o.acao = args[0];
  size_t i = 1;
  if (o.acao == "write") {
    if (args.size() < 2) throw std::invalid_argument("settings write wants FILE");
    o.arquivo = args[1];
    i = 2;
  } else if (o.acao != "show") {
    throw std::invalid_argument("unknown settings action: " + o.acao);
  }
  for (; i < args.size(); ++i) {
    const std::string opcao = args[i];
    if (i + 1 >= args.size()) throw std::invalid_argument(opcao + " wants a value");
    const std::string valor = args[++i];
    if (opcao == "--section" && o.acao == "write")
      o.secao = valor;
    else if (opcao == "--ini" && o.acao == "show")
      o.arquivo = valor;
    else if (opcao == "--chave")
      o.chave = valor;
    else if (opcao == "--set")
      o.atribuicoes.push_back(valor);
    else
      throw std::invalid_argument("unknown option: " + opcao);
  }
  return o;
}

}  // namespace

int settingsMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  try {
    const Opcoes o = lerOpcoes(args);
    const auto inicio = std::chrono::steady_clock::now();
    DonoBench dono;
    auto cfg = o.secao ? std::make_unique<fiscal::ConfiguracoesNFe>(&dono, *o.secao)
                       : std::make_unique<fiscal::ConfiguracoesNFe>(&dono);
    dono.configuracoes = cfg.get();
    cfg->setChaveCryptINI(o.chave);
    if (o.acao == "show" && !o.arquivo.empty()) {
      platform::IniFile ini(o.arquivo, false);
      cfg->LerIni(ini);
    }
    for (const auto& a : o.atribuicoes) aplicar(*cfg, a);
    if (o.acao == "write") {
      platform::IniFile ini(o.arquivo, false);
      cfg->GravarIni(ini);
      ini.updateFile();
      out << o.arquivo << '\n';
    } else {
      for (const auto& a : ajustes()) out << a.nome << '=' << a.ler(*cfg) << '\n';
    }
    const auto fim = std::chrono::steady_clock::now();
    err << "settings " << o.acao << ": "
        << std::chrono::duration<double, std::milli>(fim - inicio).count() << " ms\n";
    return 0;
  } catch (const std::invalid_argument& e) {
    err << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace bench
