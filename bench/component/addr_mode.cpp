// addr [--ini FILE] [--schemas DIR] (--all | MODEL AUTHORITY ENV SERVICE VERSION)
// The full address lookup of a new NF-e component, one line per lookup:
// MODEL AUTHORITY ENV SERVICE VERSION VERSION_FOUND URL SERVICE_NAME SOAP_ACTION (tab-separated), or
// MODEL AUTHORITY ENV SERVICE VERSION ERRO message when the lookup raises.

#include <chrono>
#include <exception>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/settings/arquivos_conf.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "modes.h"
#include "platform/text.h"

namespace bench {

namespace {

using Relogio = std::chrono::steady_clock;

// One lookup as typed on the command line. The version stays text so that the output can echo it
// unchanged.
struct Pedido {
  std::string modelo, autoridade, ambiente, servico, versao;
};

// The list for --all: 2 models, 32 authorities and 2 environments make 128 lookups for each
// service, all at version 4.00.
std::vector<Pedido> todos() {
  const char* const autoridades[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG",
                                     "MS", "MT", "PA", "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR",
                                     "RS", "SC", "SE", "SP", "TO", "SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"};
  std::vector<std::string> servicos;
  std::set<std::string> vistos;
  // Walks the layout enum by number, so it covers whatever lies between these two values, both
  // included.
  for (int l = fiscal::LayNfeRecepcao; l <= fiscal::LayURLConsultaNFCe; ++l) {
    const std::string nome = fiscal::LayOutToServico(static_cast<fiscal::TLayOut>(l));
    // Layouts without a service name are left out, and a name shared by several layouts is kept
    // once, at its first place.
    if (!nome.empty() && vistos.insert(nome).second) servicos.push_back(nome);
  }
  servicos.push_back("URL-QRCode");
  servicos.push_back("URL-ConsultaNFCe");
  std::vector<Pedido> out;
  for (const char* modelo : {"NFe", "NFCe"})
    for (const char* aut : autoridades)
      for (const char* amb : {"P", "H"})
        for (const auto& s : servicos) out.push_back({modelo, aut, amb, s, "4.00"});
  return out;
}

}  // namespace

int addrMode(std::span<char*> args, std::ostream& out, std::ostream& err) {
  std::string ini, schemas = fiscal::PastaSchemasDoPrograma();
  bool tudo = false;
  std::vector<std::string> posicionais;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    if (a == "--all") {
      tudo = true;
    } else if (a == "--ini" || a == "--schemas") {
      // The option takes the next argument whatever it looks like, even one starting with "--";
      // only the end of the line is an error here.
      if (i + 1 >= args.size()) {
        err << a << " wants a value\n";
        return 2;
      }
      (a == "--ini" ? ini : schemas) = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      err << "unknown option " << a << '\n';
      return 2;
    } else {
      posicionais.push_back(a);
    }
  }
  std::vector<Pedido> pedidos;
  // --all together with positional arguments is a usage error, as is any number of them other than
  // five.
  if (tudo && posicionais.empty()) {
    pedidos = todos();
  } else if (!tudo && posicionais.size() == 5) {
    pedidos.push_back({posicionais[0], posicionais[1], posicionais[2], posicionais[3], posicionais[4]});
  } else {
    err << "usage: bench_component addr [--ini FILE] [--schemas DIR] (--all | MODEL AUTHORITY ENV SERVICE VERSION)\n";
    return 2;
  }
  // Checked for the whole list before anything is loaded, because the lookups below treat any
  // model but NFCe as NFe and any environment but P as homologation. Authority, service and
  // version are not checked here.
  for (const auto& p : pedidos)
    if ((p.modelo != "NFe" && p.modelo != "NFCe") || (p.ambiente != "P" && p.ambiente != "H")) {
      err << "MODEL is NFe or NFCe, ENV is P or H\n";
      return 2;
    }

  try {
    fiscal::FyxoNFe nfe;
    nfe.Configuracoes().Arquivos().setPathSchemas(schemas);
    if (!ini.empty()) nfe.Configuracoes().Arquivos().setIniServicos(ini);

    const auto t0 = Relogio::now();
    // The schema folder and the INI choice are set before this load, which is timed apart from the
    // lookups.
    nfe.LerParamsIni(true);
    const auto t1 = Relogio::now();

    // The first lookup also lists the schema folder once; the rest are timed apart.
    std::chrono::nanoseconds emBusca{0}, primeira{0};
    bool ePrimeira = true;
    for (const auto& p : pedidos) {
      out << p.modelo << '\t' << p.autoridade << '\t' << p.ambiente << '\t' << p.servico << '\t' << p.versao << '\t';
      // The parser reads a decimal comma, so "4.00" becomes "4,00" and then 4.0; a version that
      // does not parse is looked up as 0. The lookup receives this variable and it is printed
      // afterwards as VERSION_FOUND.
      double versao = platform::parseFloatBr(platform::replaceAll(p.versao, ".", ",")).value_or(0);
      std::string url, servico, soap;
      const auto a = Relogio::now();
      // The request's columns are already written, so each outcome only finishes the same line,
      // and a failed lookup does not stop the ones after it.
      try {
        nfe.Configuracoes().Geral().setModeloDF(p.modelo == "NFCe" ? fiscal::moNFCe : fiscal::moNFe);
        nfe.LerServicoDeParams(p.modelo, p.autoridade, p.ambiente == "P" ? fiscal::taProducao : fiscal::taHomologacao,
                               p.servico, versao, url, servico, soap);
        (ePrimeira ? primeira : emBusca) += Relogio::now() - a;
        // Cleared on failure too, so exactly one lookup counts as the first. The time is added
        // before the result is printed, which keeps formatting out of the measure.
        ePrimeira = false;
        out << platform::formatFixed(versao, 2, '.') << '\t' << url << '\t' << servico << '\t' << soap << '\n';
      } catch (const std::exception& e) {
        (ePrimeira ? primeira : emBusca) += Relogio::now() - a;
        ePrimeira = false;
        // Line breaks and tabs in the message become spaces, since a tab would split the column.
        out << "ERRO\t" << platform::replaceAll(platform::replaceAll(e.what(), "\r\n", " "), "\t", " ") << '\n';
      }
    }
    const auto us = [](auto d) { return std::chrono::duration<double, std::micro>(d).count(); };
    err << "table loaded and parsed: " << us(t1 - t0) / 1000 << " ms; first lookup (lists the schema folder): "
        << us(primeira) << " us";
    // The first lookup is left out of the average: with 128 requests the sum is divided by 127,
    // and a single request prints no average.
    if (pedidos.size() > 1)
      err << "; " << pedidos.size() - 1 << " more lookups, " << us(emBusca) / static_cast<double>(pedidos.size() - 1)
          << " us per lookup";
    err << '\n';
    // Lookups that raised still end with 0, their ERRO lines being the result; 1 is for a failure
    // outside the lookups, such as the table's loading.
    return 0;
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
}

}  // namespace bench
