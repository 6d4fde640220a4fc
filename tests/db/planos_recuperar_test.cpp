// The plans of the notice of notes to recover on the filled plans database once a restore is
// recorded: the restore's entry of each series is settled by the notes past the backup's last
// number, read along the key of issuer, model, series and number, never by reading every note.
#include <gtest/gtest.h>

#include <string>

#include "app/dm_db.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "tests/support/planos.h"

namespace {

class PlanosDasNotasARecuperar : public PlanosFixture {
 protected:
  void TearDown() override { db->executarSql("delete from restauracao_registro where ARQUIVO = '/planos/backup.sql'"); }

  void restauracao(int serie, long long ultimo) {
    db->executarSql("insert into restauracao_registro (DATA, ARQUIVO, MODELO, SERIE, ULTIMO_NUMERO) values (now(), "
                    "'/planos/backup.sql', 65, " + std::to_string(serie) + ", " + std::to_string(ultimo) + ")");
  }
};

TEST_F(PlanosDasNotasARecuperar, TheNoticeAfterARestoreReadsTheNotesPastTheBackupsNumberByAKey) {
  const long long ultimo =
      std::stoll(db->getCampoTabela("select coalesce(max(NUMERO), 0) from nfe_dados where MODELO = 65 and "
                                    "EMITIDA in ('S', 'C')"));
  ASSERT_GT(ultimo, 1000);
  struct Caso {
    const char* nome;
    long long serie1;  // the backup's last number of series 1
    size_t entradas;   // the restore entries listed
  } casos[] = {
      // Right after the restore: no note past the backup's last one, the entry stands.
      {"the backup's last number", ultimo, 1},
      // Months later: the first authorised note past the number ends the search.
      {"a number long past", ultimo / 2, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    db->executarSql("delete from restauracao_registro where ARQUIVO = '/planos/backup.sql'");
    restauracao(1, c.serie1);
    // A series the shop never used: nothing to read.
    restauracao(7, 0);
    size_t entradas = 0;
    const auto enviados = capturar([&] {
      for (const auto& n : frontend::notas_a_recuperar::listar(*db))
        if (n.origem == "restauracao" && n.serie == 1) ++entradas;
    });
    EXPECT_EQ(entradas, c.entradas);
    EXPECT_TRUE(planos::semVarredura(enviados));
    // The whole notice reads a few rows of the shop's tables, not its notes.
    const planos::Contagem n =
        planos::contar(db->SqlConnection(), [&] { frontend::notas_a_recuperar::listar(*db); });
    EXPECT_LT(n.linhasDoBanco, 1000) << planos::descrever(n);
  }
}

}  // namespace
