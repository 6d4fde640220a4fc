// bench_dfe MODE [options]: the security facade (OpenSSL back-end, libxml2 signer) from the command
// line, for outside checkers and for timing. Errors go to standard error with exit status 1.
//
//   cert --pfx FILE --password TEXT
//       one Name=value line per certificate datum.
//   hash --pfx FILE --password TEXT --digest md5|sha1|sha256|sha512 [--sign] [--base64] FILE
//       CalcHash of the file's bytes, upper-case hexadecimal (or Base64).
//   sign --pfx FILE --password TEXT --doc NAME --inf NAME [--digest sha1|sha256|sha512] [--out FILE] INPUT
//       exactly the bytes Assinar returns.
//   verify --inf NAME INPUT
//       OK (exit 0), or FALHOU and MsgErro on a second line when not empty (exit 1).
//   validate --schema FILE INPUT
//       OK (exit 0) or MsgErro (exit 1).
//   batch --pfx FILE --password TEXT --notes N --items M [--out DIR] [--schema FILE]
//       N realistic notes of M items built, signed and validated, timed per note.
//   send --url URL [--body FILE] [--action TEXT] [--mime TEXT] [--auth TEXT]
//        (--pfx FILE --password TEXT | --no-cert) [--ca FILE] [--insecure] [--timeout MS]
//        [--ssl-type NAME] [--thread] [--no-check] [--repeat N]
//       the facade's Enviar (HTTPGet without --body): the reply body to standard output,
//       "http=CODE internal=CODE" to standard error; with --repeat, N sends and a last line
//       "per request MS" (the mean after the first, which opens the connection).
//   ws status|raw|event [options]
//       one service of the NF-e component against any address table (bench_dfe_ws.cpp).
//   certs [--pkcs11 [MODULE]]
//       the tokens' certificates, one tab-separated line each.
// In cert, hash, sign, batch and send, `--pkcs11 [MODULE] --pin PIN --serial HEX` may replace
// `--pfx FILE --password TEXT` (opcoes_token.h). An option the mode does not take is refused with
// "unknown option --x" and exit status 2.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fiscal/component/settings/arquivos_conf.h"
#include "fiscal/nfe/nfe_w.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/webservices/security/dfe_pkcs11.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/transport/dfe_ssl_http_class.h"
#include "nota_exemplo.h"
#include "opcoes_token.h"
#include "platform/text.h"

using namespace fiscal;
using namespace fiscal::webservices;

namespace {

struct Argumentos {
  std::map<std::string, std::string> opcoes;
  std::set<std::string> chaves;
  std::vector<std::string> posicionais;

