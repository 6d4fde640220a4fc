// bench_printing: the NFC-e receipt or the A4 DANFE written as PDF for each note file (or for the
// realistic note of bench/nfe), timed per document with the note already read. See README.md.
//
//   bench_printing nfce [--cancelado] [--resumido] [--continuo] [--largura PX]
//                       [--uma-linha | --duas-linhas] [--qr-lateral] [--logo FILE] [--repeat N]
//                       --out DIR (FILE... | --items M)
//   bench_printing danfe [--layout retrato|paisagem|simplificado] [--etiqueta] [--cancelada] [--logo FILE]
//                        [--repeat N] --out DIR (FILE... | --items M [--notes N])
//   bench_printing evento [--repeat N] --out DIR EVENT.xml [NOTE.xml]
//   bench_printing inutilizacao [--repeat N] --out DIR INUT.xml [NOTE.xml]

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/nfe_r.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "nfe/nota_exemplo.h"
#include "nfe/nota_nfce_exemplo.h"
#include "printing/eventos.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

using fiscal::nfe::NFe;

// Returns 2 so that callers can write "return usage()"; a wrong command line thus stays distinct
// from 1, which reports a failed read or print.
int usage() {
  std::cerr << "usage: bench_printing nfce [--cancelado] [--resumido] [--continuo] [--largura PX]\n"
               "                           [--uma-linha | --duas-linhas] [--qr-lateral] [--logo FILE] [--repeat N]\n"
               "                           --out DIR (FILE... | --items M)\n"
               "       bench_printing danfe [--layout retrato|paisagem|simplificado] [--etiqueta] [--cancelada]\n"
               "                            [--logo FILE] [--repeat N] --out DIR (FILE... | --items M [--notes N])\n"
               "       bench_printing evento [--repeat N] --out DIR EVENT.xml [NOTE.xml]\n"
               "       bench_printing inutilizacao [--repeat N] --out DIR INUT.xml [NOTE.xml]\n";
  return 2;
}

// What the component holds: the one note being printed.
class NotaUnica final : public fiscal::NotasCarregadas {
 public:
  // Zero until a note is selected. NFe dereferences the pointer whatever the index, so it is valid
  // only while this returns 1.
  int Count() const override { return nota ? 1 : 0; }
  const fiscal::nfe::NFe& NFe(int) const override { return *nota; }
  // Not owned. The print loops point it at an element of their own vector before each note, which
  // is how one component serves the whole batch.
  const fiscal::nfe::NFe* nota = nullptr;
};

// Settings shared by the nfce and danfe modes. items = 0 means that the notes come from arquivos;
// the evento and inutilizacao modes use OpcoesEvento instead.
struct Opcoes {
  bool cancelado = false, resumido = false, continuo = false, umaLinha = false, duasLinhas = false, qrLateral = false;
  bool danfe = false;
  bool etiqueta = false;
  fiscal::TpcnTipoImpressao tipo = fiscal::tiRetrato;
  int largura = 302, repeat = 1, items = 0, notes = 1;
  std::string logo, out;
  std::vector<std::string> arquivos;
};

// Starts at 2 because argv[1] is the mode. The caller must set o.danfe first, since it decides
// which options are accepted. The counts go through atoi and are raised to at least 1, so "--items
// abc" means one item; --largura is taken as atoi gives it.
bool lerOpcoes(int argc, char** argv, Opcoes& o) {
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but comes last matches no branch, ends in the final else and is
    // refused.
    const bool mais = i + 1 < argc;
    // Both spellings set the same flag, but each belongs to one mode: --cancelada under nfce is an
    // unknown option.
    if (a == "--cancelado" && !o.danfe) o.cancelado = true;
    else if (a == "--cancelada" && o.danfe) o.cancelado = true;
    else if (a == "--layout" && mais && o.danfe) {
      const std::string layout = argv[++i];
      if (layout == "retrato") o.tipo = fiscal::tiRetrato;
      else if (layout == "paisagem") o.tipo = fiscal::tiPaisagem;
      else if (layout == "simplificado") o.tipo = fiscal::tiSimplificado;
      else return false;
    }
    else if (a == "--etiqueta" && o.danfe) o.etiqueta = true;
    else if (a == "--notes" && mais && o.danfe) o.notes = std::max(1, std::atoi(argv[++i]));
    else if (a == "--resumido") o.resumido = true;
    else if (a == "--continuo") o.continuo = true;
    else if (a == "--uma-linha") o.umaLinha = true;
    else if (a == "--duas-linhas") o.duasLinhas = true;
    else if (a == "--qr-lateral") o.qrLateral = true;
    else if (a == "--largura" && mais) o.largura = std::atoi(argv[++i]);
    else if (a == "--repeat" && mais) o.repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--items" && mais) o.items = std::max(1, std::atoi(argv[++i]));
    else if (a == "--logo" && mais) o.logo = argv[++i];
    else if (a == "--out" && mais) o.out = argv[++i];
    else if (!a.empty() && a[0] != '-') o.arquivos.push_back(a);
    else return false;
  }
  if (o.umaLinha && o.duasLinhas) return false;
  // The inequality acts as an exclusive or: --items without files passes and files without --items
  // pass, while both together or neither are refused.
  return !o.out.empty() && (o.items > 0) != !o.arquivos.empty();
}

