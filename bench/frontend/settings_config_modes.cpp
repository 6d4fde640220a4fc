// settings --window nfe|nfce|vis-nfe|vis-nfce|config
//   The window's fiscal component as its creation makes it; every setting of its groups as
//   "Group.Setting=value", then SSL.SSLType and the linked DANFE printer's properties.
// config [--set Section.Key=VALUE]... [--gravar] [--validade] [--cnpj] [--store [--pick N]]
//   The settings window: the values typed into the controls of those file keys, then "Gravar",
//   "Data de Validade", "CNPJ" and the store button, in this order.
#include <chrono>
#include <cstdio>

#include "app/janelas.h"
#include "frontend/config/frm_config_nfe.h"
#include "programa.h"
#include "platform/text.h"
#include "settings_table.h"

using namespace benchfe;

namespace {

using Relogio = std::chrono::steady_clock;

// Timings go to standard error, which leaves standard output with the settings and answers only.
void tempo(const char* modo, Relogio::time_point t0) {
  std::fprintf(stderr, "%s: %.1f ms\n", modo, std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
}

// Prints in a fixed order: the settings table, the SSL type, then the printer block, which is left
// out entirely when the component has no DANFE linked.
void imprimirComponente(frontend::ComponenteFiscal& c) {
  // Each entry of bench::ajustes() carries its printed name and the function that reads it from
  // the configuration, so a setting added to that table gets its line here with no other change.
  for (const auto& a : bench::ajustes()) imprimir(std::string(a.nome) + "=" + linha(a.ler(c.Configuracoes())));
  imprimir("SSL.SSLType=" + std::to_string(static_cast<int>(c.SSL_().SSLType)));
  if (const auto* p = c.DANFE()) {
    imprimir(std::string("DANFE.Classe=") + (c.classeDaImpressora() == frontend::ClasseDANFE::A4 ? "A4" : "NFCe"));
    imprimir("DANFE.TipoDANFE=" + std::to_string(static_cast<int>(p->TipoDANFE())));
    imprimir("DANFE.Logo=" + linha(p->Logo));
    imprimir("DANFE.Impressora=" + linha(p->Impressora));
    // The A4 DANFE has no paper width.
    if (const auto* recibo = c.reciboDaJanela())
      imprimir("DANFE.LarguraBobina=" + std::to_string(recibo->LarguraBobina));
  }
}

// The window whose settings a run reads, as the window factory names it.
const char* janelaDeAjustes(frontend::JanelaFiscal j) {
  // There is no default branch, so a compiler that checks enum switches can point out a window
  // added later. ConfigNfe leaves by break and shares the final return, which also covers any
  // value outside the enumerators.
  switch (j) {
    case frontend::JanelaFiscal::CadNfe: return janela::FrmCadNfeDados;
    case frontend::JanelaFiscal::CadNFSe: return janela::FrmCadNFCeDados;
    case frontend::JanelaFiscal::VisNFe: return janela::FrmVisNFe;
    case frontend::JanelaFiscal::VisNFCe: return janela::FrmVisNFCe;
    case frontend::JanelaFiscal::ConfigNfe: break;
  }
  return janela::FrmConfigNfe;
}

}  // namespace

int modoSettings(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  if (args.size() != 2 || args[0] != "--window") throw Uso("settings --window nfe|nfce|vis-nfe|vis-nfce|config");
  const auto janela = frontend::janelaFiscalDeNome(args[1]);
  if (!janela) throw Uso("unknown window: " + args[1]);
  const auto t0 = Relogio::now();
  Programa p(comuns);
  // The settings as that window reads them, for the users who may open it.
  if (recusado(p, janelaDeAjustes(*janela))) return 1;
  // A failure to create the component cleanly does not end the run: the error line comes first,
  // the component is printed all the same, and the exit status becomes 1. This relies on criar
  // handing back a component even when erro is filled.
  frontend::ComponenteDaJanela j = p.componentes->criar(*janela);
  if (!j.erro.empty()) imprimir("erro: " + linhaDoOperador(j.erro));
  imprimirComponente(*j.componente);
  tempo("settings", t0);
  return j.erro.empty() ? 0 : 1;
}

// Parses the whole command line before the program is built, so most usage errors cost no
// start-up. Then it creates the window, types the values, and presses the requested buttons until
// one throws.
int modoConfig(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  std::vector<std::pair<std::string, std::string>> valores;
  bool gravar = false, validade = false, cnpj = false, store = false;
  long long pick = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--gravar") gravar = true;
    else if (a == "--validade") validade = true;
    else if (a == "--cnpj") cnpj = true;
    else if (a == "--store") store = true;
    else if ((a == "--set" || a == "--pick") && i + 1 < args.size()) {
      // A --set or --pick standing last on the line never gets here: without a following value it
      // falls to the final branch and is reported as an unknown option.
      const std::string& v = args[++i];
      if (a == "--pick") {
        const auto n = platform::parseInt(v);
        if (!n || *n < 1) throw Uso("--pick wants a row number from 1");
        pick = *n;
        continue;
      }
      // The first dot must come before the first equals sign, so the value itself may hold either.
      // "A.B=x.y=z" gives key "A.B" and value "x.y=z", while "A=b.c" is refused because its only
      // dot belongs to the value.
      const size_t igual = v.find('='), ponto = v.find('.');
      if (igual == std::string::npos || ponto == std::string::npos || ponto > igual)
        throw Uso("--set wants Section.Key=VALUE");
      valores.emplace_back(v.substr(0, igual), v.substr(igual + 1));
    } else {
      throw Uso("unknown option: " + a);
    }
  }
  if (pick > 0 && !store) throw Uso("--pick goes with --store");

