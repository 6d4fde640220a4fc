// Users and payment types at several stations on one database, each station on a connection of its
// own: every new row takes its id from the insert, a login belongs to one user (and one server
// account) even when two stations save it at once, a user makes no user above their own level, and a
// save the database refuses or another station's lock holds up says so in Portuguese and leaves the
// rows, and the users' server accounts, as they were.
#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <set>
#include <thread>

#include "app/admin/frm_cad_emitente.h"
#include "app/admin/frm_cad_tipopag.h"
#include "app/admin/frm_cad_upd_usuario.h"
#include "app/admin/frm_cad_usuario.h"
#include "app/admin/frm_config_parametros.h"
#include "app/admin/frm_vis_tipo_pag.h"
#include "app/admin/frm_vis_usuario.h"
#include "app/admin/regras_usuario.h"
#include "app/janelas.h"
#include "platform/db/conta_usuario.h"
#include "tests/app/admin/admin_fixture.h"

namespace {

// A station: its own connection, data modules and operator, who types one line into the dialog a
// list opens and saves it (cancelling when the dialog refuses).
struct Estacao {
  Estacao(const UsuarioLogado& usuario, const platform::Clock& clock, WindowFactory& janelas)
      : db(std::make_unique<DmDb>()), dmUsuario(*db), dmFinanceiro(*db), ctx{*db, usuario, clock, janelas} {
    ctx.dmUsuario = &dmUsuario;
    ctx.dmFinanceiro = &dmFinanceiro;
    op.maos[janela::FrmCadUsuario] = [this](const WindowArgs&) {
      FrmCadUsuario dlg(ctx, op);
      dlg.FormCreate();
      dlg.NOME_USER = campo(0);
      dlg.LOGIN_USER = campo(1);
      dlg.SENHA_USER = campo(2);
      dlg.PERMISSAO = campo(3);
      return salvar(dlg);
    };
    op.maos[janela::FrmCadTipopag] = [this](const WindowArgs&) {
      FrmCadTipopag dlg(ctx, op);
      dlg.FormCreate();
      dlg.DESCRICAO = campo(0);
      dlg.PARCELAS = campo(1);
      return salvar(dlg);
    };
  }

  // "Novo" on the list with one line typed: "id <new key>", or "message: <what was shown or raised>".
  template <class Lista>
  std::string novo(Lista& lista, std::vector<std::string> linha) {
    campos = std::move(linha);
    op.shown.clear();
    lista.locat = 0;
    try {
      lista.novo();
    } catch (const std::exception& e) {
      return std::string("message: ") + e.what();
    }
    if (lista.locat > 0) return "id " + std::to_string(lista.locat);
    return "message: " + (op.messages().empty() ? std::string() : op.messages().front());
  }

  template <class D>
  WindowResult salvar(D& dlg) {
    if (fechar(dlg)) return WindowResult{true, {}};
    fechar(dlg, &D::BtnCancelarClick);
    return WindowResult{};
  }
  std::string campo(size_t i) const { return i < campos.size() ? campos[i] : std::string(); }

  std::unique_ptr<DmDb> db;
  DmUsuario dmUsuario;
  DmFinanceiro dmFinanceiro;
  AppContext ctx;
  Operador op;
  std::vector<std::string> campos;
};

}  // namespace

class EstacoesAdminTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    recomecarUsuarios();
    db->executarSql("delete from tipopag where TIPOPAG_ID > 99");
    db->executarSql("alter table tipopag auto_increment = 100");
    db->session().exec("drop trigger if exists falha_de_teste");
    usuario = {"admin", "1", "1"};
  }
  void TearDown() override {
    db->session().exec("drop trigger if exists falha_de_teste");
    AdminFixture::TearDown();
  }

  // Pedro (level 2, password "SENHA"), made as "Novo" makes a user: its row and its account. Its id.
  long long criarPedro() {
    db->executarSql("alter table usuario auto_increment = 9");
    const long long id = regras_usuario::criarUsuario(*db, "Pedro", "pedro", platform::db::hashNativo("SENHA"), 2, true);
    EXPECT_EQ(id, 9);
    return id;
  }

  // Runs `trabalho(estacao, k)` on two stations at once, each on a thread and connection of its own,
  // started together.
  void duasEstacoes(const std::function<void(Estacao&, int)>& trabalho) {
    std::latch largada(2);
    auto rodar = [&](int k) {
      Estacao e(usuario, clock, janelas);
      largada.arrive_and_wait();
      trabalho(e, k);
    };
    std::thread a(rodar, 0), b(rodar, 1);
    a.join();
    b.join();
  }

  // A trigger on `tabela` (before `quando`: insert or update) that fails the statement with the
  // session's @texto while the session's @falhas is above zero, counting it down: the server's
  // refusals told apart by their text, on the first attempt only or on every one.
  void falharCom(const std::string& tabela, const std::string& quando, const std::string& texto, int vezes) {
    db->session().exec("create trigger falha_de_teste before " + quando + " on " + tabela +
                       " for each row begin if @falhas > 0 then set @falhas = @falhas - 1; "
                       "signal sqlstate '45000' set message_text = @texto; end if; end");
    db->session().execBound("set @falhas = ?, @texto = ?", {vezes, QString::fromStdString(texto)});
  }
};

TEST_F(EstacoesAdminTest, TwoStationsAddingUsersAtOnceStoreEveryUserUnderTheIdEachLineWasAnswered) {
  constexpr int kLinhas = 40;
  std::array<std::vector<std::string>, 2> respostas;
  duasEstacoes([&](Estacao& e, int k) {
    FrmVisUsuario lista(e.ctx, e.op);
    lista.FormCreate();
    for (int i = 0; i < kLinhas; ++i) {
      const std::string login = "est" + std::to_string(k) + "_" + std::to_string(i);
      respostas[k].push_back(e.novo(lista, {"Usuário " + login, login, "s", "3"}));
    }
  });
  std::set<std::string> ids;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < kLinhas; ++i) {
      const std::string& r = respostas[k][i];
      ASSERT_EQ(r.rfind("id ", 0), 0u) << r;
      ids.insert(r.substr(3));
      EXPECT_EQ(scalar("select LOGIN_USER from usuario where USUARIO_ID = " + r.substr(3)),
                "est" + std::to_string(k) + "_" + std::to_string(i));
    }
  EXPECT_EQ(ids.size(), 2u * kLinhas);
  EXPECT_EQ(scalar("select count(*) from usuario"), std::to_string(2 * kLinhas + 1));
}

TEST_F(EstacoesAdminTest, TwoStationsAddingPaymentTypesAtOnceStoreEveryTypeUnderTheIdEachLineWasAnswered) {
  constexpr int kLinhas = 40;
  std::array<std::vector<std::string>, 2> respostas;
  duasEstacoes([&](Estacao& e, int k) {
    FrmVisTipoPag lista(e.ctx, e.op);
    lista.FormCreate();
    for (int i = 0; i < kLinhas; ++i)
      respostas[k].push_back(e.novo(lista, {"Tipo " + std::to_string(k) + "-" + std::to_string(i), std::to_string(i % 12)}));
  });
  std::set<std::string> ids;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < kLinhas; ++i) {
      const std::string& r = respostas[k][i];
      ASSERT_EQ(r.rfind("id ", 0), 0u) << r;
      ids.insert(r.substr(3));
      EXPECT_EQ(scalar("select concat_ws('|', DESCRICAO, PARCELAS, TIPO, IDENTIFICA_CREDIARIO) from tipopag "
                       "where TIPOPAG_ID = " + r.substr(3)),
                "Tipo " + std::to_string(k) + "-" + std::to_string(i) + "|" + std::to_string(i % 12) + "|1|0");
    }
  EXPECT_EQ(ids.size(), 2u * kLinhas);
  EXPECT_EQ(scalar("select count(*) from tipopag where TIPOPAG_ID >= 100"), std::to_string(2 * kLinhas));
}