// The realistic note of bench/nfe as an NF-e, authorised; the n-th of a batch has its own number.
NFe notaExemploNFe(int itens, int numero) {
  // The access key is computed from the fields that MontarNotaExemplo fills, so the note must be
  // built before it. The number passed in ends up in the key through nNF, and the ID is the key
  // behind the prefix "NFe".
  NFe n;
  bench::MontarNotaExemplo(n, numero, itens);
  const std::string chave = fiscal::GerarChaveAcesso(n.Ide.cUF, n.Ide.dEmi, n.Emit.CNPJCPF, n.Ide.serie, n.Ide.nNF,
                                                     static_cast<int>(n.Ide.tpEmis) + 1, n.Ide.cNF, 55);
  n.infNFe.ID = "NFe" + chave;
  n.procNFe.nProt = "135240000000001";
  n.procNFe.cStat = 100;
  n.procNFe.dhRecbto = n.Ide.dEmi;
  return n;
}

NFe notaExemplo(int itens) { return bench::NotaNFCeExemplo(itens); }

NFe lerNota(const std::string& arquivo) { return bench::LerNotaDoArquivo(arquivo); }

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes the vector by value, so sorting leaves the caller's order alone. Returns early on an empty
// list, where m - 1 would wrap around. Times 10, 12 and 20 give 12; adding 30 gives (12 + 20) / 2
// = 16.
void imprimirMediana(std::vector<double> tempos, const char* oque) {
  if (tempos.empty()) return;
  std::sort(tempos.begin(), tempos.end());
  const size_t m = tempos.size() / 2;
  const double mediana = tempos.size() % 2 ? tempos[m] : (tempos[m - 1] + tempos[m]) / 2;
  std::cerr << oque << ": " << tempos.size() << ", mediana: " << mediana << " ms\n";
}

