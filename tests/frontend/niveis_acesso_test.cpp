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
#include "app/records/frm_vis_produto.h"
#include "app/window_factory.h"
#include "frontend/importacao/frm_cad_import_xml_db.h"
#include "frontend/info/frm_cad_aliquota_uf.h"
#include "frontend/info/frm_cad_nfe_info.h"
#include "frontend/info/frm_vis_aliquota_uf.h"
#include "frontend/info/frm_vis_nfe_info.h"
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
                          janela::FrmVisUsuario, janela::FrmVisTipoPag, janela::FrmConsulta, janela::FrmVisNfeInfo,
                          janela::FrmCadNfeInfo, janela::FrmVisAliquotaUF, janela::FrmCadAliquotaUF,
                          janela::FrmCadImportXmlDB, janela::FrmNotasARecuperar, janela::FrmCadProduto})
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
      : ui(usuario),
        principal(fctx.app.dmDb, ui, clock),
        pessoas(fctx.app, ui),
        produtos(fctx.app, ui),
        nfe(fctx, ui),
        nfce(fctx, ui) {
    static_cast<UsuarioLogado&>(principal) = usuario;
    pessoas.FormCreate();
    produtos.FormCreate();
    nfe.FormCreate();
    nfce.FormCreate();
    // Every question left (the folder of an allowed backup, the key of an allowed CC-e) is cancelled.
    ui.answers.push_back(std::nullopt);
  }
  UiDaFabrica ui;
  FrmPrincipal principal;
  FrmVisCadastro pessoas;
  FrmVisProduto produtos;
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
      {"people list: Excluir", "Excluir", 1, nullptr, [](Estacao& e) { e.pessoas.excluir(); }},
      {"NFC-e list: Ajustes", "Configurações da NF-e", 1, janela::FrmConfigNfe,
       [](Estacao& e) { e.nfce.abrirAjustes(); }},
      {"NFC-e list: Cancelar NFC-e", "Cancelar NFC-e", 1, nullptr, [](Estacao& e) { e.nfce.cancelarNFCe(); }},
      {"NFC-e list: Inutilizar Numeração", "Inutilizar Numeração", 1, nullptr,
       [](Estacao& e) { e.nfce.inutilizarNumeracao(); }},
      {"NF-e list: Cancelar Nota", "Cancelar Nota", 1, nullptr, [](Estacao& e) { e.nfe.cancelarNota(); }},
      {"NF-e list: Carta de Correção", "Carta de Correção", 1, nullptr,
       [](Estacao& e) { e.nfe.enviarCartaDeCorrecao(); }},
      {"NF-e list: Inutilizar Numeração", "Inutilizar Numeração", 1, nullptr,
       [](Estacao& e) { e.nfe.inutilizarNumeracao(); }},
      {"people list: Informações Emissor", "Informações Emissor", 1, janela::FrmVisNfeInfo,
       [](Estacao& e) { e.pessoas.InformacoesEmissorClick(); }},
      {"NFC-e list: Resgatar xml", "Resgatar xml", 1, janela::FrmCadImportXmlDB,
       [](Estacao& e) { e.nfce.resgatarXml(); }},
      {"NFC-e list: Notas a recuperar", "Notas a recuperar", 1, janela::FrmNotasARecuperar,
       [](Estacao& e) { e.nfce.notasARecuperar(); }},
      {"product list: Novo", "Novo produto", 2, janela::FrmCadProduto, [](Estacao& e) { e.produtos.novo(); }},
      {"main window: Cadastro de Produtos (window surface)", "Novo produto", 2, janela::FrmCadProduto,
       [](Estacao& e) { e.principal.abrir("btnCadProduto"); }},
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
        if (c.janela) {
          EXPECT_EQ(e.ui.abertas, std::vector<std::string>{c.janela});
        }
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

// The windows of the fiscal defaults and the states' rates check the level themselves as they
// open, so an opener that makes them without the window factory meets the same rule.
TEST_F(NiveisAcessoTest, TheFiscalDefaultsAndRatesWindowsRefuseToOpenAboveLevelOne) {
  const struct {
    const char* janela;
    const char* nome;
    std::function<void(FiscalContext&, Ui&)> abrir;
  } editores[] = {
      {janela::FrmVisNfeInfo, "Informações Emissor",
       [](FiscalContext& f, Ui& operador) { FrmVisNfeInfo(f, operador).FormCreate(); }},
      {janela::FrmCadNfeInfo, "Informações Emissor",
       [](FiscalContext& f, Ui& operador) { FrmCadNfeInfo(f, operador).FormCreate(); }},
      {janela::FrmVisAliquotaUF, "Alíquotas por UF",
       [](FiscalContext& f, Ui& operador) { FrmVisAliquotaUF(f, operador).FormCreate(); }},
      {janela::FrmCadAliquotaUF, "Alíquotas por UF",
       [](FiscalContext& f, Ui& operador) { FrmCadAliquotaUF(f, operador).FormCreate(); }},
  };
  for (const char* nivel : {"1", "2", "3"}) {
    for (const auto& j : editores) {
      SCOPED_TRACE(std::string(j.janela) + ", level " + nivel);
      usuario.sPermiID = nivel;
      testsupport::ScriptedUi operador;
      std::string recusa;
      try {
        j.abrir(*fctx, operador);
      } catch (const niveis_acesso::AcessoRecusado& e) {
        recusa = e.what();
      }
      EXPECT_EQ(recusa, std::string(nivel) == "1" ? std::string()
                                                  : std::string(j.nome) + ": acesso permitido somente ao nível 1.");
    }
  }
}

