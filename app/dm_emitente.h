#pragma once
// The issuer's data module: the issuer row the editor changes and the city list it picks from.

#include <QSqlQueryModel>

#include "app/edit_dataset.h"

class DmEmitente {
 public:
  explicit DmEmitente(DmDb& dmDb)
      : qryEditEmitente(dmDb, "emitente", "NFE_EMITENTE_ID", "select * from emitente"), dmDb_(dmDb) {}

  static constexpr const char* kQryPesEmitente = "select * from emitente";
  static constexpr const char* kQryLookCidade = "select * from cidades\nORDER BY NOME_CIDADE";

  EditDataset qryEditEmitente;
  // The cities, by name.
  QSqlQueryModel qryLookCidade;

  // Opens the city list (every row, so the choice sees them all).
  void abrirLookCidade();
  void fecharLookCidade() { qryLookCidade.clear(); }

 private:
  DmDb& dmDb_;
};