TEST_F(EstacoesAdminTest, TheSameLoginTypedAtTwoStationsAtOnceIsStoredOnceAndRefusedAtTheOther) {
  constexpr int kRodadas = 12;
  std::array<std::vector<std::string>, 2> respostas;
  duasEstacoes([&](Estacao& e, int k) {
    FrmVisUsuario lista(e.ctx, e.op);
    lista.FormCreate();
    for (int i = 0; i < kRodadas; ++i) {
      const std::string login = "caixa" + std::to_string(i);
      respostas[k].push_back(e.novo(lista, {"Estação " + std::to_string(k), login, "s", "3"}));
    }
  });
  for (int i = 0; i < kRodadas; ++i) {
    SCOPED_TRACE(i);
    const std::string login = "caixa" + std::to_string(i);
    std::vector<std::string> r{respostas[0][i], respostas[1][i]};
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r[0].rfind("id ", 0), 0u) << r[0];
    EXPECT_EQ(r[1], "message: Já existe um usuário com o login " + login + ".");
    EXPECT_EQ(scalar("select count(*) from usuario where LOGIN_USER = '" + login + "'"), "1");
  }
  EXPECT_EQ(scalar("select count(*) from usuario"), std::to_string(kRodadas + 1));
}

TEST_F(EstacoesAdminTest, ALoginAnotherStationStoresWhileTheDialogIsOpenIsRefusedAtTheSaveWithNothingWritten) {
  Estacao outra(usuario, clock, janelas);
  criarPedro();
  struct Caso {
    const char* nome;
    bool novo;  // "Novo" (else "Alterar" on Pedro)
    const char* login;
    const char* guardado;  // how the other station stores it
  };
  const Caso casos[] = {
      {"a new user", true, "maria", "maria"},
      {"a new user, another case", true, "Joana", "JOANA"},
      {"a user renamed", false, "rita", "rita"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    op.shown.clear();
    FrmVisUsuario lista(*ctx, op);
    lista.FormCreate();
    lista.locat = 9;
    lista.abrirLista();
    auto digitar = [&](auto& dlg, std::string& login) {
      login = c.login;
      // The dialog checked the login as it closed; the other station saves it just then.
      const bool ok = fechar(dlg);
      EXPECT_TRUE(ok);
      regras_usuario::criarUsuario(*outra.db, "Outra estação", c.guardado, platform::db::hashNativo("x"), 3, true);
      return WindowResult{ok, {}};
    };
    op.maos[janela::FrmCadUsuario] = [&](const WindowArgs&) {
      FrmCadUsuario dlg(*ctx, op);
      dlg.FormCreate();
      dlg.NOME_USER = "Nesta estação";
      dlg.SENHA_USER = "s";
      dlg.PERMISSAO = "3";
      return digitar(dlg, dlg.LOGIN_USER);
    };
    op.maos[janela::FrmCadUpdUsuario] = [&](const WindowArgs&) {
      FrmCadUpdUsuario dlg(*ctx, op);
      dlg.FormCreate();
      dlg.EdtSenhaAnt = "SENHA";
      return digitar(dlg, dlg.edtLogin);
    };
    try {
      c.novo ? lista.novo() : lista.abrir();
      ADD_FAILURE() << "saved";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "Já existe um usuário com o login " + std::string(c.login) + ".");
    }
    EXPECT_EQ(scalar("select count(*) from usuario where LOGIN_USER = '" + std::string(c.login) + "'"), "1");
    EXPECT_EQ(scalar("select count(*) from usuario where NOME_USER = 'Nesta estação'"), "0");
    EXPECT_EQ(scalar("select concat_ws('|', NOME_USER, LOGIN_USER) from usuario where USUARIO_ID = 9"), "Pedro|pedro");
    EXPECT_NE(dmUsuario->qryEditUsuario.state(), EditDataset::Estado::Inserindo);
    EXPECT_NE(dmUsuario->qryEditUsuario.state(), EditDataset::Estado::Editando);
  }
}

