#pragma once
// What the editors of users, payment types, the issuer and the parameters share: an edit set
// worked on by a dialog opened from a list, and the typed text of a box turned into a field.

#include <QVariant>

#include <functional>
#include <optional>
#include <string>

#include "app/edit_dataset.h"
#include "app/window_args.h"

class Ui;

namespace edicao {

// Opens the dialog `janela` on the row the edit set is inserting or editing. On OK runs
// `antesDeGravar` (the fields the list sets itself, the checks against other rows), writes the row
// and runs `depoisDeGravar` with its key (what is written apart from the set), all in one transaction (DmDb::gravarEmTransacao: another station's lock is waited for and
// tried once more, then "Outro terminal está gravando; tente de novo."); returns the row's key (a
// new row's is the id the database gave it at the insert). On Cancel, or when writing fails, the
// set's changes are dropped and nothing is written (a failure is raised again).
std::optional<long long> editarNoDialogo(Ui& ui, EditDataset& qry, const std::string& janela,
                                         const WindowArgs& args = {},
                                         const std::function<void()>& antesDeGravar = {},
                                         const std::function<void(long long)>& depoisDeGravar = {});

// Writes the row the edit set is inserting or editing in a transaction of its own, as
// editarNoDialogo does after OK: `antesDeGravar` first and `depoisDeGravar` last, in the same
// transaction. Returns the key.
long long gravarEmTransacao(EditDataset& qry, const std::function<void()>& antesDeGravar = {},
                            const std::function<void(long long)>& depoisDeGravar = {});

// The message for a box that should hold a whole number: "O campo "<rotulo>" deve ser um número
// inteiro: <texto>".
std::string msgNaoInteiro(const std::string& rotulo, const std::string& texto);
// True when `texto` is empty or a whole number.
bool inteiroOuVazio(const std::string& texto);
// The field value of a box: the text as typed; for a numeric box the number, NULL when empty
// (throws with msgNaoInteiro when it is no whole number).
QVariant valorDoTexto(const std::string& texto, bool numerico, const std::string& rotulo = {});
// Puts a box's text into the field being edited, unless the field already shows that text (an
// untouched box leaves its field, NULL included, as it was).
void gravarCampo(EditDataset& qry, const std::string& campo, const std::string& texto, bool numerico = false,
                 const std::string& rotulo = {});

}  // namespace edicao
