#include "app/admin/frm_consulta.h"

#include <QSqlError>
#include <QSqlQuery>

#include "app/dm_db.h"
#include "app/ui.h"

std::string FrmConsulta::msgSemResultado(long long afetados) {
  return "Comando executado: " + std::to_string(afetados) +
         " registro(s) afetado(s). Não há registros para mostrar.";
}

void FrmConsulta::Memo1Enter() {
  BusyCursor busy(ui);
  minhaqry.clear();
  QSqlQuery q(ctx.dmDb.SqlConnection());
  if (!q.exec(QString::fromStdString(Memo1))) {
    QSqlError e = q.lastError();
    QString msg = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    changed();
    ui.error(msg.toStdString());
    return;
  }
  if (!q.isSelect()) {
    long long afetados = q.numRowsAffected();
    changed();
    ui.message(msgSemResultado(afetados));
    return;
  }
  minhaqry.setQuery(std::move(q));
  changed();
  if (minhaqry.rowCount() == 0) ui.message(kMsgSemRegistros);
}

void FrmConsulta::FormClose(ModalResult&) { minhaqry.clear(); }
