// bench_dfe ws send|receipt|query:
//   ws send --lote N [--sync] [--zip] FILE...   each file loaded into the
//   component's notes (an
//       unsigned note is signed with the certificate given), sent through
//       Envia; after the services' fields one line per note: chave=KEY nNF=N
//       cStat=N nProt=N xMotivo=TEXT. With --repeat the notes are loaded again,
//       unsigned as in their files, before each send; --then-pfx FILE
//       [--then-password TEXT] changes the certificate after the first request.
//   ws receipt --recibo N                        the single receipt query.
//   ws query --key KEY [--events]                the protocol query
//   (ExtrairEventos with --events).
//   --id N --csc TEXT: the NFC-e security code that signs the QR code (a test
//   code by default).

#include "bench_dfe_ws_envio.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/webservices/services/web_services.h"

namespace {

using namespace fiscal;
using namespace fiscal::webservices;

std::string valor(const std::map<std::string, std::string> &op,
                  const std::string &k, const std::string &padrao = {}) {
  auto it = op.find(k);
  return it == op.end() ? padrao : it->second;
}

std::string linha(const std::string &s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r')
      continue;
    r += s[i] == '\n' ? std::string("\\n") : std::string(1, s[i]);
  }
  return r;
}

std::string dataHora(const platform::DateTime &d) {
  if (d.isNull())
    return {};
  char t[32];
  std::snprintf(t, sizeof t, "%04d-%02d-%02dT%02d:%02d:%02d", d.date.year,
                d.date.month, d.date.day, d.time.hour, d.time.minute,
                d.time.second);
  return t;
}

} // namespace

bool EhServicoWsEnvio(const std::string &nome) {
  return nome == "send" || nome == "receipt" || nome == "query";
}

int ModoWsEnvio(const std::string &nome, FyxoNFe &nfe,
                const std::map<std::string, std::string> &op,
                const std::set<std::string> &opcoes,
                const std::vector<std::string> &arquivos) {
  auto &ws = dynamic_cast<WebServices &>(*nfe.WebServices());
  auto &conf = nfe.Configuracoes();
  conf.Geral().setIdCSC(valor(op, "--id", "1"));
  conf.Geral().setCSC(
      valor(op, "--csc", "123456789012345678901234567890123456"));
  const int repeticoes = std::max(1, std::stoi(valor(op, "--repeat", "1")));
  std::vector<double> tempos;
  bool resultado = false;
  try {
    for (int i = 0; i < repeticoes; ++i) {
      if (i == 1 && op.count("--then-pfx")) {
        // The certificate renewed after the first request, as a window sets it, on the same
        // component and facade: the next requests must present the new one.
        conf.Certificados().setArquivoPFX(valor(op, "--then-pfx"));
        conf.Certificados().setSenha(valor(op, "--then-password", valor(op, "--password")));
      }
      if (nome == "send") {
        nfe.NotasFiscais().Clear();
        for (const auto &arquivo : arquivos)
          nfe.NotasFiscais().LoadFromFile(arquivo);
      }
      const auto inicio = std::chrono::steady_clock::now();
      if (nome == "send") {
        resultado =
            ws.Envia(valor(op, "--lote", "1"), opcoes.count("--sync") > 0,
                     opcoes.count("--zip") > 0);
      } else if (nome == "receipt") {
        ws.Recibo().SetRecibo(valor(op, "--recibo"));
        resultado = ws.Recibo().Executar();
      } else {
        ws.Consulta().SetNFeChave(valor(op, "--key"));
        ws.Consulta().ExtrairEventos = opcoes.count("--events") > 0;
        resultado = ws.Consulta().Executar();
      }
      tempos.push_back(std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now() - inicio)
                           .count());
    }
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 2;
  }

  if (nome == "send") {
    auto &e = ws.Enviar();
    auto &r = ws.Retorno();
    std::cout << "Lote=" << e.Lote() << "\nRecibo=" << e.Recibo()
              << "\ncStat=" << e.cStat() << "\nxMotivo=" << linha(e.xMotivo())
              << "\nProtocolo=" << e.Protocolo()
              << "\ndhRecbto=" << dataHora(e.dhRecbto())
              << "\nMsg=" << linha(e.Msg) << "\nRetorno.cStat=" << r.cStat()
              << "\nRetorno.Protocolo=" << r.Protocolo()
              << "\nRetorno.Msg=" << linha(r.Msg) << '\n';
    for (int i = 0; i < nfe.NotasFiscais().Count(); ++i) {
      const NotaFiscal &n = nfe.NotasFiscais().Items(i);
      std::cout << "chave=" << n.NumID() << " nNF=" << n.NFe().Ide.nNF
                << " cStat=" << n.cStat() << " nProt=" << n.NFe().procNFe.nProt
                << " xMotivo=" << linha(n.Msg()) << '\n';
    }
  } else if (nome == "receipt") {
    auto &s = ws.Recibo();
    std::cout << "versao=" << s.versao() << "\ntpAmb=" << TpAmbToStr(s.TpAmb())
              << "\nverAplic=" << s.verAplic() << "\nRecibo=" << s.Recibo()
              << "\ncStat=" << s.cStat() << "\nxMotivo=" << linha(s.xMotivo())
              << "\ncUF=" << s.cUF() << "\nMsg=" << linha(s.Msg) << '\n';
    for (const auto &p : s.NFeRetorno().ProtDFe)
      std::cout << "chave=" << p.chDFe << " cStat=" << p.cStat
                << " nProt=" << p.nProt << " xMotivo=" << linha(p.xMotivo)
                << '\n';
  } else {
    auto &s = ws.Consulta();
    std::cout << "versao=" << s.versao() << "\ntpAmb=" << TpAmbToStr(s.TpAmb())
              << "\nverAplic=" << s.verAplic() << "\ncStat=" << s.cStat()
              << "\nxMotivo=" << linha(s.XMotivo()) << "\ncUF=" << s.cUF()
              << "\nchNFe=" << s.NFeChave() << "\nProtocolo=" << s.Protocolo()
              << "\ndhRecbto=" << dataHora(s.DhRecbto())
              << "\ndigVal=" << s.protNFe().digVal
              << "\neventos=" << s.procEventoNFe().Count()
              << "\nMsg=" << linha(s.Msg) << '\n';
  }
  if (repeticoes > 1) {
    double soma = 0;
    for (size_t i = 1; i < tempos.size(); ++i)
      soma += tempos[i];
    std::fprintf(stderr, "per call %.3f\n",
                 soma / static_cast<double>(tempos.size() - 1));
  }
  return resultado ? 0 : 1;
}
