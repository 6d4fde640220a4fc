#pragma once
// The products' data module: the stock movement routine and the queries of the product windows,
// shared with the notes and the fiscal front-end.

#include <string>
#include <vector>

#include "app/records/registro.h"
#include "app/origem_lancamento.h"

class DmDb;
namespace platform {
class Clock;
}

class DmProduto {
 public:
  DmProduto(DmDb& db, const platform::Clock& clock) : dmDb(db), clock_(clock) {}
  DmDb& dmDb;

  // Appends one stock movement dated today; the balance follows through the database's triggers.
  void LancaEstoque(OrigemLancamento ORIGEM, long long PRODUTO_ID, long long ORIGEM_ID, double QUANTIDADE,
                    double VALORCUSTO, double VALORVENDA);
  // The groups products already use (the editor's group list).
  std::vector<std::string> qryLookGrupo();
  // The edit set of a product.
  Registro qryEditProduto() { return Registro(dmDb, "produto", "produto_id"); }

 private:
  const platform::Clock& clock_;
};
