#pragma once
// What the two browser modes (vis-nfe, vis-nfce) share: their command line
// ([--id NFE_DADOS_ID] [--from dd/mm/yyyy --to dd/mm/yyyy] ACTION [the action's options]), the
// operator who answers each question from the option named for it, the row selected by its id,
// and the lines printed: `list` rows, then after an action the row read again from the table and
// the issuer's last number.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ui.h"
#include "app/escolhas_operador.h"
#include "frontend/vis/numeracao_livre.h"
#include "platform/datetime.h"

class DmDb;
class FrmVisMod;

namespace benchfe::vis {

struct OpcoesVis {
  std::optional<long long> id;              // --id
  std::optional<platform::Date> de, ate;    // --from, --to (both or neither)
  std::string acao;                         // ACTION
  std::map<std::string, std::string> valores;  // the action's options, "--file" → value
};

// Reads the browser command line (after the options every mode takes). `acoes`: each action and
// the options it takes; an unknown action or option is a usage error.
OpcoesVis lerOpcoesVis(std::vector<std::string> args, const std::map<std::string, std::set<std::string>>& acoes);

// The operator of a browser run. An input box whose prompt names an option takes that option's
// value, else its own default; a confirmation takes yes/no from its option (Yes, the dialog's
// default button, when missing); a file dialog takes --file or is cancelled; the period dialog
// takes --from/--to. Every text shown is printed as the other modes print it.
// A question whose default is "Não" (the cancellation's confirmation) takes --confirm (yes when
// missing). A box that opens again after a refusal takes the next --resposta, or is cancelled
// when none is left, so a refused value never loops.
class UiVis : public Ui, public UiEscolhas {
 public:
  // `opcaoDoTexto`: a prompt or question text → the option that answers it.
  UiVis(const OpcoesVis& opcoes, std::map<std::string, std::string> opcaoDoTexto,
        std::deque<std::string> respostas = {});

  void message(const std::string& text, Icon icon, const std::string& caption) override;
  bool confirm(const std::string& text, const std::string& caption) override;
  bool confirmDefaultNo(const std::string& text, const std::string& caption) override;
  std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& value) override;
  std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                       const std::string& value) override {
    return inputBox(caption, prompt, value);
  }
  std::optional<std::string> pickOpenFile(const std::string& caption, const std::string& filter,
                                          const std::string& folder) override;
  std::optional<std::string> pickSaveFile(const std::string& caption, const std::string& filter,
                                          const std::string& fileName) override;
  std::optional<std::string> pickFolder(const std::string& caption, const std::string& folder) override;
  // The period dialog answers from --from/--to; any other window is printed and ends cancelled,
  // unless `abrir` (set by a mode) opens it.
  WindowResult openWindow(const std::string& window, const WindowArgs& args) override;
  std::function<std::optional<WindowResult>(const std::string&, const WindowArgs&)> abrir;
  // The program refused an act for the user's level (its refusal shown): the run ends with 1.
  bool acessoRecusado = false;

 private:
  std::optional<std::string> opcao(const std::string& texto) const;
  std::optional<std::string> arquivo(const std::string& caption);

  const OpcoesVis& opcoes_;
  std::map<std::string, std::string> opcaoDoTexto_;
  std::deque<std::string> respostas_;
  std::set<std::string> jaPerguntados_;
};

// The voiding dialog "Inutilizar Numeração" of either browser answered from the run's options:
// each box its option (--serie, --de, --ate, --just), else the browser's proposal, printed as
// `janela: FrmInutilizarNFCe -> série S, de N a N, justificativa TEXT`. Any other window: nothing.
std::optional<WindowResult> dialogoInutilizacao(const OpcoesVis& opcoes, const std::string& nome,
                                                const WindowArgs& args);

// "Numeração não utilizada" of either browser (`holes [--void DE-ATE --just TEXT [--confirm yes|no]]`):
// when its window opens, one line per range of `faixas`, `livre SERIE=S DE=a ATE=b NOTAS=id,id…`
// tab-separated (the ids of the range's refused or never sent rows); the window picks the range
// --void names (ends cancelled without it; a --void that is no range of the list is an error). Any
// other window: nothing.
std::optional<WindowResult> janelaNumeracaoLivre(const OpcoesVis& opcoes, const std::string& nome,
                                                 const std::vector<frontend::vis::FaixaLivre>& faixas);
// The options of `holes`: --void DE-ATE read (a usage error otherwise); --confirm "no" when missing.
void lerOpcoesHoles(OpcoesVis& opcoes);

// The opening of a browser, timed from the opener (the window made, its settings read) to the list
// shown: `abertura: <ms> ms, <rows> linhas` on the standard error, which outside checkers of the
// standard output do not read.
std::chrono::steady_clock::time_point inicioAbertura();
void imprimirAbertura(std::chrono::steady_clock::time_point inicio, const FrmVisMod& lista);

// The run of one browser: the period searched when given (through `pesquisar`, the browser's
// "&Pesquisar"), the row of --id selected (without it, the first row), the action run (`list`
// prints the rows), then the `linha` and `nfe_info` lines. `acao` runs an action other than
// `list` and returns false when it does not know it. An error of the action is printed as
// `erro: …`; the exit status is then 1.
int executar(const OpcoesVis& opcoes, FrmVisMod& lista, DmDb& db, int tipoImpressao,
             const std::function<void()>& pesquisar, const std::function<bool(const std::string&)>& acao);

}  // namespace benchfe::vis
