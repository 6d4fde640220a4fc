// bench_posprinter nfce: the NFC-e receipt printed through the receipt-printer component.
//
//   bench_posprinter nfce [--model NAME] [--cols N] [--tags] [--sem-condensado]
//                         [--uma-linha | --duas-linhas] [--port PORT] [--hex] FILE.xml
//   bench_posprinter nfce --items M [--repeat N] [same options]
//
// FILE.xml is an NF-e or nfeProc file; --items M takes the realistic note of bench/nfe with M items,
// issued as an NFC-e with a QR code. A receipt printer (default EscPosEpson, 48 normal columns, the
// component's other defaults) is linked to an NF-e component holding the note, and the receipt is
// printed through ImprimirDANFE: the bytes go to standard output (hex text with --hex) or to the
// port; with --tags the tagged text the printer built is written instead, before translation. With
// --items, standard error gets the time of one receipt (built and translated), best and median of N
// runs (default 200).

#include "nfce_mode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_carregadas.h"
#include "fiscal/printing/posprinter/fyxo_nfe_danfe_escpos.h"
#include "fiscal/printing/posprinter/pos_nomes.h"
#include "nfe/nota_nfce_exemplo.h"

namespace bench_posprinter {

namespace {

using namespace fiscal::printing;
using fiscal::nfe::NFe;

struct Opcoes {
  FyxoPosPrinterModelo modelo = ppEscPosEpson;
  int colunas = 48;
  bool tags = false, semCondensado = false, umaLinha = false, duasLinhas = false, hex = false;
  std::string porta, arquivo;
  int itens = 0;
  int repeticoes = 200;
};

class UmaNota final : public fiscal::NotasCarregadas {
 public:
  explicit UmaNota(fiscal::nfe::NFe n) : nota_(std::move(n)) {}
  int Count() const override { return 1; }
  const fiscal::nfe::NFe& NFe(int) const override { return nota_; }

 private:
  fiscal::nfe::NFe nota_;
};

NFe notaExemplo(int itens) { return bench::NotaNFCeExemplo(itens); }

NFe lerNota(const std::string& arquivo) { return bench::LerNotaDoArquivo(arquivo); }

std::string hex(const std::string& bytes) {
  static const char* digitos = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    out += digitos[c >> 4];
    out += digitos[c & 15];
    out += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

// The receipt printer and the component holding the note, linked as a window links them.
struct Montagem {
  UmaNota notas;
  fiscal::FyxoNFe nfe;
  FyxoPosPrinter pos;
  FyxoNFeDANFeESCPOS recibo;
  std::string enviado;

  Montagem(const Opcoes& o, NFe nota) : notas(std::move(nota)) {
    nfe.SetNotas(&notas);
    pos.SetModelo(o.modelo);
    pos.ColunasFonteNormal() = o.colunas;
    recibo.SetPosPrinter(&pos);
    recibo.SetFyxoNFE(&nfe);
    recibo.SuportaCondensado = !o.semCondensado;
    if (o.umaLinha) recibo.setImprimeEmUmaLinha(true);
    if (o.duasLinhas) recibo.setImprimeEmDuasLinhas(true);
    if (o.porta.empty()) {
      pos.SetPorta("/dev/null");
      pos.OnEnviarStringDevice = [this](const std::string& bytes, bool& tratado) {
        enviado += bytes;
        tratado = true;
      };
    } else {
      pos.SetPorta(o.porta);
    }
  }
  const NFe& nota() const { return notas.NFe(0); }
};

int usage() {
  std::cerr << "usage: bench_posprinter nfce [--model NAME] [--cols N] [--tags] [--sem-condensado]\n"
               "                             [--uma-linha | --duas-linhas] [--port PORT] [--hex] FILE.xml\n"
               "       bench_posprinter nfce --items M [--repeat N] [same options]\n";
  return 2;
}

}  // namespace

int ModoNfce(int argc, char** argv) {
  Opcoes o;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool mais = i + 1 < argc;
    if (a == "--model" && mais) {
      const auto m = ModeloPorNome(argv[++i]);
      if (!m) {
        std::cerr << "error: modelo desconhecido: " << argv[i] << "\n";
        return 2;
      }
      o.modelo = *m;
    } else if (a == "--cols" && mais) {
      o.colunas = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--tags") {
      o.tags = true;
    } else if (a == "--sem-condensado") {
      o.semCondensado = true;
    } else if (a == "--uma-linha") {
      o.umaLinha = true;
    } else if (a == "--duas-linhas") {
      o.duasLinhas = true;
    } else if (a == "--port" && mais) {
      o.porta = argv[++i];
    } else if (a == "--hex") {
      o.hex = true;
    } else if (a == "--items" && mais) {
      o.itens = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--repeat" && mais) {
      o.repeticoes = std::max(1, std::atoi(argv[++i]));
    } else if (!a.empty() && a[0] != '-' && o.arquivo.empty()) {
      o.arquivo = a;
    } else {
      return usage();
    }
  }
  if ((o.itens > 0) == !o.arquivo.empty() || (o.umaLinha && o.duasLinhas)) return usage();

  try {
    const NFe nota = o.itens > 0 ? notaExemplo(o.itens) : lerNota(o.arquivo);
    Montagem m(o, nota);
    std::string saida;
    if (o.tags) {
      for (const auto& l : m.recibo.MontarDANFE(m.nota(), false)) saida += l + "\n";
    } else {
      if (o.porta.empty()) m.pos.Ativar();
      else m.pos.ControlePorta = true;
      m.recibo.ImprimirDANFE();
      saida = m.enviado;
    }

    if (o.itens > 0) {
      std::vector<double> tempos;
      tempos.reserve(static_cast<size_t>(o.repeticoes));
      Opcoes semPorta = o;
      semPorta.porta.clear();
      Montagem t(semPorta, nota);
      t.pos.Ativar();
      for (int i = 0; i < o.repeticoes; ++i) {
        t.enviado.clear();
        const auto t0 = std::chrono::steady_clock::now();
        t.recibo.ImprimirDANFE();
        const auto t1 = std::chrono::steady_clock::now();
        tempos.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      }
      std::sort(tempos.begin(), tempos.end());
      std::fprintf(stderr, "NFC-e receipt of %d items on %s, %d columns: %zu bytes; best %.1f us, median %.1f us over %d runs\n",
                   o.itens, std::string(ModeloStrDe(o.modelo)).c_str(), o.colunas, t.enviado.size(), tempos.front(),
                   tempos[tempos.size() / 2], o.repeticoes);
    }
    if (!o.porta.empty() && !o.tags) return 0;
    if (o.hex && !o.tags)
      std::cout << hex(saida);
    else
      std::cout.write(saida.data(), static_cast<std::streamsize>(saida.size()));
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace bench_posprinter
