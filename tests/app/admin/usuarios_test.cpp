// The users list and its two dialogs, driven as an operator would against the test database: the
// fields a new user gets, the dialogs' checks in their order and texts, the passwords kept as their
// hashes and checked exactly, the permission menu.
#include <gtest/gtest.h>

#include "app/admin/frm_cad_upd_usuario.h"
#include "app/admin/frm_cad_usuario.h"
#include "app/admin/frm_vis_usuario.h"
#include "app/frm_login.h"
#include "app/janelas.h"
#include "platform/senha_hash.h"
#include "platform/text.h"
#include "tests/app/admin/admin_fixture.h"

namespace {

struct Digitado {
  std::string nome, login, senha, nivel;
};

}  // namespace

class UsuariosTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    db->executarSql("delete from usuario where USUARIO_ID > 1");
    db->executarSql("update usuario set PERMISSAO = 1 where USUARIO_ID = 1");
  }

  std::string senhaGuardada(long long id) {
    return scalar("select SENHA_USER from usuario where USUARIO_ID = " + std::to_string(id));
  }
  // The login window's answer for this login and password: the user's id, or the message shown.
  std::string entrar(const std::string& login, const std::string& senha) {
    testsupport::ScriptedUi ui;
    FrmLogin l(*db, ui);
    l.FormCreate();
    l.EdtLogin = login;
    l.EdtSenha = senha;
    l.BtnEntrarClick();
    return l.bValidLogin ? l.sID : (ui.messages().empty() ? std::string("?") : ui.messages()[0]);
  }

  // The operator types into the new-user dialog and presses "Salvar"; the dialog stays open on a
  // refusal, and the operator then gives up with "Cancelar".
  void digitarNovo(const Digitado& d, bool ativo = false) {
    op.maos[janela::FrmCadUsuario] = [this, d, ativo](const WindowArgs&) {
      FrmCadUsuario dlg(*ctx, op);
      dlg.FormCreate();
      dlg.NOME_USER = d.nome;
      dlg.LOGIN_USER = d.login;
      dlg.SENHA_USER = d.senha;
      dlg.PERMISSAO = d.nivel;
      dlg.ATIVO = ativo;
      if (fechar(dlg)) return WindowResult{true, {}};
      focoRecusado = dlg.foco;
      fechar(dlg, &FrmCadUsuario::BtnCancelarClick);
      return WindowResult{};
    };
  }

  std::string focoRecusado;
};

// Another station adds a user while the dialog is open: the new user takes the id its own insert
// is given, and neither row is lost.
TEST_F(UsuariosTest, ANewUserGetsTheIdOfItsInsertZerosAndAtivoS) {
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  const int sugerido = db->GetAutoIncremento("USUARIO");
  DmDb outraEstacao;
  op.maos[janela::FrmCadUsuario] = [&](const WindowArgs&) {
    FrmCadUsuario dlg(*ctx, op);
    dlg.FormCreate();
    dlg.NOME_USER = "Maria da Silva";
    dlg.LOGIN_USER = "maria";
    dlg.SENHA_USER = "Segredo";
    dlg.PERMISSAO = "2";
    outraEstacao.executarSql("insert into usuario (NOME_USER, LOGIN_USER, ATIVO) values ('Outra', 'outra', 'S')");
    return WindowResult{fechar(dlg), {}};
  };
  lista.BtnNovoClick();

  EXPECT_TRUE(op.messages().empty());
  EXPECT_EQ(scalar("select USUARIO_ID from usuario where LOGIN_USER = 'outra'"), std::to_string(sugerido));
  EXPECT_EQ(lista.locat, sugerido + 1);
  EXPECT_EQ(lista.campo("LOGIN_USER").toString().toStdString(), "maria");  // the list stands on it
  EXPECT_EQ(scalar("select concat_ws('|', NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, FUNCIONARIO_ID, "
                   "CIAEMPRESA_ID, CIAREDE, ACESSO) from usuario where USUARIO_ID = " + std::to_string(lista.locat)),
            "Maria da Silva|maria|2|S|0|0|0|0");
  EXPECT_TRUE(platform::senha::confere("Segredo", senhaGuardada(lista.locat)));
}

