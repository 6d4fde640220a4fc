// vis-nfce [--id NFE_DADOS_ID] [--from dd/mm/yyyy --to dd/mm/yyyy] ACTION [options]
//   The NFC-e list opened as the main window opens it, the period searched, the row of the id
//   selected and the action run as the operator runs it from the bar or the grid's popup:
//   list, status, cancel [--confirm yes|no] [--file FILE] [--lote TEXT] --just TEXT, reprint [--file FILE],
//   reprint-file --file FILE,
//   void [--serie N] [--de N] [--ate N] [--just TEXT] [--confirm yes|no], resend, resend-toolbar,
//   holes [--void DE-ATE --just TEXT [--confirm yes|no]] ("Numeração não utilizada": one `livre` line a
//   range, then with --void that range voided as void voids it; its time as "tempo holes_ms=" on
//   standard error),
//   download, repair, validade, print ("Imprimir": the list report of the whole selection, its time
//   as "tempo print_ms=" on standard error). void's dialog takes the options (a missing one keeps the dialog's
//   proposal: the row's series and number, an empty justification) and its question --confirm
//   ("Não", its default, when missing). Then the row read again (for repair,
//   the row recorded) and the issuer's last NFC-e number. cancel and reprint act on the row's own file
//   in Docs; --file answers the dialog that opens only when it is missing.
#include <chrono>
#include <cstdio>
#include <QSqlQuery>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/janelas.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "programa.h"
#include "vis_comum.h"

using namespace benchfe;

int modoVisNfce(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  const std::map<std::string, std::set<std::string>> acoes = {
      {"list", {}},         {"status", {}},
      {"cancel", {"--confirm", "--file", "--lote", "--just"}},
      {"reprint", {"--file"}},      {"reprint-file", {"--file"}},
      {"void", {"--serie", "--de", "--ate", "--just", "--confirm"}},
      {"resend", {}},
      {"resend-toolbar", {}}, {"download", {}},
      {"repair", {}},       {"validade", {}},
      {"print", {}},        {"holes", {"--void", "--just", "--confirm"}},
  };
  vis::OpcoesVis o = vis::lerOpcoesVis(args, acoes);
  if (o.acao == "cancel" && !o.valores.count("--just")) throw Uso("cancel wants --just TEXT");
  if (o.acao == "reprint-file" && !o.valores.count("--file")) throw Uso("reprint-file wants --file FILE");

  // The voiding's question is answered "Não", its default button, unless --confirm says otherwise.
  if (o.acao == "void" && !o.valores.count("--confirm")) o.valores["--confirm"] = "no";
  vis::lerOpcoesHoles(o);
  Programa p(comuns);
  vis::UiVis ui(o, {{"Identificador de controle do Lote de envio do Evento", "--lote"}, {"Justificativa", "--just"}},
                comuns.respostas);
  // The voiding dialog: each box its option, else the list's proposal.
  const auto abertura = vis::inicioAbertura();
  FrmVisNFCe j(*p.fctx, ui);
  ui.abrir = [&](const std::string& nome, const WindowArgs& argumentos) {
    if (auto r = vis::janelaNumeracaoLivre(o, nome, j.faixasLivres)) return r;
    return vis::dialogoInutilizacao(o, nome, argumentos);
  };
  j.FormCreate();
  if (!j.erroLeitura.empty()) ui.error(j.erroLeitura);
  j.FormActivate();
  // As the list's window tells a level-1 user at its opening.
  j.avisarNotasARecuperar();
  vis::imprimirAbertura(abertura, j);
  // A resend ends well only with the note authorised (also when its file could not be written).
  std::optional<long long> reenviada;
  const int rc = vis::executar(o, j, *p.dmDb, 4, [&] { j.pesquisar(); }, [&](const std::string& a) {
    if (a == "resend" || a == "resend-toolbar") reenviada = j.campo("NFE_DADOS_ID").toLongLong();
    if (a == "status") {
      j.consultarStatusServico();
    } else if (a == "cancel") {
      j.cancelarNFCe();
    } else if (a == "reprint") {
      j.reimprimirCupom();
    } else if (a == "reprint-file") {
      j.reimprimirPorXml();
    } else if (a == "void") {
      j.inutilizarNumeracao();
    } else if (a == "holes") {
      // Kept off the standard output, which outside checkers read line by line.
      const auto t0 = std::chrono::steady_clock::now();
      j.numeracaoNaoUtilizada();
      std::fprintf(stderr, "tempo holes_ms=%.2f\n",
                   std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    } else if (a == "resend") {
      // The popup offers it only on rows not yet authorised.
      j.prepararMenuDaGrade();
      if (!j.TrSefazVisible) throw std::runtime_error("menu");
      j.transmitirParaSefaz();
    } else if (a == "resend-toolbar") {
      j.reenviarNota();
    } else if (a == "download") {
      j.baixarXml();
    } else if (a == "repair") {
      j.repararDuplicidade();
      // The line printed after the action is the recorded row's.
      if (j.idRecuperado > 0) o.id = j.idRecuperado;
    } else if (a == "validade") {
      j.mostrarValidadeCertificado();
    } else if (a == "print") {
      // "Imprimir": the list's whole selection; the preview's pages go to --preview-pdf.
      const auto t0 = std::chrono::steady_clock::now();
      j.imprimirLista();
      // Kept off the standard output, which outside checkers read line by line.
      std::fprintf(stderr, "tempo print_ms=%.2f\n", msAtePaginasProntas(*p.preview, t0));
    } else {
      return false;
    }
    return true;
  });
  // An act the list's own handler refused for the user's level.
  if (ui.acessoRecusado) return 1;
  // A voiding whose range or justification was refused sent nothing.
  if (rc == 0 && (o.acao == "void" || o.acao == "holes") && !j.recusaInutilizacao.empty()) return 1;
  if (rc == 0 && reenviada) {
    QSqlQuery q = p.dmDb->session().execBound("select EMITIDA from nfe_dados where NFE_DADOS_ID = ?", {*reenviada});
    if (!q.next() || q.value(0).toString() != "S") return 1;
  }
  return rc;
}
