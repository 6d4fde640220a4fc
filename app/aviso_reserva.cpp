#include "app/aviso_reserva.h"

#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <exception>

#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"

namespace aviso_reserva {

std::optional<std::string> aviso(DmDb& db) {
  try {
    // The row of the server's event, and the server's own status now: a row the event did not
    // empty yet (the standby answered in the last seconds) tells nothing.
    QSqlQuery q = db.session().query(
        "SELECT DATE_FORMAT(s.DESLIGADA_DESDE, '%d/%m %H:%i') FROM vondrel_servidor.semissincrona s "
        "WHERE s.DESLIGADA_DESDE IS NOT NULL AND (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
        "WHERE VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_STATUS') = 'OFF' LIMIT 1");
    if (!q.next()) return std::nullopt;
    const std::string desde = q.value(0).toString().toStdString();
    if (desde.empty()) return std::nullopt;
    return std::string(kInicio) + desde + ": se este PC parar, vendas desde então podem faltar nela.";
  } catch (const std::exception&) {
    // No such table (no standby, an older server script) or no right to read it: nothing to tell.
    return std::nullopt;
  }
}

void avisar(DmDb& db, Ui& ui, const std::string& permissao) {
  if (niveis_acesso::nivel(permissao) != 1) return;
  if (auto texto = aviso(db)) ui.message(*texto, Ui::Icon::Warning);
}

}  // namespace aviso_reserva
