// bench_posprinter: translates tagged receipt text into a receipt printer's command set and, on
// request, prints it through the receipt-printer component on a port, or reads the printer.
//
//   bench_posprinter [--model NAME] [--cols N] [--copies N] [--controle-porta] [--hex] [--repeat N]
//                    < receipt.txt > receipt.bin
//   bench_posprinter --port PORT [--model NAME] [--cols N] [--copies N] [--controle-porta] [--log FILE]
//                    < receipt.txt
//   bench_posprinter --port PORT --status [--tries N] [--model NAME] [--log FILE]
//   bench_posprinter --port PORT --info [--model NAME] [--log FILE]
//   bench_posprinter nfce ...          the NFC-e receipt through the component (nfce_mode.cpp)
//   bench_posprinter --sample DIR      writes DIR/logo.bmp and DIR/receipt.txt (300 lines), and
//                                      DIR/unclosed_ce.txt (80 KB of "<ce>" never closed)
//
// Without --port the bytes the component would send go to standard output (as hex text with
// --hex); standard error gets the time of one translation (best of N, default 200) and the time
// per kilobyte of input. --model takes the model's member name or its display name, in any case
// (ppEscPosEpson, EscPosEpson; default EscPosEpson). --status prints one line: the status members
// found, in declaration order, separated by ", " (empty when none); --info prints the printer's
// name=value lines. Errors go to standard error with the component's message, exit status 1.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "fiscal/printing/posprinter/pos_nomes.h"
#include "fiscal/printing/posprinter/pos_printer_modelos.h"
#include "fiscal/printing/posprinter/pos_tag_translator.h"
#include "fiscal/printing/posprinter/pos_text_pipeline.h"
#include "nfce_mode.h"
#include "sample_receipt.h"

namespace {

using namespace fiscal::printing;

struct Options {
  FyxoPosPrinterModelo modelo = ppEscPosEpson;
  int colunas = 48;
  int copias = 1;
  bool controlePorta = false;
  std::string porta, log;
  bool status = false, info = false;
  int tentativas = 1;
};

// A fresh printer of the chosen model: the component's default settings, not yet initialised.
struct Printer {
  PosPrinterContext ctx;
  std::unique_ptr<FyxoPosPrinterClass> cmd;
  std::unique_ptr<PosTagTranslator> tradutor;
  std::unique_ptr<PosTextPipeline> pipeline;

