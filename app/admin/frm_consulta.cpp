#include "app/admin/frm_consulta.h"

#include <QSqlError>
#include <QSqlQuery>

#include "app/dm_db.h"
#include "app/ui.h"
#include "platform/db/sql_script.h"

std::string FrmConsulta::msgSemResultado(long long afetados) {
  return "Comando executado: " + std::to_string(afetados) +
         " registro(s) afetado(s). Não há registros para mostrar.";
}

void FrmConsulta::Memo1Enter() {
  BusyCursor busy(ui);
  minhaqry.clear();
  // One statement: the connection would run several at once, and the grid shows one result.
  std::vector<std::string> comandos = platform::db::splitSqlScript(Memo1);
  if (comandos.size() > 1) {
    changed();
    ui.error(kMsgUmComando);
    return;
  }
  // The driver refuses an empty text before the server sees it; a blank reaches the server, which
  // answers with its own message.
  QString texto = comandos.empty() ? QString(" ") : QString::fromStdString(comandos[0]);
  QSqlQuery q(ctx.dmDb.SqlConnection());
  if (!q.exec(texto)) {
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