  bool tem(const std::string& o) const { return opcoes.count(o) > 0; }
  std::string valor(const std::string& o, const std::string& padrao = {}) const {
    auto it = opcoes.find(o);
    return it == opcoes.end() ? padrao : it->second;
  }
  std::string exigir(const std::string& o) const {
    if (!tem(o)) throw std::runtime_error("missing option " + o);
    return valor(o);
  }
  std::string entrada() const {
    if (posicionais.size() != 1) throw std::runtime_error("exactly one input file expected");
    return posicionais[0];
  }
};

// Options that take no value.
const std::set<std::string> kChaves = {"--sign", "--base64", "--no-cert", "--insecure", "--thread", "--no-check"};

// A misspelt or misplaced option is refused (exit status 2) instead of being ignored, so a run
// never measures or checks something else than what was asked.
struct OpcaoDesconhecida : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options each mode takes, flags included; the token's options go with every mode that
// takes a certificate.
// Null for an unknown mode (which gets the usage line).
const std::set<std::string>* opcoesDoModo(const std::string& modo) {
  static const std::set<std::string> token = {"--pkcs11", "--pin", "--serial"};
  auto comToken = [](std::set<std::string> o) {
    o.insert(token.begin(), token.end());
    return o;
  };
  static const std::map<std::string, std::set<std::string>> porModo = {
      {"certs", {"--pkcs11"}},
      {"cert", comToken({"--pfx", "--password"})},
      {"hash", comToken({"--pfx", "--password", "--digest", "--sign", "--base64"})},
      {"sign", comToken({"--pfx", "--password", "--doc", "--inf", "--digest", "--out"})},
      {"verify", {"--inf"}},
      {"validate", {"--schema"}},
      {"batch", comToken({"--pfx", "--password", "--notes", "--items", "--out", "--schema"})},
      {"send", comToken({"--url", "--body", "--action", "--mime", "--auth", "--pfx", "--password", "--no-cert",
                         "--ca", "--insecure", "--timeout", "--ssl-type", "--thread", "--no-check", "--repeat"})},
  };
  auto it = porModo.find(modo);
  return it == porModo.end() ? nullptr : &it->second;
}

Argumentos lerArgumentos(int argc, char** argv) {
  Argumentos a;
  const std::string modo = argc > 1 ? argv[1] : "";
  const std::set<std::string>* aceitas = opcoesDoModo(modo);
  for (int i = 2; i < argc; ++i) {
    const std::string s = argv[i];
    if (aceitas && s.rfind("--", 0) == 0 && !aceitas->count(s)) throw OpcaoDesconhecida("unknown option " + s);
    if (kChaves.count(s)) {
      a.chaves.insert(s);
    } else if (s == "--pkcs11") {
      // MODULE is optional; the last argument of a mode that reads an input file is that file.
      const bool ultimoEhEntrada = (modo == "hash" || modo == "sign") && i + 1 == argc - 1;
      a.opcoes[s] = i + 1 < argc && bench::ehModuloPkcs11(argv[i + 1]) && !ultimoEhEntrada ? argv[++i] : "-";
    } else if (s.rfind("--", 0) == 0) {
      if (i + 1 >= argc) throw std::runtime_error("missing value for " + s);
      a.opcoes[s] = argv[++i];
    } else {
      a.posicionais.push_back(s);
    }
  }
  return a;
}

std::string lerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void gravarArquivo(const std::filesystem::path& caminho, const std::string& bytes) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << bytes;
  if (!f) throw std::runtime_error("cannot write " + caminho.string());
}

TSSLDgst digest(const std::string& nome) {
  if (nome == "md5") return dgstMD5;
  if (nome == "sha1") return dgstSHA1;
  if (nome == "sha256") return dgstSHA256;
  if (nome == "sha512") return dgstSHA512;
  throw std::runtime_error("unknown digest " + nome);
}

void configurar(DFeSSL& ssl) {
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLXmlSignLib(xsLibXml2);
}

// The token back-end on the module given (none or "-": the default module).
void comToken(DFeSSL& ssl, const Argumentos& a) { bench::usarToken(ssl, a.valor("--pkcs11")); }

void comCertificado(DFeSSL& ssl, const Argumentos& a) {
  configurar(ssl);
  if (a.tem("--pkcs11")) {
    comToken(ssl, a);
    ssl.SetNumeroSerie(a.exigir("--serial"));
    ssl.SetSenha(a.exigir("--pin"));
    return;
  }
  ssl.SetArquivoPFX(a.exigir("--pfx"));
  ssl.SetSenha(a.exigir("--password"));
}

int modoCerts(const Argumentos& a) {
  DFeSSL ssl;
  comToken(ssl, a);
  ssl.LerCertificadosStore();
  auto& lista = ssl.ListaCertificados();
  for (size_t i = 0; i < lista.Count(); ++i) {
    const DadosCertificado& d = lista.Objects(i);
    std::cout << d.NumeroSerie << '\t' << d.CNPJ << '\t' << d.RazaoSocial << '\t'
              << platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d.DataVenc) << '\t' << d.Certificadora << '\n';
  }
  return 0;
}

std::string data(const platform::DateTime& d) { return platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d); }

int modoCert(const Argumentos& a) {
  DFeSSL ssl;
  comCertificado(ssl, a);
  ssl.CarregarCertificado();
  const DadosCertificado& d = ssl.DadosCertificado();
  std::cout << "NumeroSerie=" << d.NumeroSerie << "\nThumbPrint=" << d.ThumbPrint << "\nSubjectName=" << d.SubjectName()
            << "\nRazaoSocial=" << d.RazaoSocial << "\nCNPJ=" << d.CNPJ << "\nIssuerName=" << d.IssuerName()
            << "\nCertificadora=" << d.Certificadora << "\nDataInicioValidade=" << data(d.DataInicioValidade)
            << "\nDataVenc=" << data(d.DataVenc)
            << "\nTipo=" << (d.Tipo == tpcA1 ? "A1" : d.Tipo == tpcA3 ? "A3" : "") << "\n";
  return 0;
}