TEST_F(EstacoesAdminTest, TheDialogsRefuseALoginAnotherUserHoldsAndKeepTheirOwn) {
  criarPedro();
  struct Caso {
    bool novo;
    const char* login;
    const char* mensagem;  // empty: saved
  };
  const Caso casos[] = {
      {true, "admin", "Já existe um usuário com o login admin."},
      {true, "ADMIN", "Já existe um usuário com o login ADMIN."},
      {true, "pedro ", "Já existe um usuário com o login pedro ."},
      {false, "Admin", "Já existe um usuário com o login Admin."},
      {false, "PEDRO", ""},  // its own login, in other letters
      {true, "ana", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.login);
    op.shown.clear();
    std::string foco;
    op.maos[janela::FrmCadUsuario] = [&](const WindowArgs&) {
      FrmCadUsuario dlg(*ctx, op);
      dlg.FormCreate();
      dlg.NOME_USER = "Nova";
      dlg.LOGIN_USER = c.login;
      dlg.SENHA_USER = "s";
      dlg.PERMISSAO = "2";
      if (fechar(dlg)) return WindowResult{true, {}};
      foco = dlg.foco;
      fechar(dlg, &FrmCadUsuario::BtnCancelarClick);
      return WindowResult{};
    };
    op.maos[janela::FrmCadUpdUsuario] = [&](const WindowArgs&) {
      FrmCadUpdUsuario dlg(*ctx, op);
      dlg.FormCreate();
      dlg.edtLogin = c.login;
      dlg.EdtSenhaAnt = "SENHA";
      if (fechar(dlg)) return WindowResult{true, {}};
      foco = dlg.foco;
      fechar(dlg, &FrmCadUpdUsuario::BtnCancelarClick);
      return WindowResult{};
    };
    const std::string antes = scalar("select group_concat(concat_ws(':', USUARIO_ID, LOGIN_USER) order by USUARIO_ID) "
                                     "from usuario");
    FrmVisUsuario lista(*ctx, op);
    lista.FormCreate();
    lista.locat = 9;
    lista.abrirLista();
    c.novo ? lista.novo() : lista.abrir();
    if (*c.mensagem) {
      EXPECT_EQ(op.messages(), std::vector<std::string>{c.mensagem});
      EXPECT_EQ(foco, c.novo ? "LOGIN_USER" : "edtLogin");
      EXPECT_EQ(scalar("select group_concat(concat_ws(':', USUARIO_ID, LOGIN_USER) order by USUARIO_ID) from usuario"),
                antes);
    } else {
      EXPECT_TRUE(op.messages().empty());
      EXPECT_EQ(scalar("select count(*) from usuario where LOGIN_USER = '" + std::string(c.login) + "'"), "1");
    }
  }
}

TEST_F(EstacoesAdminTest, AUserMayCreateOrRaiseNoUserToALevelBelowTheirOwnNumber) {
  struct Caso {
    const char* proprio;  // the logged-in user's level
    const char* novo;     // the level typed
    bool grava;
  };
  const Caso casos[] = {
      {"1", "1", true},  {"1", "3", true},  {"2", "1", false}, {"2", "2", true},  {"2", "3", true},
      {"3", "2", false}, {"3", "1", false}, {"3", "3", true},  {"x", "2", false}, {"x", "3", true},
      {"", "1", false},  {" 2 ", "1", false},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.proprio) + " -> " + c.novo);
    usuario.sPermiID = c.proprio;
    op.shown.clear();
    Estacao e(usuario, clock, janelas);
    FrmVisUsuario lista(e.ctx, e.op);
    lista.FormCreate();
    const std::string login = "nivel" + std::to_string(++n);
    const std::string r = e.novo(lista, {"Novo", login, "s", c.novo});
    if (c.grava) {
      EXPECT_EQ(r.rfind("id ", 0), 0u) << r;
      EXPECT_EQ(scalar("select PERMISSAO from usuario where LOGIN_USER = '" + login + "'"), c.novo);
    } else {
      EXPECT_EQ(r, std::string("message: ") + regras_usuario::kMsgNivelAcima);
      EXPECT_EQ(scalar("select count(*) from usuario where LOGIN_USER = '" + login + "'"), "0");
    }
  }
  // The permission menu's items are level 1's alone: at level 2 they change nothing.
  const long long caixa = regras_usuario::criarUsuario(*db, "Caixa", "caixa", platform::db::hashNativo("c"), 3, true);
  const std::string permissao = "select PERMISSAO from usuario where USUARIO_ID = " + std::to_string(caixa);
  usuario.sPermiID = "2";
  op.shown.clear();
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  lista.locat = caixa;
  lista.abrirLista();
  lista.darNivelTotal();
  lista.darNivelParcial();
  EXPECT_TRUE(op.messages().empty());
  EXPECT_EQ(scalar(permissao), "3");
  EXPECT_EQ(entrarNaConta("caixa", "c"), "nivel3");
  usuario.sPermiID = "1";
  lista.darNivelParcial();
  EXPECT_EQ(scalar(permissao), "2");
  EXPECT_EQ(entrarNaConta("caixa", "c"), "nivel2");
}