// What the new-user dialog stores is the salted hash, which the login then checks exactly; the
// password itself is nowhere in the row, the trace file or the dialog once it closed.
TEST_F(UsuariosTest, ANewUsersPasswordIsStoredAsItsSaltedHashWhichTheLoginChecksExactly) {
  std::string depois;
  for (const char* login : {"ana", "bia"}) {
    FrmVisUsuario lista(*ctx, op);
    lista.FormCreate();
    op.maos[janela::FrmCadUsuario] = [&](const WindowArgs&) {
      FrmCadUsuario dlg(*ctx, op);
      dlg.FormCreate();
      dlg.NOME_USER = login;
      dlg.LOGIN_USER = login;
      dlg.SENHA_USER = "Caixa#123";
      dlg.PERMISSAO = "3";
      const bool ok = fechar(dlg);
      depois = dlg.SENHA_USER;
      return WindowResult{ok, {}};
    };
    lista.BtnNovoClick();
    ASSERT_TRUE(op.messages().empty()) << op.messages()[0];
    EXPECT_TRUE(depois.empty());
    const std::string guardada = senhaGuardada(lista.locat);
    EXPECT_EQ(guardada.rfind("$pbkdf2-sha256$600000$", 0), 0u) << guardada;
    EXPECT_EQ(guardada.find("Caixa#123"), std::string::npos);
    const std::string rastro = trace();
    EXPECT_EQ(rastro.find("Caixa#123"), std::string::npos) << rastro;
    EXPECT_EQ(rastro.find(guardada), std::string::npos) << rastro;
    // The hash is written under a placeholder named for a password, which the trace never shows.
    EXPECT_NE(rastro.find("SENHA_USER = "), std::string::npos) << rastro;
  }
  // The same password, two salts.
  EXPECT_NE(scalar("select SENHA_USER from usuario where LOGIN_USER = 'ana'"),
            scalar("select SENHA_USER from usuario where LOGIN_USER = 'bia'"));
  const std::string ana = scalar("select USUARIO_ID from usuario where LOGIN_USER = 'ana'");
  const struct {
    const char* senha;
    std::string resposta;
  } casos[] = {
      {"Caixa#123", ana},
      {"caixa#123", "O Login ou Senha digitados está inválido"},
      {"CAIXA#123", "O Login ou Senha digitados está inválido"},
      {"Caixa#123 ", "O Login ou Senha digitados está inválido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.senha);
    EXPECT_EQ(entrar("ana", c.senha), c.resposta);
  }
}

TEST_F(UsuariosTest, NamesLoginsAndPasswordsAreStoredExactlyAsTyped) {
  const Digitado casos[] = {
      {"Joana D'Arc", "jo'ana", "a'b\"c", "3"},
      {"Barra \\ invertida", "bar\\ra", "\\'; drop table usuario; --", "1"},
      {"José Ção Ümlaut 🙂", "josé", "Ñ%_*", " 3 "},
      {"' OR '1'='1", "x' OR 'x'='x", "' OR ''='", "2"},
  };
  for (const Digitado& d : casos) {
    SCOPED_TRACE(d.nome);
    FrmVisUsuario lista(*ctx, op);
    lista.FormCreate();
    digitarNovo(d);
    lista.BtnNovoClick();
    ASSERT_GT(lista.locat, 1);
    const std::string id = std::to_string(lista.locat);
    EXPECT_EQ(scalar("select NOME_USER from usuario where USUARIO_ID = " + id), d.nome);
    EXPECT_EQ(scalar("select LOGIN_USER from usuario where USUARIO_ID = " + id), d.login);
    EXPECT_TRUE(platform::senha::confere(d.senha, senhaGuardada(lista.locat)));
    EXPECT_EQ(scalar("select ifnull(PERMISSAO, 'nulo') from usuario where USUARIO_ID = " + id),
              platform::trim(d.nivel));
  }
  EXPECT_EQ(scalar("select count(*) from usuario"), "5");
}

TEST_F(UsuariosTest, TheNewUserDialogRefusesAnEmptyNameThenAnEmptyLoginOrALevelThatIsNoneOfTheThree) {
  struct Caso {
    Digitado d;
    const char* mensagem;
    const char* foco;
  };
  const Caso casos[] = {
      {{"", "", "x", "1"}, "Digite o NOME do Usuário", "NOME_USER"},
      {{"Ana", "", "x", "1"}, "Digite o LOGIN do Usuário", "LOGIN_USER"},
      {{"Ana", "ana", "", "dois"}, "Nivel: escolha 1 (Total), 2 (Parcial) ou 3 (PDV), não 'dois'", "PERMISSAO"},
      {{"Ana", "ana", "", "1,5"}, "Nivel: escolha 1 (Total), 2 (Parcial) ou 3 (PDV), não '1,5'", "PERMISSAO"},
      {{"Ana", "ana", "", ""}, "Nivel: escolha 1 (Total), 2 (Parcial) ou 3 (PDV)", "PERMISSAO"},
      {{"Ana", "ana", "", "0"}, "Nivel: escolha 1 (Total), 2 (Parcial) ou 3 (PDV), não '0'", "PERMISSAO"},
      {{"Ana", "ana", "", "99"}, "Nivel: escolha 1 (Total), 2 (Parcial) ou 3 (PDV), não '99'", "PERMISSAO"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    op.shown.clear();
    FrmVisUsuario lista(*ctx, op);
    lista.FormCreate();
    digitarNovo(c.d);
    lista.BtnNovoClick();
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0], c.mensagem);
    EXPECT_EQ(op.shown.back().icon, Ui::Icon::Error);
    EXPECT_EQ(focoRecusado, c.foco);
    EXPECT_EQ(lista.locat, 0);
  }
  EXPECT_EQ(scalar("select count(*) from usuario"), "1");
  // There is no password rule for new users: an empty one is stored as its hash too.
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  digitarNovo({"Ana", "ana", "", "1"});
  lista.BtnNovoClick();
  EXPECT_TRUE(platform::senha::confere("", scalar("select SENHA_USER from usuario where LOGIN_USER = 'ana'")));
}