int modoHash(const Argumentos& a) {
  DFeSSL ssl;
  comCertificado(ssl, a);
  std::cout << ssl.CalcHashArquivo(a.entrada(), digest(a.exigir("--digest")),
                                   a.chaves.count("--base64") ? outBase64 : outHexa, a.chaves.count("--sign") > 0)
            << "\n";
  return 0;
}

int modoSign(const Argumentos& a) {
  DFeSSL ssl;
  comCertificado(ssl, a);
  ssl.SSLDgst = digest(a.valor("--digest", "sha1"));
  const std::string assinado = ssl.Assinar(lerArquivo(a.entrada()), a.exigir("--doc"), a.exigir("--inf"));
  if (a.tem("--out"))
    gravarArquivo(a.valor("--out"), assinado);
  else
    std::cout << assinado << std::flush;
  return 0;
}

int modoVerify(const Argumentos& a) {
  DFeSSL ssl;
  configurar(ssl);
  std::string msg;
  if (ssl.VerificarAssinatura(lerArquivo(a.entrada()), msg, a.exigir("--inf"))) {
    std::cout << "OK\n";
    return 0;
  }
  std::cout << "FALHOU\n";
  if (!msg.empty()) std::cout << msg << (msg.back() == '\n' ? "" : "\n");
  return 1;
}

int modoValidate(const Argumentos& a) {
  DFeSSL ssl;
  configurar(ssl);
  std::string msg;
  if (ssl.Validar(lerArquivo(a.entrada()), a.exigir("--schema"), msg)) {
    std::cout << "OK\n";
    return 0;
  }
  std::cout << msg << (!msg.empty() && msg.back() == '\n' ? "" : "\n");
  return 1;
}

using Relogio = std::chrono::steady_clock;
double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int modoBatch(const Argumentos& a) {
  const int notas = std::stoi(a.exigir("--notes"));
  const int itens = std::stoi(a.exigir("--items"));
  if (notas < 1 || itens < 1) throw std::runtime_error("--notes and --items must be at least 1");
  const std::string schema = a.valor("--schema", fiscal::PastaSchemasDoPrograma() + "/nfe_v4.00.xsd");
  if (a.tem("--out")) std::filesystem::create_directories(a.valor("--out"));
  // Zoned date-times with the state's legal offset, whatever this machine's zone.
  TimeZoneConfGlobal().setModoDeteccao(tzPCN);

  DFeSSL ssl;
  comCertificado(ssl, a);
  const auto t0 = Relogio::now();
  ssl.CarregarCertificado();
  const auto t1 = Relogio::now();
  std::string msg;
  ssl.Validar("<carga/>", schema, msg);  // parses the schema, kept for every note
  const auto t2 = Relogio::now();
  std::printf("pfx load %.3f ms, schema parse %.3f ms\n", ms(t1 - t0), ms(t2 - t1));

  std::vector<double> construir, assinar, validar, total;
  size_t bytes = 0;
  bool falhou = false;
  nfe::NFe nota;
  for (int n = 1; n <= notas; ++n) {
    bench::MontarNotaExemplo(nota, n, itens);
    nfe::NFeW w(nota);
    const auto a0 = Relogio::now();
    const bool limpa = w.GerarXml();
    const auto a1 = Relogio::now();
    const std::string assinado = ssl.Assinar(w.XML(), "NFe", "infNFe");
    const auto a2 = Relogio::now();
    const bool valido = ssl.Validar(assinado, schema, msg);
    const auto a3 = Relogio::now();
    construir.push_back(ms(a1 - a0));
    assinar.push_back(ms(a2 - a1));
    validar.push_back(ms(a3 - a2));
    total.push_back(ms(a3 - a0));
    bytes += assinado.size();
    std::printf("nota %d build %.3f sign %.3f validate %.3f total %.3f\n", n, construir.back(), assinar.back(),
                validar.back(), total.back());
    if (!limpa) std::cerr << "note " << n << " alert: " << w.Alertas().front() << '\n';
    if (!valido) std::cerr << "note " << n << " invalid: " << msg << '\n';
    falhou = falhou || !limpa || !valido;
    if (a.tem("--out")) gravarArquivo(std::filesystem::path(a.valor("--out")) / w.ObterNomeArquivo(), assinado);
  }
  std::printf("median build %.3f sign %.3f validate %.3f total %.3f per note (%d items, %zu bytes)\n",
              mediana(construir), mediana(assinar), mediana(validar), mediana(total), itens,
              bytes / static_cast<size_t>(notas));
  return falhou ? 1 : 0;
}

