/*
 * Copies a query's result into memory and lets one row at a time be changed there. open() comes
 * first; insert() or edit() then sets the state that setField() and post() demand, and post() or
 * cancel() goes back to browsing. That state also picks the write: an insert of the filled fields,
 * or an update of whatever differs from original_, the copy edit() took.
 */
#include "app/edit_dataset.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

#include "platform/text.h"

using platform::db::fromQ;

EditDataset::EditDataset(DmDb& db, std::string tabela, std::string chave, std::string comando)
    : sql(std::move(comando)), db_(db), tabela_(std::move(tabela)), chave_(std::move(chave)) {}

void EditDataset::open() {
  // Closing first empties colunas_, which is only appended to below, and a query that fails leaves
  // the set closed instead of showing old rows.
  close();
  QSqlQuery q;
  try {
    q = db_.session().query(sql);
  } catch (const DmDb::DbError& e) {
    throw DmDb::DbError(DmDb::textoParaOperador(e.what()));
  }
  QSqlRecord r = q.record();
  // Names and values are stored in the same order, so an index from indice() serves both colunas_
  // and every Linha.
  for (int i = 0; i < r.count(); ++i) colunas_.push_back(fromQ(r.fieldName(i)));
  while (q.next()) {
    Linha l;
    l.reserve(colunas_.size());
    for (int i = 0; i < r.count(); ++i) l.push_back(q.value(i));
    linhas_.push_back(std::move(l));
  }
  atual_ = linhas_.empty() ? -1 : 0;
  estado_ = Estado::Navegando;
}

void EditDataset::close() {
  colunas_.clear();
  linhas_.clear();
  original_.clear();
  atual_ = -1;
  estado_ = Estado::Fechado;
}

int EditDataset::indice(const std::string& campo) const {
  for (size_t i = 0; i < colunas_.size(); ++i)
    if (platform::equalsIgnoreCase(colunas_[i], campo)) return static_cast<int>(i);
  return -1;
}

// The first match wins and a NULL field never matches, not even an empty text. On a miss the
// current row stays where it was.
bool EditDataset::locate(const std::string& campo, const QVariant& valor) {
  int c = indice(campo);
  if (c < 0) return false;
  for (size_t l = 0; l < linhas_.size(); ++l)
    if (!linhas_[l][c].isNull() && linhas_[l][c].toString() == valor.toString()) {
      atual_ = static_cast<int>(l);
      return true;
    }
  return false;
}

void EditDataset::insert() {
  if (!active()) throw std::logic_error("Consulta de " + tabela_ + " fechada.");
  // A change still pending is dropped, not saved, before the new row is added.
  if (estado_ != Estado::Navegando) cancel();
  Linha l(colunas_.size());
  for (size_t i = 0; i < l.size(); ++i) l[i] = QVariant();
  linhas_.push_back(std::move(l));
  atual_ = static_cast<int>(linhas_.size()) - 1;
  estado_ = Estado::Inserindo;
}

void EditDataset::edit() {
  // A second call must not copy the row again, or original_ would lose the values first read; a
  // row being inserted stays an insert.
  if (estado_ == Estado::Editando || estado_ == Estado::Inserindo) return;
  if (atual_ < 0) throw std::runtime_error("Nenhum registro de " + tabela_ + " para alterar.");
  original_ = linhas_[atual_];
  estado_ = Estado::Editando;
}

QVariant EditDataset::fieldByName(const std::string& campo) const {
  int c = indice(campo);
  if (c < 0 || atual_ < 0) return {};
  return linhas_[atual_][c];
}

std::string EditDataset::text(const std::string& campo) const {
  QVariant v = fieldByName(campo);
  return v.isNull() ? std::string() : fromQ(v.toString());
}

void EditDataset::exigirEdicao() const {
  if (estado_ != Estado::Inserindo && estado_ != Estado::Editando)
    throw std::logic_error("O registro de " + tabela_ + " não está em edição.");
}

void EditDataset::setField(const std::string& campo, const QVariant& valor) {
  exigirEdicao();
  int c = indice(campo);
  if (c < 0) throw DmDb::DbError("Campo '" + campo + "' não encontrado na tabela " + tabela_ + ".");
  linhas_[atual_][c] = valor;
}