TEST_F(UsuariosTest, CancellingTheNewUserDialogWritesNothing) {
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  const int antes = db->GetAutoIncremento("USUARIO");
  op.maos[janela::FrmCadUsuario] = [this](const WindowArgs&) {
    FrmCadUsuario dlg(*ctx, op);
    dlg.FormCreate();
    dlg.NOME_USER = "Desistente";
    dlg.LOGIN_USER = "des";
    return WindowResult{fechar(dlg, &FrmCadUsuario::BtnCancelarClick), {}};
  };
  lista.BtnNovoClick();
  EXPECT_EQ(scalar("select count(*) from usuario"), "1");
  EXPECT_EQ(db->GetAutoIncremento("USUARIO"), antes);
}

TEST_F(UsuariosTest, ThePermissionMenuOpensOnlyForLevelOne) {
  const std::pair<const char*, bool> casos[] = {{"1", true}, {"2", false}, {"3", false}, {"", false}, {"x", false}};
  for (auto [nivel, abre] : casos) {
    SCOPED_TRACE(nivel);
    usuario.sPermiID = nivel;
    FrmVisUsuario lista(*ctx, op);
    lista.FormCreate();
    EXPECT_EQ(lista.podeMudarPermissao(), abre);
  }
}

TEST_F(UsuariosTest, PermissionItemsSetTheLevelOfTheCurrentUser) {
  db->executarSql("insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO) "
                  "values (7, 'Caixa', 'caixa', 'c', 1, 'S')");
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  lista.locat = 7;
  lista.abrirLista();
  ASSERT_EQ(lista.campo("USUARIO_ID").toInt(), 7);

  lista.darNivelPdv();
  EXPECT_EQ(trace(), "UPDATE USUARIO SET PERMISSAO = 3 WHERE USUARIO_ID = 7");
  EXPECT_EQ(scalar("select PERMISSAO from usuario where USUARIO_ID = 7"), "3");
  EXPECT_EQ(lista.campo("PERMISSAO").toInt(), 1);  // the list is not read again

  lista.darNivelParcial();
  EXPECT_EQ(trace(), "UPDATE USUARIO SET PERMISSAO = 2 WHERE USUARIO_ID = 7");
  lista.darNivelTotal();
  EXPECT_EQ(trace(), "UPDATE USUARIO SET PERMISSAO = 1 WHERE USUARIO_ID = 7");
  EXPECT_EQ(scalar("select PERMISSAO from usuario where USUARIO_ID = 7"), "1");
  EXPECT_EQ(scalar("select PERMISSAO from usuario where USUARIO_ID = 1"), "1");
}