  explicit Printer(const Options& o) {
    ctx.ColunasFonteNormal = o.colunas;
    cmd = CriarComandos(o.modelo, ctx, nullptr);
    if (!cmd) throw std::runtime_error("Modelo " + std::string(NomeModelo(o.modelo)) + " não disponível");
    tradutor = std::make_unique<PosTagTranslator>(ctx, *cmd);
    pipeline = std::make_unique<PosTextPipeline>(ctx, *tradutor);
  }
  std::string print(const std::string& texto) {
    return pipeline->ComInicializacao(pipeline->Traduzir(texto, true, true, true));
  }
};

// The component set up as the options say.
void configurar(FyxoPosPrinter& p, const Options& o) {
  p.ArqLOG = o.log;
  p.SetModelo(o.modelo);
  p.ColunasFonteNormal() = o.colunas;
  p.ControlePorta = o.controlePorta;
}

// What the component would send for one print with these options, captured instead of sent.
std::string capturar(const std::string& texto, const Options& o) {
  FyxoPosPrinter p;
  configurar(p, o);
  p.SetPorta("/dev/null");
  std::string enviado;
  p.OnEnviarStringDevice = [&](const std::string& bytes, bool& tratado) {
    enviado += bytes;
    tratado = true;
  };
  p.Ativar();
  p.Imprimir(texto, true, true, true, o.copias);
  return enviado;
}

int naPorta(const std::string& texto, const Options& o) {
  FyxoPosPrinter p;
  configurar(p, o);
  p.SetPorta(o.porta);
  if (o.status) {
    std::string nomes = NomesStatus(p.LerStatusImpressora(o.tentativas));
    if (nomes.size() >= 2) nomes.resize(nomes.size() - 2);
    std::cout << nomes << "\n";
    return 0;
  }
  if (o.info) {
    const std::string info = p.LerInfoImpressora();
    size_t inicio = 0;
    while (inicio < info.size()) {
      size_t fim = info.find_first_of("\r\n", inicio);
      if (fim == std::string::npos) fim = info.size();
      if (fim > inicio) std::cout << info.substr(inicio, fim - inicio) << "\n";
      inicio = fim + 1;
    }
    return 0;
  }
  const auto t0 = std::chrono::steady_clock::now();
  if (!o.controlePorta) p.Ativar();
  p.Imprimir(texto, true, true, true, o.copias);
  p.Desativar();
  const auto t1 = std::chrono::steady_clock::now();
  std::fprintf(stderr, "printed %zu bytes of input on %s, %d cop%s, in %.2f ms\n", texto.size(), o.porta.c_str(),
               o.copias, o.copias == 1 ? "y" : "ies", std::chrono::duration<double, std::milli>(t1 - t0).count());
  return 0;
}

std::string hex(const std::string& bytes) {
  static const char* digitos = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    out += digitos[c >> 4];
    out += digitos[c & 15];
    out += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

int writeSample(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const auto logo = std::filesystem::absolute(dir / "logo.bmp");
  std::ofstream(logo, std::ios::binary) << bench_posprinter::logoBmp();
  std::ofstream(dir / "receipt.txt", std::ios::binary) << bench_posprinter::sampleReceipt(logo.string());
  std::ofstream(dir / "unclosed_ce.txt", std::ios::binary) << bench_posprinter::unclosedBlocks();
  std::cerr << "wrote " << logo.string() << " and " << (dir / "receipt.txt").string() << "\n";
  std::cerr << "wrote " << (dir / "unclosed_ce.txt").string() << "\n";
  return 0;
}

int usage() {
  std::cerr << "usage: bench_posprinter [--model NAME] [--cols N] [--copies N] [--controle-porta] [--hex]\n"
               "                        [--repeat N] < receipt.txt\n"
               "       bench_posprinter --port PORT [--model NAME] [--cols N] [--copies N] [--controle-porta]\n"
               "                        [--log FILE] < receipt.txt\n"
               "       bench_posprinter --port PORT --status [--tries N] [--model NAME] [--log FILE]\n"
               "       bench_posprinter --port PORT --info [--model NAME] [--log FILE]\n"
               "       bench_posprinter nfce [--model NAME] [--cols N] [--tags] [--sem-condensado]\n"
               "                        [--uma-linha | --duas-linhas] [--port PORT] [--hex] FILE.xml\n"
               "       bench_posprinter nfce --items M [--repeat N] [same options]\n"
               "       bench_posprinter --sample DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "nfce") return bench_posprinter::ModoNfce(argc, argv);
  bool comoHex = false;
  int repeticoes = 200;
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool temValor = i + 1 < argc;
    if (a == "--hex") {
      comoHex = true;
    } else if (a == "--repeat" && temValor) {
      repeticoes = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sample" && temValor) {
      return writeSample(argv[++i]);
    } else if (a == "--model" && temValor) {
      const auto m = ModeloPorNome(argv[++i]);
      if (!m) {
        std::cerr << "error: modelo desconhecido: " << argv[i] << "\n";
        return 2;
      }
      o.modelo = *m;
    } else if (a == "--cols" && temValor) {
      o.colunas = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--copies" && temValor) {
      o.copias = std::atoi(argv[++i]);
    } else if (a == "--controle-porta") {
      o.controlePorta = true;
    } else if (a == "--port" && temValor) {
      o.porta = argv[++i];
    } else if (a == "--log" && temValor) {
      o.log = argv[++i];
    } else if (a == "--status") {
      o.status = true;
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "--tries" && temValor) {
      o.tentativas = std::atoi(argv[++i]);
    } else {
      return usage();
    }
  }
  if ((o.status || o.info) && o.porta.empty()) return usage();

  if (!o.porta.empty()) {
    try {
      const std::string entrada = o.status || o.info ? std::string()
                                                     : std::string((std::istreambuf_iterator<char>(std::cin)),
                                                                   std::istreambuf_iterator<char>());
      return naPorta(entrada, o);
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      return 1;
    }
  }

  const std::string entrada((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::string saida;
  try {
    saida = capturar(entrada, o);
    const size_t umaVez = Printer(o).print(entrada).size();
    std::vector<double> tempos;
    tempos.reserve(static_cast<size_t>(repeticoes));
    for (int i = 0; i < repeticoes; ++i) {
      Printer p(o);
      const auto t0 = std::chrono::steady_clock::now();
      const std::string bytes = p.print(entrada);
      const auto t1 = std::chrono::steady_clock::now();
      if (bytes.size() != umaVez) throw std::runtime_error("translations differ between runs");
      tempos.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(tempos.begin(), tempos.end());
    const double melhor = tempos.front();
    const double mediana = tempos[tempos.size() / 2];
    const double kb = static_cast<double>(entrada.size()) / 1024.0;
    const auto linhas = std::count(entrada.begin(), entrada.end(), '\n');
    std::fprintf(stderr,
                 "input: %zu bytes, %ld lines; output: %zu bytes\n"
                 "translation: best %.1f us, median %.1f us over %d runs\n"
                 "per kilobyte of input: best %.2f us, median %.2f us\n",
                 entrada.size(), static_cast<long>(linhas), saida.size(), melhor, mediana, repeticoes,
                 kb > 0 ? melhor / kb : 0.0, kb > 0 ? mediana / kb : 0.0);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  if (comoHex)
    std::cout << hex(saida);
  else
    std::cout.write(saida.data(), static_cast<std::streamsize>(saida.size()));
  return 0;
}
