// vis-nfe [--id NFE_DADOS_ID] [--from dd/mm/yyyy --to dd/mm/yyyy] ACTION
//   list | status | cancel [--confirm yes|no] [--file FILE] [--lote TEXT] --just TEXT
//   | delete [--confirm yes|no] | cce [--key TEXT] [--lote TEXT] [--autor TEXT] [--seq TEXT] [--text TEXT]
//   | reprint [--file FILE] | print-event [--file FILE] | print
//   | void [--serie N] [--de N] [--ate N] [--just TEXT] [--confirm yes|no]
//   | holes [--void DE-ATE --just TEXT [--confirm yes|no]]
//   cancel acts on the row's own file in Docs; reprint on the note's document in the archive, else
//   this station's file; print-event on the row's events in the archive; --file answers the dialog
//   that opens only when none is found. print is "Imprimir": the list report of the whole
//   selection (the opening's month, or the period searched), previewed. void is "Inutilizar
//   Numeração" as vis-nfce's: the dialog takes the options (a missing one keeps the row's series and
//   number, an empty justification), its question --confirm ("Não", its default, when missing); a
//   range or justification refused ends with 1. holes is "Numeração não utilizada" of the period
//   (this month, or --from/--to): one `livre SERIE=S DE=a ATE=b NOTAS=id,…` line a range, then with
//   --void the range voided from the list as void voids it.
//   The NF-e browser opened as the main window opens it, the period searched, the row selected and
//   the action run as the operator would; then the row and the issuer's last number.
#include <chrono>
#include <cstdio>

#include "frontend/vis/frm_vis_nfe.h"
#include "programa.h"
#include "vis_comum.h"

using namespace benchfe;

int modoVisNfe(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  vis::OpcoesVis o = vis::lerOpcoesVis(args, {{"list", {}},
                                                    {"status", {}},
                                                    {"cancel", {"--confirm", "--file", "--lote", "--just"}},
                                                    {"delete", {"--confirm"}},
                                                    {"cce", {"--key", "--lote", "--autor", "--seq", "--text"}},
                                                    {"reprint", {"--file"}},
                                                    {"print-event", {"--file"}},
                                                    {"print", {}},
                                                    {"void", {"--serie", "--de", "--ate", "--just", "--confirm"}},
                                                    {"holes", {"--void", "--just", "--confirm"}}});
  vis::lerOpcoesHoles(o);
  const auto falta = [&](const char* opcao) {
    if (!o.valores.count(opcao)) throw Uso(o.acao + " wants " + opcao);
  };
  if (o.acao == "cancel") falta("--just");
  if (auto c = o.valores.find("--confirm"); c != o.valores.end() && c->second != "yes" && c->second != "no")
    throw Uso("--confirm wants yes or no");

  // The voiding's question is answered "Não", its default button, unless --confirm says otherwise.
  if (o.acao == "void" && !o.valores.count("--confirm")) o.valores["--confirm"] = "no";
  Programa p(comuns);
  vis::UiVis ui(o, {{FrmVisNFe::kPromptLote, "--lote"},
                    {FrmVisNFe::kPromptJustificativa, "--just"},
                    {FrmVisNFe::kPromptChave, "--key"},
                    {FrmVisNFe::kPromptAutor, "--autor"},
                    {FrmVisNFe::kPromptSequencia, "--seq"},
                    {FrmVisNFe::kPromptCorrecao, "--text"},
                    {FrmVisNFe::kConfirmaExclusao, "--confirm"}},
                comuns.respostas);
  const auto abertura = vis::inicioAbertura();
  FrmVisNFe j(*p.fctx, ui);
  ui.abrir = [&](const std::string& nome, const WindowArgs& argumentos) {
    if (auto r = vis::janelaNumeracaoLivre(o, nome, j.faixasLivres)) return r;
    return vis::dialogoInutilizacao(o, nome, argumentos);
  };
  j.FormCreate();
  j.FormActivate();
  vis::imprimirAbertura(abertura, j);
  // The browser's own handlers refuse an act the user's level does not allow.
  const int rc = vis::executar(o, j, *p.dmDb, 1, [&] { j.pesquisar(); }, [&](const std::string& acao) {
    const auto t0 = std::chrono::steady_clock::now();
    if (acao == "status") j.consultarStatusServico();
    else if (acao == "cancel") j.cancelarNota();
    else if (acao == "delete") j.excluir();
    else if (acao == "cce") j.enviarCartaDeCorrecao();
    else if (acao == "reprint") j.reimprimirDanfe();
    else if (acao == "print-event") j.imprimirEvento();
    else if (acao == "print") j.imprimirLista();
    else if (acao == "void") j.inutilizarNumeracao();
    else if (acao == "holes") j.numeracaoNaoUtilizada();
    else return false;
    // Kept off the standard output, which outside checkers read line by line.
    // A print's time ends with its last page ready, not with the bench writing the pages out.
    const double ms = acao == "print" ? msAtePaginasProntas(*p.preview, t0)
                                      : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "tempo %s_ms=%.2f\n", acao.c_str(), ms);
    return true;
  });
  if (ui.acessoRecusado) return 1;
  // A voiding whose range or justification was refused sent nothing.
  if (rc == 0 && (o.acao == "void" || o.acao == "holes") && !j.recusaInutilizacao.empty()) return 1;
  return rc;
}