// Each editor's save meets the server's refusals: a deadlock once (tried again and stored once), a
// deadlock on both attempts, a temporary file the server could not write, a refusal it names in
// its own words. The clerk reads Portuguese with the server's text after it, and the rows stay as
// they were. A user's save is one call of the database's routine, which changes server accounts
// and so runs outside any transaction and is not tried again: a deadlock there is told at once, and
// the account the routine had made or changed is put back as it was.
TEST_F(EstacoesAdminTest, ADatabaseErrorInAnEditorIsToldInPortugueseAndLeavesTheRowsAsTheyWere) {
  criarPedro();
  const std::string deadlock = "Deadlock found when trying to get lock; try restarting transaction";
  const std::string cheio = "Error writing file '/tmp/MYfd=43' (Errcode: 28 \"No space left on device\")";
  const std::string outro = "The stored rows are out of order";
  struct Falha {
    std::string texto;
    int vezes;
    std::string mensagem;  // empty: stored
  };
  const Falha falhas[] = {
      {deadlock, 1, ""},
      {deadlock, 2, std::string(DmDb::kMsgOutroTerminal) + "\r\nDetalhes: " + deadlock},
      {cheio, 1,
       "O servidor de banco de dados está sem espaço em disco: libere espaço no computador do servidor e tente de "
       "novo.\r\nDetalhes: " +
           cheio},
      {outro, 1, "ERRO ao Executar Comando SQL\r\nMensagem Original:\r\n" + outro},
  };
  // What the editor's save shows or raises.
  auto erroDe = [this](const std::function<void()>& f) {
    op.shown.clear();
    try {
      f();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return op.messages().empty() ? std::string() : op.messages().front();
  };
  auto digitarTipo = [this](const char* descricao) {
    op.maos[janela::FrmCadTipopag] = [this, descricao](const WindowArgs&) {
      FrmCadTipopag dlg(*ctx, op);
      dlg.FormCreate();
      dlg.DESCRICAO = descricao;
      dlg.PARCELAS = "4";
      return WindowResult{fechar(dlg), {}};
    };
  };
  op.maos[janela::FrmCadUsuario] = [this](const WindowArgs&) {
    FrmCadUsuario dlg(*ctx, op);
    dlg.FormCreate();
    dlg.NOME_USER = "Nova";
    dlg.LOGIN_USER = "nova";
    dlg.SENHA_USER = "s";
    dlg.PERMISSAO = "3";
    return WindowResult{fechar(dlg), {}};
  };
  op.maos[janela::FrmCadUpdUsuario] = [this](const WindowArgs&) {
    FrmCadUpdUsuario dlg(*ctx, op);
    dlg.FormCreate();
    dlg.edtNome = "Pedro Alves";
    dlg.EdtSenhaAnt = "SENHA";
    dlg.EdtSenha = dlg.EdtCSenha = "NOVA";
    return WindowResult{fechar(dlg), {}};
  };
  struct Editor {
    const char* nome;
    const char* tabela;
    const char* quando;
    std::string linhas;    // the rows it writes, as a query reads them
    std::string gravado;   // what they read once it stored
    std::function<void()> gravar;
  };
  const std::string tipos = "select group_concat(concat_ws('|', DESCRICAO, PARCELAS) order by TIPOPAG_ID) "
                            "from tipopag where TIPOPAG_ID = 2 or TIPOPAG_ID >= 100";
  const std::string usuarios = "select group_concat(concat_ws('|', NOME_USER, LOGIN_USER) order by USUARIO_ID) "
                               "from usuario where USUARIO_ID > 1";
  const Editor editores[] = {
      {"new payment type", "tipopag", "insert", tipos, "Cheque|6,Vale|4",
       [&] {
         digitarTipo("Vale");
         FrmVisTipoPag l(*ctx, op);
         l.FormCreate();
         l.novo();
       }},
      {"payment type changed", "tipopag", "update", tipos, "Cheque pré|4",
       [&] {
         digitarTipo("Cheque pré");
         FrmVisTipoPag l(*ctx, op);
         l.FormCreate();
         l.locat = 2;
         l.abrirLista();
         l.abrir();
       }},
      {"new user", "usuario", "insert", usuarios, "Pedro|pedro,Nova|nova",
       [&] {
         FrmVisUsuario l(*ctx, op);
         l.FormCreate();
         l.novo();
       }},
      {"user changed", "usuario", "update", usuarios, "Pedro Alves|pedro",
       [&] {
         FrmVisUsuario l(*ctx, op);
         l.FormCreate();
         l.locat = 9;
         l.abrirLista();
         l.abrir();
       }},
      {"issuer", "emitente", "update", "select NUMERO from emitente where NFE_EMITENTE_ID = 1", "200",
       [&] {
         FrmCadEmitente e(*ctx, op);
         e.FormCreate();
         e.valores["NUMERO"] = "200";
         EXPECT_TRUE(fechar(e));
         e.FormDestroy();
       }},
      {"parameters", "parametros", "update", "select concat(count(*), ' ', max(impressora)) from parametros", "1 Balcão",
       [&] {
         FrmConfigParametros p(*ctx, op);
         p.FormActivate();
         p.impressora = "Balcão";
         p.salvar();
         p.fecharSePedido();
       }},
  };
  auto reporLinhas = [this] {
    db->executarSql("delete from tipopag where TIPOPAG_ID >= 100");
    db->executarSql("alter table tipopag auto_increment = 100");
    db->executarSql("update tipopag set DESCRICAO = 'Cheque', PARCELAS = 6 where TIPOPAG_ID = 2");
    db->executarSql("delete from usuario where USUARIO_ID > 9");
    db->executarSql("alter table usuario auto_increment = 10");
    db->executarSql("update usuario set NOME_USER = 'Pedro' where USUARIO_ID = 9");
    db->executarSql("update emitente set NUMERO = '100' where NFE_EMITENTE_ID = 1");
    db->executarSql("update parametros set impressora = ''");
  };
  reporLinhas();
  for (const Editor& ed : editores) {
    const std::string antes = scalar(ed.linhas);
    const bool deUsuario = std::string(ed.tabela) == "usuario";
    for (const Falha& f : falhas) {
      SCOPED_TRACE(std::string(ed.nome) + ": " + f.texto + " x" + std::to_string(f.vezes));
      falharCom(ed.tabela, ed.quando, f.texto, f.vezes);
      const std::string mensagem = erroDe(ed.gravar);
      db->session().exec("drop trigger falha_de_teste");
      const std::string esperada =
          deUsuario && f.texto == deadlock ? std::string(DmDb::kMsgOutroTerminal) + "\r\nDetalhes: " + deadlock : f.mensagem;
      EXPECT_EQ(mensagem, esperada);
      EXPECT_EQ(scalar(ed.linhas), esperada.empty() ? ed.gravado : antes);
      if (deUsuario) {
        EXPECT_FALSE(contaExiste(contaDe("nova")));
        EXPECT_EQ(entrarNaConta("pedro", "SENHA"), "nivel2");
        EXPECT_EQ(entrarNaConta("pedro", "NOVA"), "recusada");
      }
      reporLinhas();
    }
  }
}

// Another station holds Pedro's row (its own save not yet committed): "Alterar" with a new password
// waits the program's lock wait and says so; the account the routine had already given the new
// password is put back, so the row and the account agree: nothing of the save stays.
TEST_F(EstacoesAdminTest, AUsersSaveMeetingAnotherStationsLockLeavesTheRowAndTheAccountAsTheyWere) {
  criarPedro();
  Estacao outra(usuario, clock, janelas);
  op.maos[janela::FrmCadUpdUsuario] = [this](const WindowArgs&) {
    FrmCadUpdUsuario dlg(*ctx, op);
    dlg.FormCreate();
    dlg.edtLogin = "pedro.alves";
    dlg.EdtSenhaAnt = "SENHA";
    dlg.EdtSenha = dlg.EdtCSenha = "NOVA";
    dlg.ATIVO = false;
    return WindowResult{fechar(dlg), {}};
  };
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  lista.locat = 9;
  lista.abrirLista();
  outra.db->session().begin();
  outra.db->session().query("select * from usuario where USUARIO_ID = 9 for update");
  try {
    lista.abrir();
    ADD_FAILURE() << "saved past another station's lock";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind(std::string(DmDb::kMsgOutroTerminal) + "\r\nDetalhes: Lock wait timeout", 0), 0u)
        << e.what();
  }
  outra.db->session().rollback();
  EXPECT_EQ(scalar("select concat_ws('|', LOGIN_USER, ATIVO) from usuario where USUARIO_ID = 9"), "pedro|S");
  EXPECT_EQ(entrarNaConta("pedro", "SENHA"), "nivel2");
  EXPECT_EQ(entrarNaConta("pedro", "NOVA"), "recusada");
  EXPECT_FALSE(contaExiste(contaDe("pedro.alves")));
  // Once the other is done, the same save goes through.
  lista.abrir();
  EXPECT_EQ(scalar("select concat_ws('|', LOGIN_USER, ATIVO) from usuario where USUARIO_ID = 9"), "pedro.alves|N");
  EXPECT_EQ(entrarNaConta("pedro.alves", "NOVA"), "travada");
  EXPECT_FALSE(contaExiste(contaDe("pedro")));
}

