// The edit sets of the data modules: rows written only on post, with bound values, text cut to
// its column, required columns kept, a keyless row found by its old values, and a row deleted
// meanwhile reported instead of passing as saved.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "app/edit_dataset.h"
#include "tests/app/app_fixture.h"

class EditDatasetTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    db->executarSql("delete from usuario where USUARIO_ID > 1");
  }
};

TEST_F(EditDatasetTest, AnInsertTakesTheNextCounterAndCutsTextToItsColumn) {
  EditDataset q(*db, "USUARIO", "USUARIO_ID", "select * from usuario where usuario_id = 0");
  q.open();
  EXPECT_TRUE(q.isEmpty());
  q.insert();
  q.setField("NOME_USER", QString("Ana 'B' \\ C"));
  q.setField("LOGIN_USER", QString(50, QChar(u'ç')));  // the column holds 45
  const int esperado = db->GetAutoIncremento("usuario");
  EXPECT_EQ(scalar("select count(*) from usuario"), "1");  // nothing before post
  EXPECT_EQ(q.post(), esperado);
  EXPECT_EQ(q.fieldByName("USUARIO_ID").toInt(), esperado);
  EXPECT_EQ(scalar("select NOME_USER from usuario where USUARIO_ID = " + std::to_string(esperado)), "Ana 'B' \\ C");
  EXPECT_EQ(scalar("select char_length(LOGIN_USER) from usuario where USUARIO_ID = " + std::to_string(esperado)),
            "45");
}

TEST_F(EditDatasetTest, AnEditWritesOnlyWhatChangedAndARequiredColumnCannotBeEmptied) {
  db->executarSql("insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER) values (5, 'Ana', 'ana', 's')");
  EditDataset q(*db, "USUARIO", "USUARIO_ID", "select * from usuario where USUARIO_ID = 5");
  q.open();
  ASSERT_TRUE(q.locate("USUARIO_ID", 5));
  q.edit();
  q.setField("NOME_USER", QString());
  EXPECT_THROW(q.post(), DmDb::DbError);
  EXPECT_EQ(scalar("select NOME_USER from usuario where USUARIO_ID = 5"), "Ana");

  q.cancel();
  EXPECT_EQ(q.text("NOME_USER"), "Ana");
  q.edit();
  q.setField("LOGIN_USER", QString("ana2"));
  db->executarSql("update usuario set SENHA_USER = 'outra' where USUARIO_ID = 5");
  q.post();
  EXPECT_EQ(scalar("select concat_ws('|', NOME_USER, LOGIN_USER, SENHA_USER) from usuario where USUARIO_ID = 5"),
            "Ana|ana2|outra");
}

TEST_F(EditDatasetTest, ARowDeletedSinceItWasReadIsReportedNotSaved) {
  db->executarSql("insert into usuario (USUARIO_ID, NOME_USER) values (6, 'Bia')");
  EditDataset q(*db, "USUARIO", "USUARIO_ID", "select * from usuario where USUARIO_ID = 6");
  q.open();
  q.edit();
  q.setField("NOME_USER", QString("Bia Souza"));
  db->executarSql("delete from usuario where USUARIO_ID = 6");
  EXPECT_THROW(q.post(), DmDb::DbError);
  // Saving the values a row already holds is no error.
  db->executarSql("insert into usuario (USUARIO_ID, NOME_USER) values (6, 'Bia')");
  q.open();
  q.edit();
  q.setField("NOME_USER", QString("Bia"));
  EXPECT_NO_THROW(q.post());
}

TEST_F(EditDatasetTest, ATableWithoutAKeyUpdatesTheRowItRead) {
  db->executarSql("create table if not exists sem_chave (a int, b varchar(5))");
  db->executarSql("delete from sem_chave");
  db->executarSql("insert into sem_chave values (1, 'x'), (2, 'x'), (NULL, 'x')");
  EditDataset q(*db, "sem_chave", "", "select * from sem_chave order by a is null, a desc");
  q.open();
  ASSERT_EQ(q.recordCount(), 3);
  q.edit();  // the row of a = 2
  q.setField("b", QString("mudou demais"));
  q.post();
  EXPECT_EQ(scalar("select group_concat(concat_ws('=', ifnull(a, 'nulo'), b) order by a) from sem_chave"),
            "nulo=x,1=x,2=mudou");
  ASSERT_TRUE(q.locate("b", "x"));  // the row of a = 1
  q.open();
  q.locate("a", 1);
  q.edit();
  q.setField("a", QVariant());
  q.post();
  EXPECT_EQ(scalar("select count(*) from sem_chave where a is null"), "2");
  db->executarSql("drop table sem_chave");
}

// A row without a key is found again by every value it held when it was read: another terminal's
// change in between makes the update touch no row, which is refused loudly with nothing written,
// unless the row already holds what was to be written.
TEST_F(EditDatasetTest, ATableWithoutAKeyRefusesAnUpdateOfARowChangedSinceItWasRead) {
  db->executarSql("create table if not exists sem_chave (a int, b varchar(5))");
  const struct {
    const char* nome;
    const char* outroTerminal;  // run between the read and the post
    bool recusa;
    const char* depois;
  } casos[] = {
      {"another column changed", "update sem_chave set a = 7", true, "7=x"},
      {"the same column changed otherwise", "update sem_chave set b = 'z'", true, "1=z"},
      {"the row deleted", "delete from sem_chave", true, ""},
      {"the row already holding the new values", "update sem_chave set b = 'y'", false, "1=y"},
      {"nothing in between", "do 0", false, "1=y"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    db->executarSql("delete from sem_chave");
    db->executarSql("insert into sem_chave values (1, 'x')");
    EditDataset q(*db, "sem_chave", "", "select * from sem_chave");
    q.open();
    q.edit();
    q.setField("b", QString("y"));
    db->executarSql(c.outroTerminal);
    if (c.recusa) {
      try {
        q.post();
        ADD_FAILURE() << "saved";
      } catch (const DmDb::DbError& e) {
        EXPECT_STREQ(e.what(), "O registro de sem_chave foi alterado por outro terminal; as alterações não foram "
                               "gravadas. Abra a janela de novo.");
      }
    } else {
      EXPECT_NO_THROW(q.post());
    }
    EXPECT_EQ(scalar("select ifnull(group_concat(concat_ws('=', a, b)), '') from sem_chave"), c.depois);
  }
  db->executarSql("drop table sem_chave");
}

