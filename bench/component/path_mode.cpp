// path --kind nfe|evento|inu|download [--cnpj X] [--ie Y] [--modelo 0|55|65] [--data YYYY-MM-DD]
//      [--switches cnpj,ie,modelo,ano,mes,dia,literal] [--tpevento CODE] [--nome XNOME]
//      [--separar-por-nome]
// Prints the folder that a new NF-e settings root (owned, so PathSalvar is <root>/Docs/) composes
// and creates for the document; the event type is its six-digit code (110111 cancellation).

#include <chrono>
#include <exception>
#include <ostream>
#include <string>

#include "bench_owner.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "modes.h"
#include "platform/datetime.h"
#include "platform/text.h"

namespace bench {

namespace {

// Only turns switches on: one that is not listed keeps the setting it had. Empty pieces are
// skipped, so "cnpj,,mes" sets two switches. An unknown name throws after the earlier ones were
// applied, and pathMode turns that into exit code 2.
void ligarChaves(fiscal::ArquivosConfNFe& arq, const std::string& lista) {
  size_t inicio = 0;
  while (inicio < lista.size()) {
    size_t fim = lista.find(',', inicio);
    if (fim == std::string::npos) fim = lista.size();
    const std::string chave = lista.substr(inicio, fim - inicio);
    // Steps past the comma, and past the end after the last piece. For "ano,mes" (7 characters)
    // inicio goes 0, 4, 8, and 8 ends the loop.
    inicio = fim + 1;
    if (chave.empty()) continue;
    if (chave == "cnpj") arq.setSepararPorCNPJ(true);
    else if (chave == "ie") arq.setSepararPorIE(true);
    else if (chave == "modelo") arq.setSepararPorModelo(true);
    else if (chave == "ano") arq.setSepararPorAno(true);
    else if (chave == "mes") arq.setSepararPorMes(true);
    else if (chave == "dia") arq.setSepararPorDia(true);
    else if (chave == "literal") arq.setAdicionarLiteral(true);
    else throw std::invalid_argument("unknown switch: " + chave);
  }
}

}  // namespace

// Reads every option before building the settings, so a malformed one costs no folder. Exit code 2
// means a bad argument, 1 another failure.
int pathMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  try {
    std::string tipo, cnpj, ie, chaves, nome;
    int modelo = 0;
    platform::DateTime data;
    fiscal::TpcnTpEvento evento = fiscal::teCCe;
    bool separarPorNome = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string opcao = args[i];
      if (opcao == "--separar-por-nome") {
        separarPorNome = true;
        continue;
      }
      if (i + 1 >= args.size()) throw std::invalid_argument(opcao + " wants a value");
      const std::string valor = args[++i];
      if (opcao == "--kind") tipo = valor;
      else if (opcao == "--cnpj") cnpj = valor;
      else if (opcao == "--ie") ie = valor;
      else if (opcao == "--switches") chaves = valor;
      else if (opcao == "--nome") nome = valor;
      else if (opcao == "--modelo") {
        const auto n = platform::parseInt(valor);
        // An unparsable text leaves n empty, so that test must come before n is dereferenced.
        if (!n || (*n != 0 && *n != 55 && *n != 65)) throw std::invalid_argument("--modelo is 0, 55 or 65");
        modelo = static_cast<int>(*n);
      } else if (opcao == "--data") {
        const auto d = platform::parseIsoDate(valor);
        if (!d || !d->isValid()) throw std::invalid_argument("--data wants YYYY-MM-DD: " + valor);
        data = platform::DateTime(*d);
      } else if (opcao == "--tpevento") {
        bool ok = false;
        // The converter reports an unknown code through ok, so evento must not be used until ok is
        // checked.
        evento = fiscal::StrToTpEventoNFe(ok, valor);
        if (!ok) throw std::invalid_argument("unknown event code: " + valor);
      } else {
        throw std::invalid_argument("unknown option: " + opcao);
      }
    }

    const auto inicio = std::chrono::steady_clock::now();
    DonoBench dono;
    fiscal::ConfiguracoesNFe cfg(&dono);
    // Owner and settings point at each other, so the link back can be made only once cfg exists.
    // As dono is declared first, it outlives cfg.
    dono.configuracoes = &cfg;
    auto& arq = cfg.Arquivos();
    ligarChaves(arq, chaves);
    arq.DownloadDFe().SepararPorNome = separarPorNome;
    std::string pasta;
    // Each kind uses only some of the options: modelo counts for nfe alone, evento for evento
    // alone and nome for download alone. The others are ignored without a message.
    if (tipo == "nfe") pasta = arq.GetPathNFe(data, cnpj, ie, modelo);
    else if (tipo == "evento") pasta = arq.GetPathEvento(evento, cnpj, ie, data);
    else if (tipo == "inu") pasta = arq.GetPathInu(cnpj, ie);
    else if (tipo == "download") pasta = arq.GetPathDownload(nome, cnpj, ie, data);
    else throw std::invalid_argument("--kind is nfe, evento, inu or download");
    // The measured time covers building the settings root as well as composing the path.
    const auto fim = std::chrono::steady_clock::now();
    out << pasta << '\n';
    err << "path " << tipo << ": " << std::chrono::duration<double, std::milli>(fim - inicio).count() << " ms\n";
    return 0;
  } catch (const std::invalid_argument& e) {
    // This handler has to precede the general one, because invalid_argument derives from
    // std::exception and would otherwise exit with 1.
    err << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace bench