// Each save checks the level of the user of the moment again: an editor left open while the user
// changed (or made by an opener that checked nothing) writes nothing for a level above 1.
TEST_F(NiveisAcessoTest, SavingTheDefaultsARateOrARescueWritesNothingBelowLevelOne) {
  db->executarSql("update nfe_info set NUMERO = 79 where NFE_INFO_ID = 2");
  db->executarSql("update aliquota_uf set ALIQ_INTERNA = 20, ALIQ_FCP = 2 where UF = 'RJ'");
  const std::string notasAntes = scalar("select count(*) from nfe_dados");
  const struct {
    const char* via;
    const char* recusa;
    std::function<ModalResult(FiscalContext&, testsupport::ScriptedUi&, UsuarioLogado&, const char*)> salvar;
    const char* consulta;   // what the save changes
    const char* gravado;    // its value after an allowed save
    const char* intocado;   // its value when refused
  } casos[] = {
      {"Informações da NF-e: NUMERO 10, Salvar", "Informações Emissor: acesso permitido somente ao nível 1.",
       [](FiscalContext& f, testsupport::ScriptedUi& operador, UsuarioLogado& u, const char* nivel) {
         u.sPermiID = "1";
         FrmCadNfeInfo ed(f, operador);
         ed.FormCreate();
         ed.idnfeinfo = 2;
         ed.FormShow();
         ed.setValor("NUMERO", "10");
         u.sPermiID = nivel;
         ed.BtnGravarClick();
         const ModalResult r = ed.fecharSePedido();
         if (r == ModalResult::None) ed.fechar();
         return r;
       },
       "select NUMERO from nfe_info where NFE_INFO_ID = 2", "10", "79"},
      {"Alíquotas por UF: RJ 0 and 0, Salvar", "Alíquotas por UF: acesso permitido somente ao nível 1.",
       [](FiscalContext& f, testsupport::ScriptedUi& operador, UsuarioLogado& u, const char* nivel) {
         u.sPermiID = "1";
         FrmCadAliquotaUF ed(f, operador);
         ed.FormCreate();
         ed.uf = "RJ";
         ed.FormShow();
         ed.edtInterna = "0";
         ed.edtFcp = "0";
         u.sPermiID = nivel;
         ed.BtnGravarClick();
         const ModalResult r = ed.fecharSePedido();
         if (r == ModalResult::None) ed.fechar();
         return r;
       },
       "select concat(ALIQ_INTERNA, '/', ALIQ_FCP) from aliquota_uf where UF = 'RJ'", "0.00/0.00", "20.00/2.00"},
  };
  for (const char* nivel : {"1", "2", "3"}) {
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(c.via) + ", level " + nivel);
      db->executarSql("update nfe_info set NUMERO = 79 where NFE_INFO_ID = 2");
      db->executarSql("update aliquota_uf set ALIQ_INTERNA = 20, ALIQ_FCP = 2 where UF = 'RJ'");
      testsupport::ScriptedUi operador;
      const ModalResult fim = c.salvar(*fctx, operador, usuario, nivel);
      if (std::string(nivel) == "1") {
        EXPECT_EQ(fim, ModalResult::Ok);
        EXPECT_TRUE(operador.messages().empty());
        EXPECT_EQ(scalar(c.consulta), c.gravado);
      } else {
        // The refusal, the editor left open on what was typed, nothing written.
        EXPECT_EQ(fim, ModalResult::None);
        EXPECT_EQ(operador.messages(), std::vector<std::string>{c.recusa});
        EXPECT_EQ(scalar(c.consulta), c.intocado);
      }
    }
  }

  // "Resgatar xml": refused before the file is asked for, nothing recorded, the number unchanged.
  const std::string numeroNFCe = scalar("select NUMERO from nfe_info where NFE_EMITENTE_ID = 1 and MODELO = 65");
  for (const char* nivel : {"2", "3"}) {
    SCOPED_TRACE(std::string("Resgatar xml, level ") + nivel);
    usuario.sPermiID = nivel;
    testsupport::ScriptedUi operador;
    operador.answers.push_back(std::string("/nao/importa.xml"));
    FrmCadImportXmlDB j(*fctx, operador);
    j.FormCreate();
    j.butnAbrirXMLClick();
    EXPECT_EQ(operador.messages(), std::vector<std::string>{"Resgatar xml: acesso permitido somente ao nível 1."});
    EXPECT_EQ(operador.answers.size(), 1u);  // no file dialog
    EXPECT_EQ(j.idnfe, 0);
  }
  // At level 1 the dialog is asked (and cancelled here).
  usuario.sPermiID = "1";
  testsupport::ScriptedUi operador;
  operador.answers.push_back(std::nullopt);
  FrmCadImportXmlDB j(*fctx, operador);
  j.FormCreate();
  j.butnAbrirXMLClick();
  EXPECT_TRUE(operador.answers.empty());
  EXPECT_TRUE(operador.messages().empty());
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), notasAntes);
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_EMITENTE_ID = 1 and MODELO = 65"), numeroNFCe);
}

}  // namespace