class AlterarUsuarioTest : public UsuariosTest {
 protected:
  void SetUp() override {
    UsuariosTest::SetUp();
    guardada = platform::senha::gerarHash("SENHA");
    db->executarSql("insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO) "
                    "values (9, 'Pedro', 'pedro', '" + guardada + "', 2, 'S')");
  }
  std::string guardada;  // Pedro's stored password, "SENHA"

  // Opens "Alterar" on user 9; `digitar` types into the dialog, which is then saved.
  std::string alterar(const std::function<void(FrmCadUpdUsuario&)>& digitar) {
    std::string foco;
    op.maos[janela::FrmCadUpdUsuario] = [&](const WindowArgs& args) {
      FrmCadUpdUsuario dlg(*ctx, op);
      dlg.FormCreate();
      dlg.senha = args.text("senha");
      digitar(dlg);
      if (fechar(dlg)) return WindowResult{true, {}};
      foco = dlg.foco;
      fechar(dlg, &FrmCadUpdUsuario::btnCloseFormClick);
      return WindowResult{};
    };
    FrmVisUsuario lista(*ctx, op);
    lista.FormCreate();
    lista.locat = 9;
    lista.abrirLista();
    lista.BtnAlterarClick();
    return foco;
  }
  // Name, login, and "=" while the stored password is still the one the test began with.
  std::string linha() {
    return scalar("select concat_ws('|', NOME_USER, LOGIN_USER) from usuario where USUARIO_ID = 9") + "|" +
           (senhaGuardada(9) == guardada ? "=" : "mudou");
  }
};

TEST_F(AlterarUsuarioTest, TheEditDialogChecksNameLoginCurrentPasswordAndConfirmationInThatOrder) {
  struct Caso {
    const char *nome, *login, *atual, *nova, *confirma;
    const char* mensagem;
    const char* foco;
  };
  const Caso casos[] = {
      {"", "", "errada", "a", "b", "Digite o NOME do Usuário", "edtNome"},
      {"Pedro", "", "errada", "a", "b", "Digite o LOGIN do Usuário", "edtLogin"},
      {"Pedro", "pedro", "errada", "a", "b", "A Senha atual esta errada", "EdtSenhaAnt"},
      {"Pedro", "pedro", "", "SENHA", "SENHA", "A Senha atual esta errada", "EdtSenhaAnt"},
      // The current password in other letters is another password.
      {"Pedro", "pedro", "senha", "nova", "nova", "A Senha atual esta errada", "EdtSenhaAnt"},
      {"Pedro", "pedro", "Senha", "", "", "A Senha atual esta errada", "EdtSenhaAnt"},
      {"Pedro", "pedro", "SENHA ", "nova", "nova", "A Senha atual esta errada", "EdtSenhaAnt"},
      // The stored text itself is no password.
      {"Pedro", "pedro", guardada.c_str(), "nova", "nova", "A Senha atual esta errada", "EdtSenhaAnt"},
      {"Pedro", "pedro", "SENHA", "nova", "velha", "As Senhas digitadas estão diferentes", "EdtSenha"},
      {"Pedro", "pedro", "SENHA", "nova", "", "As Senhas digitadas estão diferentes", "EdtSenha"},
      {"Pedro", "pedro", "SENHA", "Nova", "nova", "As Senhas digitadas estão diferentes", "EdtSenha"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    op.shown.clear();
    std::string foco = alterar([&](FrmCadUpdUsuario& d) {
      d.edtNome = c.nome;
      d.edtLogin = c.login;
      d.EdtSenhaAnt = c.atual;
      d.EdtSenha = c.nova;
      d.EdtCSenha = c.confirma;
    });
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0], c.mensagem);
    EXPECT_EQ(foco, c.foco);
    EXPECT_EQ(linha(), "Pedro|pedro|=");
  }
}

