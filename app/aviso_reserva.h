#pragma once
// The notice that the standby does not confirm: while a primary that has a standby goes on alone
// (its semi-synchronous replication switched off after the standby did not answer within the
// wait of db/esperas.conf), a sale recorded since is on this server only. A level-1 user is told
// at the login and as the NFC-e list opens, so a shop whose standby PC is off for a week hears of
// it; levels 2 and 3 are not told (they cannot act on it).
//
// Where it is read: the server script makes, on a primary that knows a standby, the table
// vondrel_servidor.semissincrona and an event of the server that writes in it, every two seconds,
// the moment it first sees Rpl_semi_sync_master_status OFF (and empties it when it is ON again).
// The program reads that row, and only while the server's status is still OFF: a server without
// a standby, or of an older script, has no such table and tells nothing.

#include <optional>
#include <string>

class DmDb;
class Ui;

namespace aviso_reserva {

// "A reserva não confirma desde dd/mm hh:mm: se este PC parar, vendas desde então podem faltar
// nela." while the server records the standby as not confirming; nothing otherwise, also when the
// server cannot be asked (the notice never keeps anyone from working).
std::optional<std::string> aviso(DmDb& db);

// The notice shown as a warning, to a level-1 user only.
void avisar(DmDb& db, Ui& ui, const std::string& permissao);

// The text's beginning, for who prints it apart from other messages.
inline constexpr const char* kInicio = "A reserva não confirma desde ";

}  // namespace aviso_reserva
