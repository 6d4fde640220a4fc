// The access levels: every window and act they reserve, tried by levels 1, 2, 3 and a level that
// is not a number, through the buttons and menu items that reach them (the main window, the people
// list, the NF-e and NFC-e lists). Windows open through the program's window factory under the rule
// main() gives it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_principal.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/records/frm_vis_cadastro.h"
#include "app/window_factory.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "frontend/vis/frm_vis_nfe.h"
#include "tests/frontend/fiscal_fixture.h"

namespace {

// The operator, whose windows open through a window factory under the access levels of the
// logged-in user, as the program's factory; each window is a stand-in that notes its opening.
class UiDaFabrica : public testsupport::ScriptedUi {
 public:
  explicit UiDaFabrica(const UsuarioLogado& usuario) {
    janelas.definirRegra(niveis_acesso::regraDasJanelas(usuario));
    for (const char* j : {janela::FrmConfigNfe, janela::FrmConfigParametros, janela::FrmCadEmitente,
                          janela::FrmVisUsuario, janela::FrmVisTipoPag, janela::FrmConsulta})
      janelas.registrar(j, [this, j](QWidget*, const WindowArgs&) {
        abertas.push_back(j);
        return WindowResult{};
      });
  }
  WindowResult openWindow(const std::string& w, const WindowArgs& a) override {
    return janelas.abrir(w, nullptr, a, *this);
  }
  WindowFactory janelas;
  std::vector<std::string> abertas;
};

// One station of the program: its main window, the people list and the two fiscal lists, for
// the user logged in.
struct Estacao {
  Estacao(FiscalContext& fctx, UsuarioLogado& usuario, const platform::Clock& clock)
      : ui(usuario), principal(fctx.app.dmDb, ui, clock), pessoas(fctx.app, ui), nfe(fctx, ui), nfce(fctx, ui) {
    static_cast<UsuarioLogado&>(principal) = usuario;
    pessoas.FormCreate();
    nfe.FormCreate();
    nfce.FormCreate();
    // Every question left (the folder of an allowed backup, the key of an allowed CC-e) is cancelled.
    ui.answers.push_back(std::nullopt);
  }
  UiDaFabrica ui;
  FrmPrincipal principal;
  FrmVisCadastro pessoas;
  FrmVisNFe nfe;
  FrmVisNFCe nfce;
};

struct Caso {
  const char* via;     // the control the operator uses
  const char* nome;    // what the refusal calls it
  int nivelMaximo;     // the highest level allowed
  const char* janela;  // the window it opens; none for an act
  std::function<void(Estacao&)> usar;
};

const std::vector<Caso>& casos() {
  static const std::vector<Caso> lista = {
      {"main window: Ajustes (bottom panel)", "Parametros", 1, janela::FrmConfigParametros,
       [](Estacao& e) { e.principal.abrir("btnAjustes"); }},
      {"main window: Usuários", "Usuários", 2, janela::FrmVisUsuario, [](Estacao& e) { e.principal.abrir("btnUser"); }},
      {"main window: Tipo de Pagamento (label menu)", "Tipo de Pagamento", 2, janela::FrmVisTipoPag,
       [](Estacao& e) { e.principal.abrir("T1"); }},
      {"main window: Tipo de Pagamento (picture menu)", "Tipo de Pagamento", 2, janela::FrmVisTipoPag,
       [](Estacao& e) { e.principal.abrir("T2"); }},
      {"main window: Consultas", "Consulta ao banco de dados", 1, janela::FrmConsulta,
       [](Estacao& e) { e.principal.abrir("N6"); }},
      {"main window: backup", "Backup", 1, nullptr, [](Estacao& e) { e.principal.fazerbackup(); }},
      {"people list: Visualizar Emitente", "Emitente", 1, janela::FrmCadEmitente,
       [](Estacao& e) { e.pessoas.VisualizarEmitenteClick(); }},
      {"people list: Excluir", "Excluir", 1, nullptr, [](Estacao& e) { e.pessoas.BtnExcluirClick(); }},
      {"NFC-e list: Ajustes", "Configurações da NF-e", 1, janela::FrmConfigNfe,
       [](Estacao& e) { e.nfce.abrirAjustes(); }},
      {"NFC-e list: Cancelar NFC-e", "Cancelar NFC-e", 1, nullptr, [](Estacao& e) { e.nfce.cancelarNFCe(); }},
      {"NFC-e list: Inutilizar Numeração", "Inutilizar Numeração", 1, nullptr,
       [](Estacao& e) { e.nfce.inutilizarNumeracao(); }},
      {"NF-e list: Cancelar Nota", "Cancelar Nota", 1, nullptr, [](Estacao& e) { e.nfe.cancelarNota(); }},
      {"NF-e list: Carta de Correção", "Carta de Correção", 1, nullptr,
       [](Estacao& e) { e.nfe.enviarCartaDeCorrecao(); }},
  };
  return lista;
}

class NiveisAcessoTest : public FiscalFixture {};

TEST_F(NiveisAcessoTest, EachReservedWindowAndActOpensOnlyForItsLevelsAndTellsTheOthersWhy) {
  const struct {
    const char* permissao;
    int nivel;
  } niveis[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"caixa", 99}};  // not a number: the most restricted
  for (const auto& n : niveis) {
    for (const auto& c : casos()) {
      SCOPED_TRACE(std::string(c.via) + ", level " + n.permissao);
      usuario.sPermiID = n.permissao;
      Estacao e(*fctx, usuario, clock);
      std::string excecao;
      try {
        c.usar(e);
      } catch (const std::exception& ex) {
        // An allowed act goes on to its own checks (here: no row selected, no answer given).
        excecao = ex.what();
      }
      const std::string recusa =
          std::string(c.nome) + ": acesso permitido somente ao nível " + std::to_string(c.nivelMaximo) + ".";
      const auto mensagens = e.ui.messages();
      const bool recusada =
          excecao == recusa || std::find(mensagens.begin(), mensagens.end(), recusa) != mensagens.end();
      if (n.nivel <= c.nivelMaximo) {
        EXPECT_FALSE(recusada) << excecao;
        if (c.janela) EXPECT_EQ(e.ui.abertas, std::vector<std::string>{c.janela});
      } else {
        EXPECT_TRUE(recusada) << excecao;
        // The refusal alone: nothing opened, asked or sent.
        EXPECT_TRUE(e.ui.abertas.empty());
        EXPECT_EQ(e.ui.shown.size(), excecao.empty() ? 1u : 0u);
        EXPECT_EQ(e.ui.answers.size(), 1u);
      }
    }
  }
}

}  // namespace
