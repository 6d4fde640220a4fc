/*
 * Carries an edited row from typed text to the database. Editors put their texts into the edit set
 * with gravarCampo, which converts them through valorDoTexto; editarNoDialogo opens such an editor
 * and hands an accepted row to gravarEmTransacao, which posts it.
 */
#include "app/admin/edicao.h"

#include <stdexcept>

#include "app/dm_db.h"
#include "app/ui.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace edicao {

std::optional<long long> editarNoDialogo(Ui& ui, EditDataset& qry, const std::string& janela,
                                         const WindowArgs& args, const std::function<void()>& antesDeGravar,
                                         const std::function<void(long long)>& depoisDeGravar) {
  WindowResult r;
  try {
    r = ui.openWindow(janela, args);
    if (!r.accepted) {
      qry.cancel();
      return std::nullopt;
    }
    return gravarEmTransacao(qry, antesDeGravar, depoisDeGravar);
  } catch (...) {
    // Covers a failing window and a failing write alike; after a failed write the set is back in
    // its pending state, and this drops it.
    qry.cancel();
    throw;
  }
}

long long gravarEmTransacao(EditDataset& qry, const std::function<void()>& antesDeGravar,
                            const std::function<void(long long)>& depoisDeGravar) {
  // Taken before the first attempt, because post() changes the set: a repeated attempt has to
  // start from the same pending row.
  const EditDataset::Instantaneo antes = qry.instantaneo();
  long long chave = 0;
  try {
    qry.db().gravarEmTransacao(
        [&] {
          if (antesDeGravar) antesDeGravar();
          chave = qry.post();
          if (depoisDeGravar) depoisDeGravar(chave);
        },
        [&] { qry.restaurar(antes); });
  } catch (...) {
    // Nothing was written: the set goes back to the row as the dialog left it.
    qry.restaurar(antes);
    throw;
  }
  return chave;
}

std::string msgNaoInteiro(const std::string& rotulo, const std::string& texto) {
  return "O campo \"" + rotulo + "\" deve ser um número inteiro: " + texto;
}

bool inteiroOuVazio(const std::string& texto) {
  std::string t = platform::trim(texto);
  if (t.empty()) return true;
  auto v = platform::parseInt(t);
  // Limits the number to 32 bits because valorDoTexto casts it to int: 2147483647 passes,
  // 2147483648 is refused.
  return v && *v >= INT32_MIN && *v <= INT32_MAX;
}

QVariant valorDoTexto(const std::string& texto, bool numerico, const std::string& rotulo) {
  if (!numerico) return QVariant(platform::db::toQ(texto));
  std::string t = platform::trim(texto);
  if (t.empty()) return QVariant();
  if (!inteiroOuVazio(t)) throw std::runtime_error(msgNaoInteiro(rotulo, texto));
  return QVariant(static_cast<int>(*platform::parseInt(t)));
}

void gravarCampo(EditDataset& qry, const std::string& campo, const std::string& texto, bool numerico,
                 const std::string& rotulo) {
  // Compares texts, not numbers: with 7 stored, "07" counts as a change and is set as 7 again.
  if (texto == qry.text(campo)) return;
  qry.setField(campo, valorDoTexto(texto, numerico, rotulo.empty() ? campo : rotulo));
}

}  // namespace edicao
