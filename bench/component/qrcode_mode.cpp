// qrcode [--tz ±hh:mm] [--ini FILE]: reads lines
// cUF tpAmb chave dest dhEmi vNF vICMS digestValue layoutVersion qrVersion idCSC CSC (tab-separated)
// and prints "qrCode<TAB>urlChave" for each, or "ERRO<TAB>message".

#include <chrono>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "modes.h"
#include "platform/text.h"

namespace bench {

namespace {

// Keeps empty fields, so positions stay fixed: two tabs in a row give an empty field between them,
// and N tabs always give N + 1 fields.
std::vector<std::string> campos(const std::string& linha) {
  std::vector<std::string> out;
  size_t inicio = 0;
  while (true) {
    const size_t tab = linha.find('\t', inicio);
    out.push_back(linha.substr(inicio, tab == std::string::npos ? std::string::npos : tab - inicio));
    if (tab == std::string::npos) break;
    inicio = tab + 1;
  }
  return out;
}

// The parser expects a decimal comma, so dots are swapped first: "4.00" is read as "4,00" and
// gives 4.
double numero(const std::string& texto) {
  auto v = platform::parseFloatBr(platform::replaceAll(platform::trim(texto), ".", ","));
  if (!v) throw std::invalid_argument("número inválido: " + texto);
  return *v;
}

platform::DateTime dataHora(const std::string& t) {
  int y, mo, d, h, mi, s;
  char sobra;
  // The final %c detects leftovers: an exact "2024-01-05T10:20:30" converts 6 items, while a
  // suffix such as "-03:00" makes it 7 and is refused.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &sobra) != 6)
    throw std::invalid_argument("data-hora inválida: " + t);
  return platform::DateTime(y, mo, d, h, mi, s);
}

}  // namespace

int qrcodeMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  std::string tz, ini;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    // An option given last without its value also falls to the else branch, which then prints the
    // usage alone.
    if ((a == "--tz" || a == "--ini") && i + 1 < args.size()) {
      (a == "--tz" ? tz : ini) = args[++i];
    } else {
      if (a != "--tz" && a != "--ini") err << "unknown option " << a << '\n';
      err << "usage: bench_component qrcode [--tz ±hh:mm] [--ini FILE] < lines\n";
      return 2;
    }
  }
  try {
    fiscal::FyxoNFe nfe;
    auto& conf = nfe.Configuracoes();
    conf.Geral().setModeloDF(fiscal::moNFCe);
    if (!ini.empty()) conf.Arquivos().setIniServicos(ini);
    if (!tz.empty()) {
      conf.WebServices().TimeZoneConf().setModoDeteccao(fiscal::tzManual);
      conf.WebServices().TimeZoneConf().setTimeZoneStr(tz);
    }
    size_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::string linha; std::getline(std::cin, linha);) {
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      if (linha.empty()) continue;
      ++n;
      // Caught per line, so a bad line yields its own ERRO row and the next ones still run. Such
      // rows do not change the exit code.
      try {
        const auto c = campos(linha);
        if (c.size() != 12) throw std::invalid_argument("esperados 12 campos, lidos " + std::to_string(c.size()));
        const int cuf = static_cast<int>(numero(c[0]));
        // Any text other than "1" selects homologação.
        const auto amb = c[1] == "1" ? fiscal::taProducao : fiscal::taHomologacao;
        const double layout = numero(c[8]);
        // The cast drops decimals, so "2.00" becomes 2. The range check must stay ahead of the
        // cast to the enum below.
        const int qr = static_cast<int>(numero(c[9]));
        if (qr < 0 || qr > 2) throw std::invalid_argument("versão do QR Code inválida: " + c[9]);
        // The component is shared by all lines, and these three values travel through its settings
        // rather than as arguments. They must be set again for each line before the URL is
        // requested, or the previous line's values would remain.
        conf.Geral().setVersaoQRCode(static_cast<fiscal::TpcnVersaoQrCode>(qr));
        conf.Geral().setIdCSC(c[10]);
        conf.Geral().setCSC(c[11]);
        const std::string qrCode =
            nfe.GetURLQRCode(cuf, amb, c[2], c[3], dataHora(c[4]), platform::Currency::fromDouble(numero(c[5])),
                             platform::Currency::fromDouble(numero(c[6])), c[7], layout);
        out << qrCode << '\t' << nfe.GetURLConsultaNFCe(cuf, amb, layout) << '\n';
      } catch (const std::exception& e) {
        // Line breaks and tabs in the message would split the row or add columns, so they become
        // spaces.
        out << "ERRO\t" << platform::replaceAll(platform::replaceAll(e.what(), "\r\n", " "), "\t", " ") << '\n';
      }
    }
    // Covers reading standard input, parsing and printing too, not just the URL calls.
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    err << n << " lines, " << (n ? us / static_cast<double>(n) : 0) << " us per line (first includes the table)\n";
    return 0;
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
}

// Options are refused before any file is opened, so a mistyped one produces no partial output. A
// file that fails is counted and the rest continue; one failure is enough for exit code 1.
int contingenciaMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  for (const char* a : args)
    if (std::string_view(a).starts_with("--")) {
      err << "unknown option " << a << '\n';
      return 2;
    }
  if (args.empty()) {
    err << "usage: bench_component contingencia FILE...\n";
    return 2;
  }
  fiscal::FyxoNFe nfe;
  int falhas = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (char* arquivo : args) {
    // Written before the try so that a key and an error both follow the file name on the same row.
    out << arquivo << '\t';
    try {
      std::ifstream in(arquivo, std::ios::binary);
      if (!in) throw std::runtime_error("arquivo não encontrado");
      std::ostringstream bytes;
      // Inserting an empty file sets failbit on bytes without throwing, so SetXMLString then
      // receives an empty text.
      bytes << in.rdbuf();
      // A new note for each file keeps data of one from reaching the next.
      fiscal::nfe::NFe nota;
      nota.SetXMLString(bytes.str());
      out << nfe.GerarChaveContingencia(nota) << '\n';
    } catch (const std::exception& e) {
      ++falhas;
      out << "ERRO\t" << platform::replaceAll(platform::replaceAll(e.what(), "\r\n", " "), "\t", " ") << '\n';
    }
  }
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  // The division is defined because an empty args has already returned.
  err << args.size() << " files, " << us / static_cast<double>(args.size()) << " us per file\n";
  return falhas ? 1 : 0;
}

}  // namespace bench
