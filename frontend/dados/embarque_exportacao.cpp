#include "frontend/dados/embarque_exportacao.h"

#include <QSqlQuery>
#include <QVariant>

#include "app/dm_db.h"
#include "platform/text.h"

namespace frontend {

namespace {
std::string textoDe(const QVariant& v) { return v.isNull() ? std::string() : platform::trim(v.toString().toStdString()); }
}  // namespace

Embarque embarqueProposto(DmDb& db, int emitente) {
  Embarque e;
  std::string cidade;
  QSqlQuery q = db.session().execBound("select UF, CIDADE from emitente where NFE_EMITENTE_ID = ?", {emitente});
  if (q.next()) {
    e.uf = platform::upper(textoDe(q.value(0)));
    cidade = textoDe(q.value(1));
  }
  // The few notes that name a place of shipment, by their index, the newest export first.
  QSqlQuery u = db.session().execBound(
      "select EXPORTA_LOCEXPORTA from nfe_dados where EXPORTA_LOCEXPORTA > '' and TIPO_EXTERIOR = 0 "
      "order by NFE_DADOS_ID desc limit 1",
      {});
  e.local = u.next() ? textoDe(u.value(0)) : std::string();
  if (e.local.empty()) e.local = cidade;
  return e;
}

}  // namespace frontend