// Reads or builds all notes first, then prints each one o.repeat times, so that parsing stays out
// of the timings. A failure is counted and the batch goes on; one failure is enough for exit code
// 1.
int benchDanfe(const Opcoes& o) {
  std::vector<std::pair<std::string, NFe>> notas;
  int falhas = 0;
  if (o.items > 0) {
    for (int k = 0; k < o.notes; ++k)
      notas.emplace_back("--items " + std::to_string(o.items) + " #" + std::to_string(k + 1),
                         notaExemploNFe(o.items, k + 1));
  } else {
    for (const auto& a : o.arquivos) {
      try {
        notas.emplace_back(a, lerNota(a));
      } catch (const std::exception& e) {
        std::cerr << a << ": " << e.what() << "\n";
        ++falhas;
      }
    }
  }
  // Declared before the component that is given its address, so it is destroyed after it.
  NotaUnica nota;
  fiscal::FyxoNFe componente;
  componente.SetNotas(&nota);
  fiscal::printing::FyxoNFeDANFeRL danfe;
  danfe.SetFyxoNFE(&componente);
  danfe.setPathPDF(o.out);
  danfe.SetTipoDANFE(o.tipo);
  danfe.Etiqueta = o.etiqueta;
  if (!o.logo.empty()) danfe.Logo = o.logo;

  std::vector<double> tempos;
  for (const auto& [nome, nfe] : notas) {
    // Points into the vector, which must therefore not grow once printing has begun.
    nota.nota = &nfe;
    for (int i = 0; i < o.repeat; ++i) {
      try {
        const auto t0 = std::chrono::steady_clock::now();
        // As ImprimirDANFECancelado does around a print.
        danfe.Cancelada = o.cancelado;
        try {
          danfe.ImprimirDANFEPDF(&nfe);
        } catch (...) {
          // The flag is cleared on the failure path too, so it cannot leak into the next note; the
          // rethrow lets the outer handler count the failure.
          danfe.Cancelada = false;
          throw;
        }
        danfe.Cancelada = false;
        // Taken before the page count below, whose extra Preparar call would otherwise be part of
        // the first measurement.
        const double t = ms(std::chrono::steady_clock::now() - t0);
        tempos.push_back(t);
        std::cerr << nome << ": " << t << " ms -> " << danfe.ArquivoPDF();
        if (i == 0) std::cerr << " (" << danfe.Preparar({&nfe}, true).pages.size() << " pages)";
        std::cerr << "\n";
      } catch (const std::exception& e) {
        std::cerr << nome << ": " << e.what() << "\n";
        ++falhas;
        // Gives up the remaining repeats of this note only; the next note is still printed.
        break;
      }
    }
  }
  imprimirMediana(tempos, "DANFEs");
  return falhas == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A missing mode becomes an empty string, which matches no mode and leads to the usage text.
  const std::string modo = argc >= 2 ? argv[1] : "";
  if (modo == "evento" || modo == "inutilizacao") {
    bench::OpcoesEvento e;
    e.inutilizacao = modo == "inutilizacao";
    std::vector<std::string> arquivos;
    for (int i = 2; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--out" && i + 1 < argc) e.out = argv[++i];
      else if (a == "--repeat" && i + 1 < argc) e.repeat = std::max(1, std::atoi(argv[++i]));
      else if (!a.empty() && a[0] != '-') arquivos.push_back(a);
      else return usage();
    }
    // One or two files are accepted and their order matters: the event or voiding first, then the
    // optional note.
    if (e.out.empty() || arquivos.empty() || arquivos.size() > 2) return usage();
    e.arquivo = arquivos[0];
    if (arquivos.size() == 2) e.nota = arquivos[1];
    // Qt reads this variable when the application object is constructed, so it must be set before
    // that. The offscreen platform lets the bench run without a display, and a value already in
    // the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return bench::benchEvento(e, lerNota);
  }
  if (modo != "nfce" && modo != "danfe") return usage();
  Opcoes o;
  // Must precede lerOpcoes, which consults it for the options that belong to danfe.
  o.danfe = modo == "danfe";
  if (!lerOpcoes(argc, argv, o)) return usage();
  // --notes multiplies generated notes only, so a count above 1 together with files is refused.
  if (o.notes > 1 && o.items == 0) return usage();
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (o.danfe) return benchDanfe(o);

  std::vector<std::pair<std::string, NFe>> notas;
  int falhas = 0;
  if (o.items > 0) {
    notas.emplace_back("--items " + std::to_string(o.items), notaExemplo(o.items));
  } else {
    for (const auto& a : o.arquivos) {
      try {
        notas.emplace_back(a, lerNota(a));
      } catch (const std::exception& e) {
        std::cerr << a << ": " << e.what() << "\n";
        ++falhas;
      }
    }
  }

  // A note without its QR code gets the component's, made with the bench's own security code.
  NotaUnica nota;
  fiscal::FyxoNFe componente;
  componente.Configuracoes().Geral().setModeloDF(fiscal::moNFCe);
  componente.Configuracoes().Geral().setIdCSC("1");
  componente.Configuracoes().Geral().setCSC("0123456789ABCDEF0123456789ABCDEF0123");
  componente.SetNotas(&nota);
  fiscal::printing::FyxoNFeDANFCeFortes recibo;
  recibo.SetFyxoNFE(&componente);
  recibo.setPathPDF(o.out);
  recibo.FormularioContinuo = o.continuo;
  recibo.LarguraBobina = o.largura;
  // Each setter is called only when its option was given, so the component's own default stands
  // otherwise. lerOpcoes has already refused both at once.
  if (o.umaLinha) recibo.setImprimeEmUmaLinha(true);
  if (o.duasLinhas) recibo.setImprimeEmDuasLinhas(true);
  recibo.ImprimeQRCodeLateral = o.qrLateral;
  if (!o.logo.empty()) recibo.Logo = o.logo;

  std::vector<double> tempos;
  for (const auto& [nome, nfe] : notas) {
    // The receipt's print methods are called without a note, so this pointer, reached through the
    // component, selects what is printed.
    nota.nota = &nfe;
    for (int i = 0; i < o.repeat; ++i) {
      try {
        const auto t0 = std::chrono::steady_clock::now();
        // --cancelado takes precedence: given with --resumido, the cancellation is printed and the
        // summary is not.
        if (o.cancelado)
          recibo.ImprimirEVENTOPDF();
        else if (o.resumido)
          recibo.ImprimirDANFEResumidoPDF();
        else
          recibo.ImprimirDANFEPDF();
        const double t = ms(std::chrono::steady_clock::now() - t0);
        tempos.push_back(t);
        std::cerr << nome << ": " << t << " ms -> " << recibo.ArquivoPDF() << "\n";
      } catch (const std::exception& e) {
        std::cerr << nome << ": " << e.what() << "\n";
        ++falhas;
        break;
      }
    }
  }
  imprimirMediana(tempos, "recibos");
  // Files that could not be read count as well as failed prints, so the exit code can be 1 even
  // though other receipts were written.
  return falhas == 0 ? 0 : 1;
}