// Another station holds the payment type's row (its own save not yet committed): this station's
// save waits the program's lock wait, tries once more, and says so, with nothing written; once the
// other is done, the same save goes through.
TEST_F(EstacoesAdminTest, ASaveMeetingAnotherStationsLockIsTriedOnceMoreThenRefusedWithNothingWritten) {
  Estacao outra(usuario, clock, janelas);
  op.maos[janela::FrmCadTipopag] = [this](const WindowArgs&) {
    FrmCadTipopag dlg(*ctx, op);
    dlg.FormCreate();
    dlg.DESCRICAO = "Cheque à vista";
    return WindowResult{fechar(dlg), {}};
  };
  FrmVisTipoPag lista(*ctx, op);
  lista.FormCreate();
  lista.locat = 2;
  lista.abrirLista();
  outra.db->session().begin();
  outra.db->session().query("select * from tipopag where TIPOPAG_ID = 2 for update");
  try {
    lista.abrir();
    ADD_FAILURE() << "saved past another station's lock";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind(std::string(DmDb::kMsgOutroTerminal) + "\r\nDetalhes: Lock wait timeout", 0), 0u)
        << e.what();
  }
  outra.db->session().rollback();
  EXPECT_EQ(scalar("select DESCRICAO from tipopag where TIPOPAG_ID = 2"), "Cheque");
  lista.abrir();
  EXPECT_EQ(scalar("select DESCRICAO from tipopag where TIPOPAG_ID = 2"), "Cheque à vista");
  db->executarSql("update tipopag set DESCRICAO = 'Cheque' where TIPOPAG_ID = 2");
}
