// The row writer's one rule for text longer than its column, on every road that writes rows: the
// single insert and update of the database module, its multi-row insert, and the writers that go
// through it (the note entry's and the supplier import's data modules, the item rows, the stock
// movements). A text a window captioned is refused with the caption and nothing is written; a text
// no window captioned is cut to the column's length counted in characters, never inside a
// character of more than one byte (nor between the two halves of one outside the basic plane).

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "app/notes/dm_nota.h"
#include "frontend/dados/gravacao_estoque.h"
#include "frontend/dados/gravacao_item.h"
#include "frontend/importacao/dm_import_nfe.h"
#include "tests/app/app_fixture.h"

namespace {

class GravacaoRegistroTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    limpar();
  }
  void TearDown() override { limpar(); }
  void limpar() {
    db->executarSql("delete from arquivolog");
    db->executarSql("delete from nfe_produto_nota where NFE_DADOS_ID = 987654");
    db->executarSql("delete from movimento_estoque where PRODUTO_ID = 987654");
  }
};

// A road writes one text into its table's column; `lido` reads back what the row holds (none: no row).
struct Estrada {
  const char* nome;
  const char* tabela;
  const char* coluna;
  int tamanho;  // the column's length in characters
  std::function<void(DmDb&, const QString&)> gravar;
  const char* lido;
};

std::vector<Estrada> estradas() {
  const auto linhas = [](const QString& t) { return std::vector<std::vector<QVariant>>{{QString("curto")}, {t}}; };
  return {
      {"the single insert", "arquivolog", "ACAO", 100,
       [](DmDb& db, const QString& t) { db.inserirRegistro("arquivolog", {{"ACAO", t}}); },
       "select ACAO from arquivolog"},
      {"the single update", "arquivolog", "ACAO", 100,
       [](DmDb& db, const QString& t) {
         db.executarSql("insert into arquivolog (ARQUIVOLOG_ID, ACAO) values (5, 'antes')");
         db.atualizarRegistro("arquivolog", {{"ACAO", t}}, "ARQUIVOLOG_ID", 5);
       },
       "select ACAO from arquivolog where ACAO <> 'antes'"},
      {"the module's multi-row insert", "arquivolog", "ACAO", 100,
       [linhas](DmDb& db, const QString& t) { db.inserirLinhas("arquivolog", {"ACAO"}, linhas(t)); },
       "select ACAO from arquivolog where ACAO <> 'curto'"},
      {"the note entry's rows", "arquivolog", "ACAO", 100,
       [linhas](DmDb& db, const QString& t) { DmNota(db).inserirLinhas("arquivolog", {"ACAO"}, linhas(t)); },
       "select ACAO from arquivolog where ACAO <> 'curto'"},
      {"the supplier import's rows", "arquivolog", "ACAO", 100,
       [linhas](DmDb& db, const QString& t) { DmImportNFe(db).inserirLinhas("arquivolog", {"ACAO"}, linhas(t)); },
       "select ACAO from arquivolog where ACAO <> 'curto'"},
      {"the item rows", "nfe_produto_nota", "XPED", 20,
       [](DmDb& db, const QString& t) {
         ItemNota a, b;
         a.xped = "curto";
         b.xped = t.toStdString();
         frontend::gravarItens(db, 987654, {a, b});
       },
       "select XPED from nfe_produto_nota where NFE_DADOS_ID = 987654 and XPED <> 'curto'"},
      {"the stock movements", "movimento_estoque", "ORIGEM_ID", 50,
       [](DmDb& db, const QString& t) {
         frontend::gravarEntradasDaNota(db, t.toStdString(), {{987654, 1, 2, 3}, {987654, 2, 2, 3}},
                                        platform::Date{2026, 1, 12});
       },
       "select distinct ORIGEM_ID from movimento_estoque where PRODUTO_ID = 987654"},
  };
}

TEST_F(GravacaoRegistroTest, ALongTextIsRefusedWhenCaptionedAndCutByCharactersOtherwiseOnEveryRoad) {
  const QString pao = QString::fromUtf8("\xF0\x9F\x8D\x9E");  // one character, four bytes, two UTF-16 units
  const QString cedilha = QString::fromUtf8("\xC3\xA7");      // one character, two bytes
  for (const Estrada& e : estradas()) {
    SCOPED_TRACE(e.nome);
    const int n = e.tamanho;
    struct Caso {
      const char* porque;
      QString dado;
      bool legenda;
      QString gravado;  // empty: refused, nothing written
    };
    const Caso casos[] = {
        // Exactly the column's length, its last character outside the basic plane: kept whole.
        {"fits whole", QString(n - 1, 'a') + pao, false, QString(n - 1, 'a') + pao},
        // One character over, every character of two bytes: the last one goes, none is split.
        {"cut by characters, not bytes", cedilha.repeated(n + 1), false, cedilha.repeated(n)},
        // Cut right after a four-byte character: it stays whole, what follows goes.
        {"no character split", QString(n - 2, 'a') + pao + "bc", false, QString(n - 2, 'a') + pao + "b"},
        // The clerk typed it in a captioned box: refused, nothing cut behind the clerk's back.
        {"captioned: refused", QString(n + 1, 'x'), true, QString()},
        // A captioned text that fits is written as typed.
        {"captioned and fits", cedilha.repeated(n), true, cedilha.repeated(n)},
    };
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.porque);
      limpar();
      const std::string legenda = std::string("Campo ") + e.coluna;
      try {
        if (c.legenda) {
          DmDb::ComLegendas l(*db, {{std::string(e.tabela) + "." + e.coluna, legenda}});
          e.gravar(*db, c.dado);
        } else {
          e.gravar(*db, c.dado);
        }
        EXPECT_FALSE(c.gravado.isEmpty()) << "no refusal";
      } catch (const DmDb::DbError& erro) {
        EXPECT_TRUE(c.gravado.isEmpty()) << erro.what();
        EXPECT_EQ(std::string(erro.what()), legenda + ": o texto passa de " + std::to_string(n) + " caracteres");
      }
      QSqlQuery q = db->session().query(e.lido);
      if (c.gravado.isEmpty()) {
        EXPECT_FALSE(q.next()) << "a refused text was written: " << q.value(0).toString().toStdString();
        continue;
      }
      ASSERT_TRUE(q.next());
      EXPECT_EQ(q.value(0).toString().toStdString(), c.gravado.toStdString());
    }
  }
}

}  // namespace