long long EditDataset::post() {
  exigirEdicao();
  const Linha& l = linhas_[atual_];
  long long chave = 0;
  if (estado_ == Estado::Inserindo) {
    DmDb::Row row;
    for (size_t i = 0; i < colunas_.size(); ++i)
      if (!l[i].isNull()) row.emplace_back(colunas_[i], l[i]);
    chave = db_.inserirRegistro(tabela_, std::move(row), chave_);
    // The query may not select the key column; the key is then only returned.
    if (int c = indice(chave_); c >= 0) linhas_[atual_][c] = QVariant(static_cast<qlonglong>(chave));
  } else {
    DmDb::Row mudados, antigos;
    for (size_t i = 0; i < colunas_.size(); ++i) {
      // Values alone can hide a change: a NULL text and an empty one compare equal, so going from
      // NULL to "" shows only in isNull().
      if (l[i] != original_[i] || l[i].isNull() != original_[i].isNull()) mudados.emplace_back(colunas_[i], l[i]);
      antigos.emplace_back(colunas_[i], original_[i]);
    }
    QVariant valorChave;
    if (!chave_.empty()) {
      int c = indice(chave_);
      if (c < 0) throw DmDb::DbError("Campo '" + chave_ + "' não encontrado na consulta de " + tabela_ + ".");
      // The old key finds the row even when the edit changed the key field.
      valorChave = original_[c];
    }
    // Taken before std::move hands mudados away, after which its size tells nothing.
    const bool haMudanca = !mudados.empty();
    long long alteradas = db_.atualizarRegistro(tabela_, std::move(mudados), chave_, valorChave, antigos);
    // A row without a key is found by the values it held when it was read: none found is a row
    // another terminal changed meanwhile, unless a row already holds what this one wrote.
    if (haMudanca && alteradas == 0 && chave_.empty()) {
      std::string condicao;
      std::vector<QVariant> valores;
      for (size_t i = 0; i < colunas_.size(); ++i) {
        // With columns A and B this builds "`A` <=> ? and `B` <=> ?". The operator <=> matches
        // NULL with NULL, where = would find no row.
        condicao += (condicao.empty() ? "`" : " and `") + colunas_[i] + "` <=> ?";
        valores.push_back(l[i]);
      }
      QSqlQuery q =
          db_.session().execBound("select count(*) from `" + platform::lower(tabela_) + "` where " + condicao, valores);
      if (!q.next() || q.value(0).toLongLong() == 0)
        throw DmDb::DbError("O registro de " + tabela_ +
                            " foi alterado por outro terminal; as alterações não foram gravadas. Abra a janela de "
                            "novo.");
    }
    // The server counts only rows whose values changed: no row changed is either a row that
    // already held these values or a row deleted since it was read, which must not pass as saved.
    if (haMudanca && alteradas == 0 && !chave_.empty()) {
      QSqlQuery q = db_.session().execBound(
          "select count(*) from `" + platform::lower(tabela_) + "` where `" + chave_ + "` = ?", {valorChave});
      if (!q.next() || q.value(0).toLongLong() == 0)
        throw DmDb::DbError("O registro de " + tabela_ + " não existe mais; as alterações não foram gravadas.");
    }
    chave = valorChave.toLongLong();
  }
  // Reached only when the write succeeded: an exception above keeps the state and original_, so
  // the caller can still post again or cancel.
  original_.clear();
  estado_ = Estado::Navegando;
  return chave;
}

void EditDataset::cancel() {
  if (estado_ == Estado::Inserindo) {
    linhas_.erase(linhas_.begin() + atual_);
    // The first row becomes current, not the one that was current before insert().
    atual_ = linhas_.empty() ? -1 : 0;
  } else if (estado_ == Estado::Editando) {
    linhas_[atual_] = original_;
  }
  original_.clear();
  if (estado_ != Estado::Fechado) estado_ = Estado::Navegando;
}

// Neither sql nor the column names are copied, so a snapshot fits only while the set still has the
// columns it was taken with.
EditDataset::Instantaneo EditDataset::instantaneo() const { return {linhas_, atual_, estado_, original_}; }

void EditDataset::restaurar(const Instantaneo& antes) {
  linhas_ = antes.linhas;
  atual_ = antes.atual;
  estado_ = antes.estado;
  original_ = antes.original;
}
