// sign --pfx FILE --password TEXT [--out DIR] FILE...
// Each file goes through LoadFromFile into a new NF-e component whose settings are the program's
// defaults (Arquivos.Salvar on, the save folder DIR, the real security facade with the PFX),
// then NotasFiscais::Assinar. For each note it prints FILE<TAB>I<TAB>KEY<TAB>PATH, where PATH is
// the file the signed note was saved to (empty when it was not signed), then one
// FILE<TAB>ERRO<TAB>message line per failure (a note's line names it). Exit status 1 on any
// error, 2 on bad arguments.

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/webservices/services/web_services.h"
#include "modes.h"

namespace bench {

int signMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  std::string pfx, senha, pasta;
  std::vector<std::string> arquivos;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    const bool temValor = i + 1 < args.size();
    if (a == "--pfx" && temValor) pfx = args[++i];
    else if (a == "--password" && temValor) senha = args[++i];
    else if (a == "--out" && temValor) pasta = args[++i];
    else if (a.rfind("--", 0) == 0) {
      err << "unknown option " << a << '\n';
      return 2;
    } else {
      arquivos.push_back(a);
    }
  }
  if (pfx.empty() || arquivos.empty()) {
    err << "usage: bench_component sign --pfx FILE --password TEXT [--out DIR] FILE...\n";
    return 2;
  }

  int falhas = 0;
  for (const std::string& arquivo : arquivos) {
    fiscal::webservices::FabricaServicosNFe fabrica;
    fiscal::FyxoNFe nfe(&fabrica);
    auto& conf = nfe.Configuracoes();
    conf.Arquivos().setSalvar(true);
    if (!pasta.empty()) {
      conf.Arquivos().setPathSalvar(pasta);
      conf.Arquivos().setPathNFe(pasta);
    }
    conf.Geral().setSSLCryptLib(fiscal::cryOpenSSL);
    conf.Geral().setSSLXmlSignLib(fiscal::xsLibXml2);
    conf.Certificados().setArquivoPFX(pfx);
    conf.Certificados().setSenha(senha);
    auto& notas = nfe.NotasFiscais();
    std::string erro;
    try {
      notas.LoadFromFile(arquivo);
      notas.Assinar();
    } catch (const std::exception& e) {
      erro = e.what();
    }
    for (int i = 0; i < notas.Count(); ++i) {
      fiscal::NotaFiscal& n = notas.Items(i);
      const bool assinada = erro.empty() || erro.find("chave " + n.NumID() + ")") == std::string::npos;
      out << arquivo << '\t' << i + 1 << '\t' << n.NumID() << '\t' << (assinada ? n.NomeArq() : "") << '\n';
    }
    if (!erro.empty()) {
      ++falhas;
      size_t de = 0;
      while (de <= erro.size()) {
        const size_t ate = std::min(erro.find("\r\n", de), erro.size());
        if (ate > de) out << arquivo << "\tERRO\t" << erro.substr(de, ate - de) << '\n';
        de = ate + 2;
      }
    }
  }
  return falhas ? 1 : 0;
}

}  // namespace bench