TSSLType tipoSSL(const std::string& nome) {
  static const std::map<std::string, TSSLType> tipos = {
      {"LT_all", LT_all},         {"LT_SSLv2", LT_SSLv2},     {"LT_SSLv3", LT_SSLv3},
      {"LT_TLSv1", LT_TLSv1},     {"LT_TLSv1_1", LT_TLSv1_1}, {"LT_TLSv1_2", LT_TLSv1_2},
      {"LT_TLSv1_3", LT_TLSv1_3}, {"LT_SSHv2", LT_SSHv2}};
  auto it = tipos.find(nome);
  if (it == tipos.end()) throw std::runtime_error("unknown SSL type " + nome);
  return it->second;
}

int modoSend(const Argumentos& a) {
  DFeSSL ssl;
  ssl.SetSSLHttpLib(httpOpenSSL);
  if (a.chaves.count("--no-cert")) {
    ssl.UseCertificateHTTP = false;
  } else {
    comCertificado(ssl, a);
  }
  ssl.ArquivoCAServidor = a.valor("--ca");
  ssl.VerificarServidor = !a.chaves.count("--insecure");
  if (a.tem("--timeout")) ssl.TimeOut = std::stoi(a.valor("--timeout"));
  if (a.tem("--ssl-type")) ssl.SSLType = tipoSSL(a.valor("--ssl-type"));
  ssl.TimeOutPorThread = a.chaves.count("--thread") > 0;
  const std::string corpo = a.tem("--body") ? lerArquivo(a.valor("--body")) : std::string();
  const int vezes = a.tem("--repeat") ? std::max(1, std::stoi(a.valor("--repeat"))) : 1;
  const std::string url = a.exigir("--url");
  std::string resposta;
  std::vector<double> tempos;
  for (int i = 0; i < vezes; ++i) {
    const auto inicio = std::chrono::steady_clock::now();
    try {
      if (corpo.empty()) {
        if (ssl.UseCertificateHTTP) ssl.CarregarCertificadoSeNecessario();
        resposta = ssl.HTTPGet(url);
      } else {
        resposta = ssl.Enviar(corpo, url, a.valor("--action"), a.valor("--mime"), a.valor("--auth"),
                              !a.chaves.count("--no-check"));
      }
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\nhttp=" << ssl.HTTPResultCode() << " internal=" << ssl.InternalErrorCode() << '\n';
      return 1;
    }
    tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
  }
  std::fwrite(resposta.data(), 1, resposta.size(), stdout);
  std::cerr << "http=" << ssl.HTTPResultCode() << " internal=" << ssl.InternalErrorCode() << '\n';
  if (a.tem("--repeat")) {
    double soma = 0;
    for (size_t i = 1; i < tempos.size(); ++i) soma += tempos[i];
    const double media = tempos.size() > 1 ? soma / static_cast<double>(tempos.size() - 1) : tempos[0];
    std::fprintf(stderr, "per request %.3f\n", media);
  }
  return 0;
}

}  // namespace

int modoWs(int argc, char** argv);

int main(int argc, char** argv) {
  const std::string modo = argc > 1 ? argv[1] : "";
  if (modo == "ws") return modoWs(argc, argv);
  try {
    const Argumentos a = lerArgumentos(argc, argv);
    if (modo == "certs") return modoCerts(a);
    if (modo == "cert") return modoCert(a);
    if (modo == "hash") return modoHash(a);
    if (modo == "sign") return modoSign(a);
    if (modo == "verify") return modoVerify(a);
    if (modo == "validate") return modoValidate(a);
    if (modo == "batch") return modoBatch(a);
    if (modo == "send") return modoSend(a);
    std::cerr << "usage: bench_dfe certs|cert|hash|sign|verify|validate|batch|send|ws [options] (see bench/dfe/README.md)\n";
    return 1;
  } catch (const OpcaoDesconhecida& e) {
    std::cerr << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