TEST_F(AlterarUsuarioTest, TheCurrentPasswordIsCheckedExactlyAndTheNewOneStoredAsItsHash) {
  alterar([this](FrmCadUpdUsuario& d) {
    EXPECT_EQ(d.senha, guardada);  // the stored hash, to check "Senha Atual" against
    EXPECT_EQ(d.EdtSenha, "");     // "Nova Senha" starts empty: there is no password to show
    d.edtNome = "Pedro Alves";
    d.EdtSenhaAnt = "SENHA";
    d.EdtSenha = "NoVa'\\";
    d.EdtCSenha = "NoVa'\\";
  });
  EXPECT_TRUE(op.messages().empty());
  EXPECT_EQ(linha(), "Pedro Alves|pedro|mudou");
  const std::string nova = senhaGuardada(9);
  EXPECT_EQ(nova.rfind("$pbkdf2-sha256$600000$", 0), 0u) << nova;
  EXPECT_EQ(trace().find("NoVa"), std::string::npos) << trace();
  EXPECT_EQ(trace().find(nova), std::string::npos) << trace();
  EXPECT_EQ(entrar("pedro", "NoVa'\\"), "9");
  EXPECT_EQ(entrar("pedro", "nova'\\"), "O Login ou Senha digitados está inválido");
  EXPECT_EQ(entrar("pedro", "SENHA"), "O Login ou Senha digitados está inválido");
}

TEST_F(AlterarUsuarioTest, SavingWithTheNewPasswordLeftEmptyKeepsTheStoredOne) {
  alterar([](FrmCadUpdUsuario& d) {
    d.edtLogin = "pedro2";
    d.EdtSenhaAnt = "SENHA";
  });
  EXPECT_TRUE(op.messages().empty());
  EXPECT_EQ(linha(), "Pedro|pedro2|=");
  EXPECT_EQ(entrar("pedro2", "SENHA"), "9");
}

TEST_F(AlterarUsuarioTest, CancelLeavesTheUserAsItWas) {
  op.maos[janela::FrmCadUpdUsuario] = [this](const WindowArgs&) {
    FrmCadUpdUsuario dlg(*ctx, op);
    dlg.FormCreate();
    dlg.edtNome = "Outro";
    return WindowResult{fechar(dlg, &FrmCadUpdUsuario::BtnCancelarClick), {}};
  };
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  lista.locat = 9;
  lista.abrirLista();
  lista.BtnAlterarClick();
  EXPECT_EQ(linha(), "Pedro|pedro|=");
  EXPECT_EQ(dmUsuario->qryEditUsuario.state(), EditDataset::Estado::Navegando);
}

TEST_F(AlterarUsuarioTest, AUserGoneSinceTheListWasReadStopsSilently) {
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  lista.locat = 9;
  lista.abrirLista();
  db->executarSql("delete from usuario where USUARIO_ID = 9");
  lista.BtnAlterarClick();
  EXPECT_TRUE(op.windows.empty());
  EXPECT_TRUE(op.messages().empty());
}

TEST_F(UsuariosTest, AlterarOnAnEmptyListRaisesTheBaseMessage) {
  const std::string admin = senhaGuardada(1);
  db->executarSql("delete from usuario");
  FrmVisUsuario lista(*ctx, op);
  lista.FormCreate();
  try {
    lista.BtnAlterarClick();
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Não foi encontrado nenhum registro para ser alterado");
  }
  db->executarSql("insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO, ACESSO, "
                  "FUNCIONARIO_ID, CIAEMPRESA_ID, CIAREDE) values (1, 'Administrador', 'admin', '" + admin + "', 1, 'S', "
                  "0, 0, 0, 0)");
}
