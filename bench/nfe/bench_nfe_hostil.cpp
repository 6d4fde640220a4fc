// bench_nfe_cli hostile DIR
//
// Writes to DIR note files that a reader of outside data must survive: each made from the built-in
// note (nota_exemplo.h) written by the NF-e writer, then damaged or padded. It prints one line per
// file: its name, its size, what the reader must do with it ("read" or "refused") and what it holds.
// `bench_nfe_cli read DIR` then reads them, each in well under a second, with an error line for
// each refused file (and exit status 1 because of them).

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <string_view>

#include "fiscal/nfe/nfe_r.h"
#include "fiscal/nfe/nfe_w.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "modo_hostil.h"
#include "nota_exemplo.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

std::string Repetir(std::string_view s, size_t vezes) {
  std::string out;
  out.reserve(s.size() * vezes);
  for (size_t i = 0; i < vezes; ++i) out += s;
  return out;
}

// The text with the first `de` replaced by `para`.
std::string Trocar(std::string texto, std::string_view de, std::string_view para) {
  const size_t p = texto.find(de);
  if (p != std::string::npos) texto.replace(p, de.size(), para);
  return texto;
}

// The text with `inserir` placed after the first `marca`.
std::string Depois(std::string texto, std::string_view marca, std::string_view inserir) {
  const size_t p = texto.find(marca);
  if (p != std::string::npos) texto.insert(p + marca.size(), inserir);
  return texto;
}

// The content of the first element `tag` replaced by `valor`.
std::string Valor(const std::string& texto, const std::string& tag, std::string_view valor) {
  const size_t ini = texto.find("<" + tag + ">");
  const size_t fim = texto.find("</" + tag + ">", ini);
  if (ini == std::string::npos || fim == std::string::npos) return texto;
  std::string out = texto;
  out.replace(ini + tag.size() + 2, fim - ini - tag.size() - 2, valor);
  return out;
}

std::string Nota(int itens) {
  fiscal::nfe::NFe nota;
  MontarNotaExemplo(nota, 1, itens);
  fiscal::nfe::NFeW w(nota);
  w.GerarXml();
  return w.XML();
}

// The note's det elements written again `vezes` times in all, numbered on.
std::string ItensRepetidos(const std::string& nota, int vezes) {
  const size_t ini = nota.find("<det ");
  const size_t fim = nota.find("<total>");
  const std::string um = nota.substr(ini, nota.find("</det>", ini) + 6 - ini);
  const std::string numero = "nItem=\"1\"";
  std::string itens;
  for (int n = 1; n <= vezes; ++n) itens += Trocar(um, numero, "nItem=\"" + std::to_string(n) + "\"");
  return nota.substr(0, ini) + itens + nota.substr(fim);
}

struct Arquivo {
  const char* nome;
  const char* destino;  // "read" or "refused"
  std::string conteudo;
  std::string texto;
};

}  // namespace

int ModoHostil(std::span<char*> args) {
  if (args.size() != 1) {
    std::cerr << "usage: bench_nfe_cli hostile DIR\n";
    return 2;
  }
  const fs::path pasta = args[0];
  fs::create_directories(pasta);
  fiscal::TimeZoneConfGlobal().setModoDeteccao(fiscal::tzPCN);

  const std::string nota = Nota(3);
  const std::string limite = std::to_string(fiscal::nfe::NFeR::kTamanhoMaximo);
  const std::string itens = std::to_string(fiscal::nfe::NFeR::kMaximoItens + 1);
  const std::string aninhados = Repetir("<det nItem=\"1\"><prod><xProd><infAdProd>", 5000);
  const Arquivo arquivos[] = {
      {"fechamentos-sem-abertura.xml", "read", "100,000 <x> start tags, then 100,000 </y> end tags, inside infNFe",
       Depois(nota, "\">", Repetir("<x>", 100000) + Repetir("</y>", 100000))},
      {"cortada-no-total.xml", "refused", "the note cut short inside total (vNF, transp and pag lost)",
       nota.substr(0, nota.find("<vNF>") + 3)},
      {"cortada-no-ide.xml", "refused", "the note cut short inside ide", nota.substr(0, nota.find("<natOp>") + 10)},
      {"cortada-no-protocolo.xml", "refused", "a processed note (nfeProc) cut short inside its protocol",
       "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nota +
           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><nProt>135240000000001</nProt><cSt"},
      {"byte-cp1252-no-natOp.xml", "read",
       "UTF-8 accents in dest xNome and infCpl, and one Windows-1252 byte (0xA0) in natOp",
       Trocar(Trocar(Trocar(nota, "<natOp>VENDA DE", "<natOp>VENDA\xA0" "DE"), "MERCADO DO BAIRRO",
                     "MERCADO S\xC3\x83O JO\xC3\x83O"),
              "<infCpl>Pedido", "<infCpl>Observa\xC3\xA7\xC3\xA3o: entregar \xC3\xA0 tarde. Pedido")},
      {"vnf-nan.xml", "refused", "vNF written as NaN", Valor(nota, "vNF", "NaN")},
      {"vprod-infinito.xml", "refused", "an item's vProd written as -Infinity", Valor(nota, "vProd", "-Infinity")},
      {"vuncom-inf.xml", "refused", "an item's vUnCom written as inf", Valor(nota, "vUnCom", "inf")},
      {"grande-demais.xml", "refused", "7,500,000 empty elements (52.5 MB), past the " + limite + "-byte limit",
       Depois(nota, "<infAdic>", Repetir("<a></a>", 7500000))},
      {"itens-demais.xml", "refused", itens + " items, one past the limit",
       ItensRepetidos(nota, fiscal::nfe::NFeR::kMaximoItens + 1)},
      {"itens-aninhados.xml", "read",
       "5,000 items nested by missing end tags, each with fields left open, over 1 MB of text",
       Depois(nota, "<det nItem=\"3\">", aninhados + std::string(1000000, 'x'))},
  };

  std::cout << "files written to " << pasta.string() << ":\n";
  for (const Arquivo& a : arquivos) {
    std::ofstream saida(pasta / a.nome, std::ios::binary | std::ios::trunc);
    saida << a.texto;
    if (!saida) {
      std::cerr << "cannot write " << (pasta / a.nome).string() << '\n';
      return 1;
    }
    std::cout << std::left << std::setw(30) << a.nome << std::right << std::setw(10) << a.texto.size() << " bytes  "
              << std::left << std::setw(8) << a.destino << std::right << a.conteudo << '\n';
  }
  return 0;
}

}  // namespace bench
