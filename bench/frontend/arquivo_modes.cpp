// arquivo importar [PASTA]... | --login
//   The station's document files into the archive in the database, through the login's checks (no
//   folder: the station's own folders, every file); one line per file, then the counts. --login:
//   the login's run itself (the station's folders, the files newer than the marker unless the
//   database's identity changed, the marker updated).
// arquivo faltando
//   The authorised rows whose authorised document the archive lacks.
// arquivo reparar
//   Each of those rows repaired as the login's question repairs them: a file of this station, then
//   the protocol query of the settings' authority (--ini, --ca).
// arquivo ler --chave KEY [--tipo autorizada|assinada] [--vezes N] [--out FILE]
//   The key's document read through the archive's reader N times; FILE: the document's bytes.
// ao-entrar
//   The main window's after-login step, as the program runs it for the --user's level.
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/dm_db.h"
#include "frontend/dados/arquivo_xml.h"
#include "app/niveis_acesso.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "programa.h"

using namespace benchfe;
namespace ae = frontend::arquivo_estacao;

namespace {

using Relogio = std::chrono::steady_clock;

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new outcome. The "?" is reached only by a value outside the listed ones.
std::string nomeDesfecho(ae::Desfecho d) {
  switch (d) {
    case ae::Desfecho::Importado: return "importado";
    case ae::Desfecho::Existente: return "existente";
    case ae::Desfecho::SemRegistro: return "sem-registro";
    case ae::Desfecho::Recusado: return "recusado";
    case ae::Desfecho::AConferir: return "a-conferir";
  }
  return "?";
}

// Checks the arguments, then takes one of two paths that report through the same `aCada` callback
// and return the same counts: the login's routine, or a direct import of folders. Refused files
// are counted, not treated as failure, so the status is still 0.
int importar(const OpcoesComuns& comuns, const std::vector<std::string>& args) {
  std::vector<std::filesystem::path> pastas;
  bool login = false;
  for (const std::string& a : args) {
    if (a == "--login") {
      login = true;
      continue;
    }
    if (a.rfind("--", 0) == 0) throw Uso("unknown option: " + a);
    pastas.emplace_back(a);
  }
  // The login's routine is given no folder list, so folders named next to --login would be
  // silently ignored; the combination is refused instead.
  if (login && !pastas.empty()) throw Uso("--login takes the station's own folders, not " + pastas.front().string());
  // Created only after the arguments have passed, so a usage error is raised before the program is
  // set up.
  Programa p(comuns);
  // Called with each file's result. The fields vary with the outcome: the document type appears
  // only for an imported file, and a refused one shows its reason without a key.
  const auto aCada = [](const ae::ResultadoArquivo& r) {
    const std::string arquivo = " ARQUIVO=" + linha(r.arquivo.string());
    switch (r.desfecho) {
      case ae::Desfecho::Importado:
        imprimir("importado" + arquivo + " CHAVE=" + r.chave + " TIPO=" + frontend::arquivo::nomeDoTipo(r.tipo));
        break;
      case ae::Desfecho::Existente:
      case ae::Desfecho::SemRegistro:
        imprimir(nomeDesfecho(r.desfecho) + arquivo + " CHAVE=" + r.chave);
        break;
      case ae::Desfecho::Recusado:
        imprimir("recusado" + arquivo + " MOTIVO=" + linha(r.motivo));
        break;
      case ae::Desfecho::AConferir:
        imprimir("a-conferir" + arquivo + " CHAVE=" + r.chave + " MOTIVO=" + linha(r.motivo));
        break;
    }
  };
  // The clock starts after the program is set up, so the rate covers the import and not the
  // start-up.
  const auto inicio = Relogio::now();
  ae::Contagem n;
  if (login) {
    // The login's own run, with its progress, its marker and its closing message.
    n = ae::guardarDocumentosDaEstacao(*p.fctx, p.ui, aCada);
  } else {
    // The station's folders are only a fallback; when folders are named on the command line, those
    // alone are read.
    if (pastas.empty()) pastas = ae::pastasDaEstacao(p.componentes->arquivoIni());
    ae::OpcoesImportacao opcoes;
    opcoes.aCada = aCada;
    n = ae::importarPastas(*p.dmDb, ae::conferenciaDaEstacao(*p.fctx), pastas, opcoes);
  }
  const double ms = std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
  // The files still to be checked are mentioned only when there are some, so the usual line keeps
  // four counts.
  imprimir("importacao: " + std::to_string(n.importados) + " importados, " + std::to_string(n.existentes) +
           " existentes, " + std::to_string(n.semRegistro) + " sem registro, " + std::to_string(n.recusados) +
           " recusados" + (n.aConferir ? ", " + std::to_string(n.aConferir) + " a conferir" : std::string()));
  // The total adds all five outcomes, including the files to be checked that the line above may
  // leave out.
  const int arquivos = n.importados + n.existentes + n.semRegistro + n.recusados + n.aConferir;
  // 50 files in 2000 ms give 50 * 1000 / 2000 = 25.0 files/s; a zero duration gives 0.0 instead of
  // a division by zero. Timing goes to stderr, apart from the report.
  std::fprintf(stderr, "importacao %.1f ms, %d arquivos, %.1f arquivos/s\n", ms, arquivos,
               ms > 0 ? arquivos * 1000.0 / ms : 0.0);
  return 0;
}

void imprimirFaltando(const ae::NotaSemXml& n) {
  imprimir("faltando NFE_DADOS_ID=" + std::to_string(n.id) + " MODELO=" + std::to_string(n.modelo) +
           " NUMERO=" + std::to_string(n.numero) + " EMITIDA=" + n.emitida + " CHAVENFE=" + n.chave);
}

// Only reads and reports: the closing count equals the number of lines before it, and missing
// documents do not change the status of 0.
int faltando(const OpcoesComuns& comuns, const std::vector<std::string>& args) {
  if (!args.empty()) throw Uso("faltando takes no arguments: " + args.front());
  Programa p(comuns);
  const auto notas = ae::notasSemXmlAutorizado(*p.dmDb);
  for (const auto& n : notas) imprimirFaltando(n);
  imprimir("faltando: " + std::to_string(notas.size()));
  return 0;
}

// Tries each note listed at the start once, and goes on to the next when one cannot be repaired.
// The outcome is told by the lines and the two totals, since the status is 0 either way.
int reparar(const OpcoesComuns& comuns, const std::vector<std::string>& args) {
  if (!args.empty()) throw Uso("reparar takes no arguments: " + args.front());
  Programa p(comuns);
  const auto notas = ae::notasSemXmlAutorizado(*p.dmDb);
  const ae::Conferencia c = ae::conferenciaDaEstacao(*p.fctx);
  // The file index and the checks above are prepared once and shared by all notes, so the folders
  // need not be indexed again for each one.
  const ae::IndiceArquivos indice = ae::indiceDeNotas(ae::pastasDaEstacao(p.componentes->arquivoIni()));
  int reparados = 0, nao = 0;
  for (const auto& n : notas) {
    const ae::Reparo r = ae::repararNota(*p.fctx, c, indice, n);
    // Starts with a space because it is appended to the outcome word in both branches.
    const std::string nota = " NFE_DADOS_ID=" + std::to_string(n.id) + " CHAVENFE=" + n.chave;
    if (r.reparado) {
      ++reparados;
      imprimir("reparado" + nota + " ORIGEM=" + r.origem);
    } else {
      ++nao;
      imprimir("nao-reparado" + nota + " MOTIVO=" + linha(r.motivo));
    }
  }
  imprimir("reparo: " + std::to_string(reparados) + " reparados, " + std::to_string(nao) + " não reparados");
  return 0;
}

// Reads the same document `vezes` times and reports the median and 95th percentile. Each pass
// replaces `documento`, so the size shown and the bytes written are those of the last read.
int ler(const OpcoesComuns& comuns, const std::vector<std::string>& args) {
  std::string chave, tipo = "autorizada", saida;
  int vezes = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The name is tested before its value, so a mistyped option in last place is reported as
    // unknown and not as lacking a value. It also lets the final `else` below stand for --out.
    if (a != "--chave" && a != "--tipo" && a != "--vezes" && a != "--out") throw Uso("unknown argument: " + a);
    if (i + 1 >= args.size()) throw Uso("option without its value: " + a);
    const std::string& v = args[++i];
    if (a == "--chave") chave = v;
    else if (a == "--tipo") tipo = v;
    else if (a == "--vezes") vezes = inteiroOpcao(a, v);
    else saida = v;
  }
  if (chave.empty()) throw Uso("wants --chave KEY");
  if (tipo != "autorizada" && tipo != "assinada") throw Uso("--tipo autorizada|assinada: " + tipo);
  // At least one read keeps `tempos` from being empty; the median and percentile index it with
  // size() - 1, which would wrap around at zero.
  if (vezes < 1) throw Uso("--vezes wants a whole number from 1: " + std::to_string(vezes));
  Programa p(comuns);
  // Builds the exception without throwing it, so both kinds of read fail with the same message.
  const auto semDocumento = [&chave] {
    return std::runtime_error("nenhum documento guardado para a chave " + chave);
  };
  std::vector<double> tempos;
  std::string documento;
  for (int i = 0; i < vezes; ++i) {
    const auto inicio = Relogio::now();
    if (tipo == "autorizada") {
      std::optional<std::string> d = frontend::arquivo::lerAutorizada(*p.dmDb, chave);
      if (!d) throw semDocumento();
      documento = std::move(*d);
    } else {
      // The newest signed version.
      const auto rows = frontend::arquivo::registros(*p.dmDb, chave, frontend::arquivo::Tipo::Assinada);
      if (rows.empty()) throw semDocumento();
      // Taking the last row as the newest relies on `registros` returning the versions oldest
      // first. For signed documents the measured time includes this listing as well as the read.
      documento = frontend::arquivo::ler(*p.dmDb, rows.back().id);
    }
    tempos.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count());
  }
  // Both figures below pick values by position, so the times must be in ascending order first.
  std::sort(tempos.begin(), tempos.end());
  const auto quantil = [&tempos](double q) {
    // Picks the nearest position instead of interpolating. For 20 reads and q = 0.95, 0.95 * 19 +
    // 0.5 = 18.55 is cut to index 18, the second slowest; for 10 reads it is index 9, the slowest.
    const size_t i = std::min(tempos.size() - 1, static_cast<size_t>(q * static_cast<double>(tempos.size() - 1) + 0.5));
    return tempos[i];
  };
  // An even number of reads has no middle one, so the two central times are averaged.
  const double mediana = tempos.size() % 2 ? tempos[tempos.size() / 2]
                                           : (tempos[tempos.size() / 2 - 1] + tempos[tempos.size() / 2]) / 2;
  if (!saida.empty()) {
    // Binary mode keeps the document's bytes unchanged where text mode would translate line ends,
    // and an existing file is replaced.
    std::ofstream out(saida, std::ios::binary | std::ios::trunc);
    out << documento;
    // Closing before the test flushes what is still buffered, so a write that fails only at that
    // point, as on a full disk, is also reported.
    out.close();
    if (!out) throw std::runtime_error("não foi possível gravar " + saida);
  }
  char b[160];
  std::snprintf(b, sizeof b, "leitura: %d vezes, mediana %.2f ms, p95 %.2f ms, %zu bytes", vezes, mediana,
                quantil(0.95), documento.size());
  imprimir(b);
  return 0;
}

}  // namespace

