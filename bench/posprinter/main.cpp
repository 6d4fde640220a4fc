// bench_posprinter: translates tagged receipt text into the reference (ESC/POS) command set.
//
//   bench_posprinter [--hex] [--repeat N] < receipt.txt > receipt.bin
//   bench_posprinter --sample DIR      writes DIR/logo.bmp and DIR/receipt.txt (300 lines), and
//                                      DIR/unclosed_ce.txt (80 KB of "<ce>" never closed)
//
// The bytes of one print go to standard output (as hex text with --hex); standard error gets the
// time of one translation (best of N, default 200) and the time per kilobyte of input.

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

#include "fiscal/printing/posprinter/fyxo_esc_pos_epson.h"
#include "fiscal/printing/posprinter/pos_tag_translator.h"
#include "fiscal/printing/posprinter/pos_text_pipeline.h"
#include "sample_receipt.h"

namespace {

using namespace fiscal::printing;

// A fresh reference printer: the component's default settings, not yet initialised.
struct Printer {
  PosPrinterContext ctx;
  FyxoEscPosEpson cmd{ctx};
  PosTagTranslator tradutor{ctx, cmd};
  PosTextPipeline pipeline{ctx, tradutor};

  std::string print(const std::string& texto) {
    return pipeline.ComInicializacao(pipeline.Traduzir(texto, true, true, true));
  }
};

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
  std::cerr << "usage: bench_posprinter [--hex] [--repeat N] < receipt.txt\n"
               "       bench_posprinter --sample DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool comoHex = false;
  int repeticoes = 200;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--hex") {
      comoHex = true;
    } else if (a == "--repeat" && i + 1 < argc) {
      repeticoes = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sample" && i + 1 < argc) {
      return writeSample(argv[++i]);
    } else {
      return usage();
    }
  }

  const std::string entrada((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::string saida;
  try {
    saida = Printer().print(entrada);
    std::vector<double> tempos;
    tempos.reserve(static_cast<size_t>(repeticoes));
    for (int i = 0; i < repeticoes; ++i) {
      Printer p;
      const auto t0 = std::chrono::steady_clock::now();
      const std::string bytes = p.print(entrada);
      const auto t1 = std::chrono::steady_clock::now();
      if (bytes.size() != saida.size()) throw std::runtime_error("translations differ between runs");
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
