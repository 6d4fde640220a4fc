// bench_dfe ws SERVICE: one service of the NF-e component against any address table.
//
//   ws status|raw --services FILE [--uf XX] [--amb 1|2] [--model 55|65] [--versao 4.00|3.10]
//      (--pfx FILE --password TEXT | --pkcs11 [MODULE] --pin PIN --serial HEX) [--ca FILE] [--insecure]
//      [--schemas DIR (default: the program's bundled schemas)] [--save DIR] [--timeout MS] [--repeat N] [--integrador DIR [--integrador-timeout S]]
//   --integrador links the component to an integrator whose folders are DIR/Input, DIR/Output and
//   DIR/Backup: NFC-e requests (--model 65) of every service go through it instead of HTTPS.
//   raw also takes --url URL --action TEXT --xml FILE and prints RetWS.
//   event also takes --ini FILE [--cce]: the event batch as INI (every event a correction letter
//   with --cce), sent with its idLote; after the service's fields one line per event:
//   evento=ID cStat=N xMotivo=TEXT nProt=N arquivo=PATH (arquivo empty when no file was written).
//   void, registry, csc and dist: bench_dfe_ws_servicos.cpp.
//   send, receipt and query: bench_dfe_ws_envio.cpp.
// Prints the service's result fields as Name=value lines, then Msg= (CR LF written as \n).
// Exit status 0 when Executar returned true, 1 when false, 2 when it raised.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/webservices/integrator/fyxo_integrador.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "fiscal/webservices/services/web_services.h"
#include "bench_dfe_ws_envio.h"
#include "bench_dfe_ws_servicos.h"
#include "opcoes_token.h"

namespace {

using namespace fiscal;
using namespace fiscal::webservices;

std::string dataHora(const platform::DateTime& d) {
  if (d.isNull()) return {};
  char t[32];
  std::snprintf(t, sizeof t, "%04d-%02d-%02dT%02d:%02d:%02d", d.date.year, d.date.month, d.date.day, d.time.hour,
                d.time.minute, d.time.second);
  return t;
}

std::string linhaUnica(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      r += "\\n";
      ++i;
    } else if (s[i] == '\n') {
      r += "\\n";
    } else {
      r += s[i];
    }
  }
  return r;
}