// The common options are read first, and the first argument left is the action; the rest goes to
// that action's function, which rejects what it does not know.
int modoArquivo(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  if (args.empty()) throw Uso("wants importar, faltando, reparar or ler");
  // Copied, not referenced, because the erase that follows would leave a reference to the first
  // element pointing at other text.
  const std::string acao = args.front();
  args.erase(args.begin());
  if (acao == "importar") return importar(comuns, args);
  if (acao == "faltando") return faltando(comuns, args);
  if (acao == "reparar") return reparar(comuns, args);
  if (acao == "ler") return ler(comuns, args);
  throw Uso("unknown action: " + acao + " (importar, faltando, reparar, ler)");
}

// Lists the notes first and recovers the requested keys afterwards, so a note recovered in this
// run can still appear in the list and its count.
int modoNotasARecuperar(std::vector<std::string> args) {
  namespace nr = frontend::notas_a_recuperar;
  OpcoesComuns comuns = lerOpcoesComuns(args);
  // Each --recuperar KEY, with the operator's file when --arquivo follows it.
  std::vector<std::pair<std::string, std::optional<std::filesystem::path>>> pedidas;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--recuperar" && i + 1 < args.size()) {
      pedidas.emplace_back(args[++i], std::nullopt);
    } else if (args[i] == "--arquivo" && i + 1 < args.size() && !pedidas.empty() && !pedidas.back().second) {
      // A file belongs to the key just before it. An --arquivo with no key yet, or a second one
      // for the same key, falls through to the usage error, as does an option lacking its value.
      pedidas.back().second = std::filesystem::path(args[++i]);
    } else {
      throw Uso("unknown option: " + args[i] + " (--recuperar KEY [--arquivo FILE])");
    }
  }
  Programa p(comuns);
  // The access check comes before the list, so a user without the right is shown no notes and gets
  // status 1.
  if (recusado(p, niveis_acesso::acao::NotasARecuperar)) return 1;
  const std::vector<nr::NotaARecuperar> notas = nr::listar(*p.dmDb);
  for (const nr::NotaARecuperar& n : notas)
    imprimir("a-recuperar MODELO=" + std::to_string(n.modelo) + " SERIE=" + std::to_string(n.serie) +
             " NUMERO=" + std::to_string(n.numero) + " CHAVE=" + n.chave + " ORIGEM=" + n.origem +
             " DOCUMENTO=" + (n.documento ? "arquivo" : "nenhum"));
  imprimir("notas-a-recuperar: " + std::to_string(notas.size()));
  int rc = 0;
  for (const auto& [chave, arquivo] : pedidas) {
    const nr::Recuperacao r = nr::recuperar(*p.fctx, chave, arquivo);
    if (r.recuperada) {
      imprimir("recuperada CHAVE=" + chave + " NFE_DADOS_ID=" + std::to_string(r.nfeDadosId) +
               " NUMERO=" + std::to_string(r.numero));
    } else {
      imprimir("nao-recuperada CHAVE=" + chave + " MOTIVO=" + linha(r.motivo));
      // One failed key makes the final status 1, but the remaining keys are still tried.
      rc = 1;
    }
  }
  return rc;
}

// Accepts nothing beyond the common options, since the user's access level, passed on below, is
// the only input specific to this step.
int modoAoEntrar(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  if (!args.empty()) throw Uso("unknown option: " + args.front());
  Programa p(comuns);
  // As the program's main window runs it after a valid login: every text it shows is printed.
  ae::aoEntrar(*p.fctx, p.ui, p.usuario.sPermiID);
  return 0;
}
