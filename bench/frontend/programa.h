#pragma once
// What every mode of bench_frontend shares: the options common to all modes, the operator on the
// command line, and the program's start-up (database module, logged-in user, data modules in
// their order, the fiscal context).

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/programa_montado.h"
#include "platform/clock.h"
#include "platform/report/font_table.h"
#include "platform/report/preview/preview_port.h"

namespace benchfe {

// A wrong command line (exit status 2).
class Uso : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct OpcoesComuns {
  std::string ini;             // --ini: the fiscal settings file; empty: the program's own
  std::string ca;              // --ca: extra CA file for the tax-authority servers
  std::string impressoraPadrao;  // --default-printer
  std::string usuario = "admin";  // --user
  std::deque<std::string> respostas;  // --resposta: the operator's answers, in order
  std::string previewPdf;      // --preview-pdf: where a preview's pages go as PDF
  // Where the program connects instead of the environment's server (a mode's own choice, no option).
  std::optional<platform::db::ConnectionSettings> conexao;
};

// The preview of a run nobody watches: the pages a preview would show are written as PDF to the
// --preview-pdf file (each preview replacing the last) or, without it, printed on the print job's
// printer, as the preview's "Imprimir" would.
class PreviewBench final : public platform::report::PreviewPort {
 public:
  explicit PreviewBench(std::string arquivoPdf) : arquivo_(std::move(arquivoPdf)) {}
  void preview(const platform::report::PreparedReport& report,
               const platform::report::PreviewOptions& options) override;
  void previewPages(const platform::report::PageSource& pages,
                    const platform::report::PreviewOptions& options) override;
  platform::report::FontTable& fontes() { return fontes_; }
  // When the last preview got its pages, all prepared (before they are written out or printed).
  std::optional<std::chrono::steady_clock::time_point> paginasProntas;

 private:
  std::string arquivo_;
  platform::report::FontTable fontes_;
};

// A print's time in ms from `inicio` (the button) to its last page ready: the moment its pages
// reached the preview, else (a print straight to a printer) now.
double msAtePaginasProntas(const PreviewBench& preview, std::chrono::steady_clock::time_point inicio);

// Takes the common options out of `args` (leaving the mode's own).
OpcoesComuns lerOpcoesComuns(std::vector<std::string>& args);

// An option's value as a finite number with a decimal point, or as a whole number within 32 bits;
// anything else is a wrong command line naming the option.
double valorOpcao(const std::string& opcao, const std::string& texto);
int inteiroOpcao(const std::string& opcao, const std::string& texto);

// One line of output: line breaks inside a text written as "\n".
std::string linha(const std::string& texto);
// An `erro:` or `mensagem:` line's text: a server's refusal as the clerk reads it
// (erros_banco::paraOperador: a Portuguese sentence first, the server's words after "Detalhes:"),
// then on one line.
std::string linhaDoOperador(const std::string& texto);
void imprimir(const std::string& texto);

// The operator on the command line: every text shown is printed; questions, input boxes and file
// choices take the next --resposta (none left: "Não" or cancel).
class UiLinha : public Ui {
 public:
  explicit UiLinha(std::deque<std::string> respostas) : respostas_(std::move(respostas)) {}
  void message(const std::string& text, Icon icon, const std::string& caption) override;
  bool confirm(const std::string& text, const std::string& caption) override;
  std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& value) override;
  std::optional<std::string> pickOpenFile(const std::string& caption, const std::string& filter,
                                          const std::string& folder) override;
  std::optional<std::string> pickSaveFile(const std::string& caption, const std::string& filter,
                                          const std::string& fileName) override;
  std::optional<std::string> pickFolder(const std::string& caption, const std::string& folder) override;
  WindowResult openWindow(const std::string& window, const WindowArgs& args) override;
  // The progress indicator's text, printed "progresso: TEXT" each time it changes.
  void progress(const std::string& text, int done, int total) override;
  void progressEnd() override { progresso_.clear(); }

  std::function<WindowResult(const std::string&, const WindowArgs&)> abrir;
  // The program's window factory, whose rule (the access levels of the logged-in user) refuses a
  // window as the program's own opening does: told, not opened.
  const WindowFactory* janelas = nullptr;

 private:
  std::optional<std::string> proxima();
  std::optional<std::string> arquivo(const std::string& caption);
  std::deque<std::string> respostas_;
  std::string progresso_;
};

// The program as the login window leaves it: connected as the login connects (a database of
// another version is refused with the program's text), wired by the program's own wiring.
class Programa {
 public:
  explicit Programa(const OpcoesComuns& opcoes);
  ~Programa();

  UiLinha ui;
  std::unique_ptr<DmDb> dmDb;
  UsuarioLogado usuario;
  WindowFactory janelas;
  std::unique_ptr<PreviewBench> preview;
  std::unique_ptr<ProgramaMontado> montado;
  // Parts of `montado`, by the names the modes use.
  AppContext* ctx = nullptr;
  DmNFE* dmNFE = nullptr;
  frontend::FabricaComponenteFiscal* componentes = nullptr;
  FiscalContext* fctx = nullptr;
};

// The access levels' check of a window or act (app/niveis_acesso.h) for the run's user: true, the
// refusal printed as `mensagem: TEXT`, when the user may not open or run it (the mode then ends
// with status 1).
bool recusado(const Programa& p, const std::string& chave);

// Whether a text the program showed is its access levels' refusal ("<nome>: acesso permitido
// somente ao nível <n>."), so a mode whose window refused an act ends with status 1.
bool recusaDeAcesso(const std::string& texto);

}  // namespace benchfe

int modoSettings(std::vector<std::string> args);
int modoConfig(std::vector<std::string> args);
int modoNumero(std::vector<std::string> args);
int modoNfeInfo(std::vector<std::string> args);
int modoAliquotasUF(std::vector<std::string> args);
int modoNfe(std::vector<std::string> args);
int modoPos(std::vector<std::string> args);
int modoPosBusca(std::vector<std::string> args);
int modoReportNfe(std::vector<std::string> args);
int modoReportNfce(std::vector<std::string> args);
int modoExport(std::vector<std::string> args);
int modoZip(std::vector<std::string> args);
int modoSintegra(std::vector<std::string> args);
int modoSintegraBench(std::vector<std::string> args);
int modoVisNfe(std::vector<std::string> args);
int modoResgatar(std::vector<std::string> args);
int modoRedirect(std::vector<std::string> args);
int modoImport(std::vector<std::string> args);
int modoImportBench(std::vector<std::string> args);
int modoVisNfce(std::vector<std::string> args);
int modoArquivo(std::vector<std::string> args);
int modoNotasARecuperar(std::vector<std::string> args);
int modoAoEntrar(std::vector<std::string> args);