std::string lerArquivoWs(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// Every option that takes a value in some service; any other is refused, so a misspelt option
// is never silently ignored.
const std::set<std::string> kOpcoesComValor = {
    "--action", "--amb", "--ano", "--ca", "--cad-uf", "--cnpj", "--cpf", "--csc", "--docs", "--fim", "--id",
    "--ie", "--ini", "--integrador", "--integrador-timeout", "--items", "--just", "--key", "--lote", "--model",
    "--nsu", "--op", "--password", "--pfx", "--pin", "--raiz", "--recibo", "--repeat", "--save", "--schemas",
    "--serial", "--serie", "--services", "--timeout", "--uf", "--uf-autor", "--ult-nsu", "--url", "--versao",
    "--xml", "--then-pfx", "--then-password"};

int modoWs(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_dfe ws status|raw|event|void|registry|csc|dist [options]\n";
    return 2;
  }
  const std::string servicoNome = argv[2];
  std::map<std::string, std::string> op;
  bool inseguro = false;
  bool cartaCorrecao = false;
  std::set<std::string> opcoes;
  std::vector<std::string> arquivos;
  for (int i = 3; i < argc; ++i) {
    std::string s = argv[i];
    if (s == "--insecure") {
      inseguro = true;
    } else if (s == "--pkcs11") {
      op[s] = i + 1 < argc && bench::ehModuloPkcs11(argv[i + 1]) ? argv[++i] : "-";
    } else if (s == "--cce") {
      cartaCorrecao = true;
    } else if (s == "--sync" || s == "--zip" || s == "--events") {
      opcoes.insert(s);
    } else if (servicoNome == "send" && s.rfind("--", 0) != 0) {
      arquivos.push_back(s);
    } else if (s.rfind("--", 0) == 0 && i + 1 < argc && kOpcoesComValor.count(s)) {
      op[s] = argv[++i];
    } else {
      std::cerr << (s.rfind("--", 0) == 0 ? "unknown option " : "unexpected argument ") << s << '\n';
      return 2;
    }
  }
  auto valor = [&](const std::string& k, const std::string& padrao = {}) {
    auto it = op.find(k);
    return it == op.end() ? padrao : it->second;
  };

  FabricaServicosNFe fabrica;
  std::unique_ptr<FyxoIntegrador> integrador;
  FyxoNFe nfe(&fabrica);
  auto& conf = nfe.Configuracoes();
  try {
    conf.Arquivos().setIniServicos(valor("--services"));
    conf.WebServices().setUF(valor("--uf", "SP"));
    conf.WebServices().setAmbiente(valor("--amb", "2") == "1" ? taProducao : taHomologacao);
    conf.Geral().setModeloDF(valor("--model", "55") == "65" ? moNFCe : moNFe);
    const std::string versao = valor("--versao", "4.00");
    conf.Geral().setVersaoDF(versao == "3.10" ? ve310 : versao == "3.00" ? ve300 : versao == "2.00" ? ve200 : ve400);
    if (op.count("--schemas")) conf.Arquivos().setPathSchemas(valor("--schemas"));
    const bool salvar = op.count("--save") > 0;
    conf.Geral().setSalvar(salvar);
    conf.WebServices().setSalvar(salvar);
    conf.Arquivos().setSalvar(salvar);
    conf.Arquivos().setSalvarEvento(salvar);
    if (salvar) conf.Arquivos().setPathSalvar(valor("--save"));
    DFeSSL& ssl = dynamic_cast<DFeSSLComponente&>(nfe.SSL()).SSL();
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetSSLHttpLib(httpOpenSSL);
    // The certificate goes through the settings, as the program sets it, so the services check
    // its expiry before sending as they do in the program.
    auto& certificados = conf.Certificados();
    if (op.count("--pkcs11")) {
      bench::usarToken(ssl, valor("--pkcs11"));
      certificados.setNumeroSerie(valor("--serial"));
      certificados.setSenha(valor("--pin"));
    } else {
      certificados.setArquivoPFX(valor("--pfx"));
      certificados.setSenha(valor("--password"));
    }
    ssl.ArquivoCAServidor = valor("--ca");
    ssl.VerificarServidor = !inseguro;
    if (op.count("--timeout")) ssl.TimeOut = std::stoi(valor("--timeout"));
    if (op.count("--integrador")) {
      // The integrator program's folders under DIR; NFC-e requests go through them.
      const std::string pasta = valor("--integrador");
      integrador = std::make_unique<FyxoIntegrador>();
      integrador->SetPastaInput(pasta + "/Input");
      integrador->SetPastaOutput(pasta + "/Output");
      integrador->SetPastaBackup(pasta + "/Backup");
      if (op.count("--integrador-timeout")) integrador->SetTimeout(std::stoi(valor("--integrador-timeout")));
      nfe.SetIntegrador(integrador.get());
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 2;
  }

  if (EhServicoWsDocumentos(servicoNome)) return ModoWsDocumentos(servicoNome, nfe, op);
  if (EhServicoWsEnvio(servicoNome)) return ModoWsEnvio(servicoNome, nfe, op, opcoes, arquivos);
  auto& ws = dynamic_cast<WebServices&>(*nfe.WebServices());
  auto& lote = dynamic_cast<EventoNFeComponente&>(*nfe.EventoNFe()).Modelo();
  if (servicoNome == "event") {
    try {
      lote.LerFromIni(valor("--ini"), cartaCorrecao);
      // The INI carries no environment: the settings' one, as the component's event call sets it.
      for (auto& e : lote.Evento) e.InfEvento.tpAmb = conf.WebServices().Ambiente();
      ws.EnvEvento().idLote = lote.idLote;
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      return 2;
    }
  }
  const int repeticoes = std::max(1, std::stoi(valor("--repeat", "1")));
  std::vector<double> tempos;
  bool resultado = false;
  try {
    for (int i = 0; i < repeticoes; ++i) {
      auto inicio = std::chrono::steady_clock::now();
      if (servicoNome == "status") {
        resultado = ws.StatusServico().Executar();
      } else if (servicoNome == "raw") {
        auto& envio = ws.EnvioWebService();
        envio.URLEnvio = valor("--url");
        envio.SoapActionEnvio = valor("--action");
        envio.XMLEnvio = lerArquivoWs(valor("--xml"));
        resultado = envio.Executar();
      } else if (servicoNome == "event") {
        resultado = ws.EnvEvento().Executar();
      } else {
        std::cerr << "unknown service " << servicoNome << '\n';
        return 2;
      }
      tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 2;
  }

  if (servicoNome == "status") {
    auto& s = ws.StatusServico();
    std::cout << "versao=" << s.versao << "\ntpAmb=" << TpAmbToStr(s.tpAmb) << "\nverAplic=" << s.verAplic
              << "\ncStat=" << s.cStat << "\nxMotivo=" << s.xMotivo << "\ncUF=" << s.cUF
              << "\ndhRecbto=" << dataHora(s.dhRecbto) << "\nTMed=" << s.TMed
              << "\ndhRetorno=" << dataHora(s.dhRetorno) << "\nxObs=" << s.xObs << "\nMsg=" << linhaUnica(s.Msg)
              << '\n';
  } else if (servicoNome == "event") {
    auto& s = ws.EnvEvento();
    std::cout << "idLote=" << s.idLote << "\ntpAmb=" << TpAmbToStr(s.TpAmb()) << "\ncStat=" << s.cStat()
              << "\nxMotivo=" << s.xMotivo() << "\nMsg=" << linhaUnica(s.Msg) << '\n';
    for (const auto& e : lote.Evento) {
      const auto& r = e.RetInfEvento;
      std::cout << "evento=" << e.InfEvento.id << " cStat=" << r.cStat << " xMotivo=" << linhaUnica(r.xMotivo)
                << " nProt=" << r.nProt << " arquivo=" << r.NomeArquivo << '\n';
    }
  } else {
    auto& s = ws.EnvioWebService();
    std::cout << "Versao=" << s.Versao() << "\nRetWS=" << linhaUnica(s.RetWS) << "\nMsg=" << linhaUnica(s.Msg) << '\n';
  }
  if (repeticoes > 1) {
    double soma = 0;
    for (size_t i = 1; i < tempos.size(); ++i) soma += tempos[i];
    std::fprintf(stderr, "per call %.3f\n", soma / static_cast<double>(tempos.size() - 1));
  }
  return resultado ? 0 : 1;
}
