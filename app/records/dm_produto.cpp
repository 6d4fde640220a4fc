/*
 * Books stock movements for the product windows and reads back the groups in use for their lists.
 * Each call goes straight to the database, and nothing is kept between calls.
 */
#include "app/records/dm_produto.h"

#include "app/dm_db.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"

using platform::db::fromQ;
using platform::db::toQ;

// QUANTIDADE is stored as given, sign included: a split of 1 box into 12 units books 12 for the
// entering product and -1 for the leaving one.
void DmProduto::LancaEstoque(OrigemLancamento ORIGEM, long long PRODUTO_ID, long long ORIGEM_ID,
                             double QUANTIDADE, double VALORCUSTO, double VALORVENDA) {
  dmDb.inserirRegistro("movimento_estoque",
                       {{"PRODUTO_ID", QVariant(static_cast<qlonglong>(PRODUTO_ID))},
                        {"DATA", toQ(platform::toIsoDate(clock_.now().date))},
                        {"QUANTIDADE", QUANTIDADE},
                        {"ORIGEM", QString(textoDaOrigem(ORIGEM))},
                        {"ORIGEM_ID", toQ(std::to_string(ORIGEM_ID))},
                        {"VALORCUSTO", VALORCUSTO},
                        {"VALORVENDA", VALORVENDA}});
}

std::vector<std::string> DmProduto::qryLookGrupo() {
  // Without the null filter, products with no group would add a blank entry.
  QSqlQuery q = dmDb.session().query("select distinct grupo from produto where grupo is not null order by grupo");
  std::vector<std::string> out;
  while (q.next()) out.push_back(fromQ(q.value(0).toString()));
  return out;
}
