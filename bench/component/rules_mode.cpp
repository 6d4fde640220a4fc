// rules [--now YYYY-MM-DDThh:mm:ss] [--uf UF] [--ambiente 1|2] [--forma N] [--repeat N] FILE...
// Each file's notes are loaded (LoadFromFile, no regeneration) into a new NF-e component with
// those settings and checked against the business rules: --now fixes the component's clock in
// local time (the time-zone setting stays in its system mode), --uf is the web-service state,
// --ambiente the environment, --forma the FormaEmissao code. With no FILE, standard input gives
// lines FILE<TAB>NOW<TAB>UF<TAB>AMBIENTE<TAB>FORMA, one note each (an empty field keeps the
// option's value). For each note: "== FILE", then each line of AvisoRegrasdeNegocios as "aviso: "
// and the line, then each line of ErroRegrasdeNegocios without its CR LF, or "OK"; a file that cannot be loaded gives "ERRO: " and the reason. Standard error: the
// notes checked and the time per note and per item (the fastest of N checks).

#include <chrono>
#include <cstdlib>
#include <istream>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "modes.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace bench {

namespace {

using Relogio = std::chrono::steady_clock;

struct Ajustes {
  std::string agora;  // YYYY-MM-DDThh:mm:ss; empty: the machine's clock
  std::string uf = "SP";
  std::string ambiente = "2";
  std::string forma = "1";
};

struct Tarefa {
  std::string arquivo;
  Ajustes ajustes;
};

struct Totais {
  long notas = 0;
  long itens = 0;
  double segundos = 0;
  int falhas = 0;
};

// The settings of one check; an empty text when they are good, else what is wrong.
std::string configurar(fiscal::FyxoNFe& nfe, const Ajustes& a, std::optional<platform::FixedClock>& relogio) {
  auto& c = nfe.Configuracoes();
  if (!a.agora.empty()) {
    std::string t = a.agora;
    if (t.size() > 10 && t[10] == 'T') t[10] = ' ';
    const auto quando = platform::parseIsoDateTime(t);
    if (!quando) return "data-hora inválida: " + a.agora;
    relogio.emplace(*quando);
    c.setClock(*relogio);
  }
  c.WebServices().TimeZoneConf().setModoDeteccao(fiscal::tzSistema);
  c.WebServices().setUF(a.uf);
  bool ok = false;
  const auto amb = fiscal::StrToTpAmb(ok, a.ambiente);
  if (!ok) return "ambiente inválido: " + a.ambiente;
  c.WebServices().setAmbiente(amb);
  const auto forma = fiscal::StrToTpEmis(ok, a.forma);
  if (!ok) return "forma de emissão inválida: " + a.forma;
  c.Geral().setFormaEmissao(forma);
  return {};
}

void verificar(const Tarefa& t, int repeticoes, std::ostream& out, Totais& tot) {
  std::optional<platform::FixedClock> relogio;
  fiscal::FyxoNFe nfe;
  try {
    const std::string erro = configurar(nfe, t.ajustes, relogio);
    if (!erro.empty()) throw std::runtime_error(erro);
    nfe.NotasFiscais().LoadFromFile(t.arquivo, false);
  } catch (const std::exception& e) {
    out << "== " << t.arquivo << "\nERRO: " << platform::replaceAll(e.what(), "\r\n", " ") << '\n';
    ++tot.falhas;
    return;
  }
  auto& notas = nfe.NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i) {
    fiscal::NotaFiscal& n = notas.Items(i);
    double melhor = -1;
    for (int r = 0; r < repeticoes; ++r) {
      const auto inicio = Relogio::now();
      n.ValidarRegrasdeNegocios();
      const double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
      if (melhor < 0 || s < melhor) melhor = s;
    }
    out << "== " << t.arquivo << '\n';
    // The warnings first, each as "aviso: " and its line; they refuse nothing.
    const auto linhas = [&out](const std::string& texto, std::string_view prefixo) {
      for (size_t p = 0; p < texto.size();) {
        size_t fim = texto.find("\r\n", p);
        if (fim == std::string::npos) fim = texto.size();
        out << prefixo << std::string_view(texto).substr(p, fim - p) << '\n';
        p = fim + 2;
      }
    };
    linhas(n.AvisoRegrasdeNegocios(), "aviso: ");
    const std::string& texto = n.ErroRegrasdeNegocios();
    if (texto.empty()) out << "OK\n";
    linhas(texto, "");
    ++tot.notas;
    tot.itens += n.NFe().Det.Count();
    tot.segundos += melhor;
  }
}

// FILE<TAB>NOW<TAB>UF<TAB>AMBIENTE<TAB>FORMA; missing or empty fields keep the defaults.
Tarefa tarefaDaLinha(const std::string& linha, const Ajustes& padrao) {
  std::vector<std::string> campos;
  size_t p = 0;
  for (;;) {
    const size_t tab = linha.find('\t', p);
    campos.push_back(linha.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
    if (tab == std::string::npos) break;
    p = tab + 1;
  }
  Tarefa t{campos[0], padrao};
  std::string* destinos[] = {&t.ajustes.agora, &t.ajustes.uf, &t.ajustes.ambiente, &t.ajustes.forma};
  for (size_t i = 1; i < campos.size() && i <= 4; ++i)
    if (!campos[i].empty()) *destinos[i - 1] = campos[i];
  return t;
}

}  // namespace

int rulesMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  Ajustes padrao;
  int repeticoes = 1;
  std::vector<std::string> arquivos;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    std::string* destino = a == "--now"        ? &padrao.agora
                           : a == "--uf"       ? &padrao.uf
                           : a == "--ambiente" ? &padrao.ambiente
                           : a == "--forma"    ? &padrao.forma
                                               : nullptr;
    if (destino || a == "--repeat") {
      if (i + 1 >= args.size()) {
        err << a << " wants a value\n";
        return 2;
      }
      const std::string v = args[++i];
      if (destino) {
        *destino = v;
        continue;
      }
      repeticoes = std::atoi(v.c_str());
      if (repeticoes < 1) {
        err << "--repeat wants a number of at least 1\n";
        return 2;
      }
    } else if (a.rfind("--", 0) == 0) {
      err << "unknown option " << a << '\n';
      err << "usage: bench_component rules [--now YYYY-MM-DDThh:mm:ss] [--uf UF] [--ambiente 1|2] [--forma N] "
             "[--repeat N] FILE...\n";
      return 2;
    } else {
      arquivos.push_back(a);
    }
  }

  Totais tot;
  if (!arquivos.empty()) {
    for (const std::string& a : arquivos) verificar(Tarefa{a, padrao}, repeticoes, out, tot);
  } else {
    std::string linha;
    while (std::getline(std::cin, linha)) {
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      if (linha.empty()) continue;
      verificar(tarefaDaLinha(linha, padrao), repeticoes, out, tot);
    }
  }

  err << "notes checked: " << tot.notas << '\n';
  if (tot.notas > 0) err << "per note: " << tot.segundos * 1000.0 / static_cast<double>(tot.notas) << " ms\n";
  if (tot.itens > 0) err << "per item: " << tot.segundos * 1e6 / static_cast<double>(tot.itens) << " us\n";
  err << "(fastest of " << repeticoes << ")\n";
  return tot.falhas ? 1 : 0;
}

}  // namespace bench