  const auto t0 = Relogio::now();
  Programa p(comuns);
  if (recusado(p, janela::FrmConfigNfe)) return 1;
  FrmConfigNfe janela(*p.fctx, p.ui);
  janela.FormCreate();
  int rc = 0;
  // A read error is shown and remembered in rc, but the values are still typed and the buttons
  // still pressed; the run then ends with 1 even if they all succeed.
  if (!janela.erroLeitura.empty()) {
    imprimir("erro: " + linhaDoOperador(janela.erroLeitura));
    rc = 1;
  }
  // Runs after FormCreate and before any button, so the buttons work on the typed values. Keys are
  // applied in command-line order, and only the first dot splits section from key. A key or value
  // refused with invalid_argument becomes a usage error; other exceptions pass through.
  for (const auto& [chave, valor] : valores) {
    const size_t ponto = chave.find('.');
    try {
      frontend::definirControle(janela.controles, chave.substr(0, ponto), chave.substr(ponto + 1), valor);
    } catch (const std::invalid_argument& e) {
      throw Uso(e.what());
    }
  }
  // Stands in for the operator at the certificate list and must be set before the store button is
  // pressed. It prints the titles and every row, then returns true only for a --pick within the
  // list: --pick 2 selects index 1, while no --pick (-1) or a number past the end cancels.
  janela.mostrarLista = [&](FrSelecionarCertificado& lista) {
    std::string cabecalho;
    for (const auto& t : FrSelecionarCertificado::titulos()) cabecalho += (cabecalho.empty() ? "" : "\t") + t;
    imprimir(cabecalho);
    for (const auto& l : lista.linhas) {
      std::string s;
      for (size_t c = 0; c < l.size(); ++c) s += (c ? "\t" : "") + linha(l[c]);
      imprimir(s);
    }
    if (pick < 1 || pick > static_cast<long long>(lista.linhas.size())) return false;
    lista.linhaSelecionada = static_cast<int>(pick - 1);
    return true;
  };
  const std::pair<bool, void (FrmConfigNfe::*)()> botoes[] = {
      {gravar, &FrmConfigNfe::gravarConfiguracoes},
      {validade, &FrmConfigNfe::mostrarValidadeCertificado},
      {cnpj, &FrmConfigNfe::mostrarCnpjCertificado},
      {store, &FrmConfigNfe::escolherCertificadoDoRepositorio},
  };
  // The array's order decides the order of pressing, whatever order the options were typed in. The
  // first button that throws ends the run with 1, and those after it are not pressed.
  for (const auto& [pressionar, botao] : botoes) {
    if (!pressionar) continue;
    try {
      (janela.*botao)();
    } catch (const std::exception& e) {
      imprimir("erro: " + linhaDoOperador(e.what()));
      tempo("config", t0);
      return 1;
    }
  }
  // Printed after a cancelled list too, showing what the serial number control holds at that
  // point.
  if (store) imprimir("NumSerie=" + linha(janela.controles.NumSerie));
  tempo("config", t0);
  return rc;
}
