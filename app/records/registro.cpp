/*
 * Keeps one table row as editable text, keyed by lower-case column name, and turns it back into
 * typed values to save it. abrir or novo first learns the columns and their types; set then marks
 * what changed, and gravar converts those columns through valor and hands them to DmDb. lidos_
 * holds the row as last read or written, which alteradas compares against.
 */
#include "app/records/registro.h"

#include <QDate>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "app/dm_db.h"
#include "platform/datetime.h"
#include "platform/db/db_session.h"
#include "platform/text.h"
#include "platform/typed_field.h"

using platform::db::fromQ;
using platform::db::toQ;

Registro::Registro(DmDb& db, std::string tabela, std::string chave)
    : db_(&db), tabela_(std::move(tabela)), chave_(std::move(chave)) {}

Registro::Tipo Registro::tipo(const std::string& coluna) const {
  auto it = tipos_.find(platform::lower(coluna));
  return it == tipos_.end() ? Tipo::Texto : it->second;
}

std::string Registro::chaveDe(const std::string& coluna) const {
  auto it = nomes_.find(platform::lower(coluna));
  return it == nomes_.end() ? coluna : it->second;
}

// Names and types come from the result's metadata before a row is looked at, so they are filled
// even when the answer is false.
bool Registro::abrir(long long id) {
  descartar();
  QSqlQuery q = db_->session().execBound(
      "select * from " + tabela_ + " where " + chave_ + " = ?", {QVariant(static_cast<qlonglong>(id))});
  QSqlRecord r = q.record();
  for (int i = 0; i < r.count(); ++i) {
    std::string nome = fromQ(r.fieldName(i));
    std::string k = platform::lower(nome);
    nomes_[k] = nome;
    switch (r.field(i).metaType().id()) {
      case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
      case QMetaType::Short: case QMetaType::UShort: tipos_[k] = Tipo::Inteiro; break;
      case QMetaType::Double: case QMetaType::Float: tipos_[k] = Tipo::Decimal; break;
      case QMetaType::QDate: case QMetaType::QDateTime: tipos_[k] = Tipo::Data; break;
      case QMetaType::QByteArray: tipos_[k] = Tipo::Binario; break;
      default: tipos_[k] = Tipo::Texto;
    }
  }
  // A negative id stops here, so novo can pass -1 to learn the columns without taking in a row's
  // values.
  if (id < 0 || !q.next()) return false;
  for (int i = 0; i < r.count(); ++i) {
    std::string k = platform::lower(fromQ(r.fieldName(i)));
    QVariant v = q.value(i);
    if (v.isNull()) continue;
    switch (tipos_[k]) {
      case Tipo::Decimal: valores_[k] = platform::floatToStr(v.toDouble()); break;
      case Tipo::Data: {
        // Only the day is kept as text; a stored time of day stays in the table as long as the
        // column is not set, since gravar writes changed columns only.
        QDate d = v.toDate();
        valores_[k] = d.isValid() ? fromQ(d.toString("dd/MM/yyyy")) : std::string();
        break;
      }
      case Tipo::Binario: break;  // pictures are not edited as text
      default: valores_[k] = fromQ(v.toString());
    }
  }
  // A second row means the key does not pick out one record; aberto_ is still false from
  // descartar.
  if (q.next()) {
    valores_.clear();
    return false;
  }
  aberto_ = true;
  id_ = id;
  lidos_ = valores_;
  return true;
}

// abrir runs descartar, so seguirChave and set must come after this call or their effect is lost.
// The key itself goes through set, which makes it the first changed column.
void Registro::novo(long long idSugerido) {
  abrir(-1);  // reads the columns and their types
  aberto_ = true;
  inserindo_ = true;
  id_ = idSugerido;
  set(chave_, std::to_string(idSugerido));
}

void Registro::seguirChave(const std::string& coluna) {
  const std::string k = platform::lower(coluna);
  if (std::find(seguemChave_.begin(), seguemChave_.end(), k) == seguemChave_.end()) seguemChave_.push_back(k);
}

// Captions, column names and types are kept: they belong to the table, not to the row.
void Registro::descartar() {
  valores_.clear();
  lidos_.clear();
  alterados_.clear();
  seguemChave_.clear();
  aberto_ = inserindo_ = false;
  id_ = 0;
}

void Registro::legenda(const std::string& coluna, const std::string& caption) {
  legendas_[platform::lower(coluna)] = caption;
}

std::string Registro::legendaDe(const std::string& coluna) const {
  auto it = legendas_.find(platform::lower(coluna));
  return it == legendas_.end() ? chaveDe(coluna) : it->second;
}

long long Registro::tamanho(const std::string& coluna) const { return db_->tamanhoDaColuna(tabela_, coluna); }

std::string Registro::texto(const std::string& coluna) const {
  auto it = valores_.find(platform::lower(coluna));
  return it == valores_.end() ? std::string() : it->second;
}

// Marks the column even when the text is the same as before, so gravar writes it regardless.
void Registro::set(const std::string& coluna, const std::string& texto) {
  std::string k = platform::lower(coluna);
  if (std::find(alterados_.begin(), alterados_.end(), k) == alterados_.end()) alterados_.push_back(k);
  valores_[k] = texto;
}

// The text is taken as given, not looked up in lidos_, so the caller must pass the original.
void Registro::restaurar(const std::string& coluna, const std::string& texto) {
  const std::string k = platform::lower(coluna);
  alterados_.erase(std::remove(alterados_.begin(), alterados_.end(), k), alterados_.end());
  valores_[k] = texto;
}

// Sorted by lower-case name, not in the table's column order.
std::vector<std::string> Registro::colunas() const {
  std::vector<std::string> out;
  for (const auto& [_, nome] : nomes_) out.push_back(nome);
  return out;
}

double Registro::numero(const std::string& coluna) const {
  QVariant v = valor(coluna);
  return v.isNull() ? 0 : v.toDouble();
}

// A blank number or date becomes a typed null, not zero; text keeps its surrounding spaces.
QVariant Registro::valor(const std::string& coluna) const {
  const std::string t = platform::trim(texto(coluna));
  const std::string nome = legendaDe(coluna);
  switch (tipo(coluna)) {
    // The box's text as every number and date box reads it; a refusal names the box's caption.
    case Tipo::Inteiro: {
      if (t.empty()) return QVariant(QMetaType(QMetaType::LongLong));
      return QVariant(static_cast<qlonglong>(platform::readIntegerField(
          nome, t, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max())));
    }
    case Tipo::Decimal: {
      if (t.empty()) return QVariant(QMetaType(QMetaType::Double));
      return QVariant(platform::readNumberField(nome, t));
    }
    case Tipo::Data: {
      if (t.empty()) return QVariant(QMetaType(QMetaType::QDate));
      return QVariant(toQ(platform::toIsoDate(platform::readDateField(nome, t))));
    }
    default: return QVariant(toQ(texto(coluna)));
  }
}

void Registro::gravar() {
  if (!aberto_) throw std::runtime_error("Não há registro aberto para gravar.");
  DmDb::Row row;
  // Every value is converted before the insert or update, so one bad number stops the save with
  // alterados_ intact.
  for (const std::string& k : alterados_) {
    if (tipo(k) == Tipo::Binario) continue;
    // An empty text column of a new row is left to the table's default, as an untouched one is.
    if (inserindo_ && tipo(k) == Tipo::Texto && texto(k).empty()) continue;
    row.emplace_back(chaveDe(k), valor(k));
  }
  DmDb::ComLegendas porCaption(*db_, legendas_);
  if (inserindo_) {
    const std::string sugerido = std::to_string(id_);
    // With 120 suggested and 250 typed, the row keeps its key and goes in as 250. With 120 still
    // there, even with spaces around it, the database picks the number.
    if (platform::trim(texto(chave_)) != sugerido) {
      id_ = db_->inserirRegistro(tabela_, row, chave_);  // typed: written as it stands
    } else {
      // Still the suggestion: the database numbers the row, and what showed the suggestion
      // shows the id the row got (in the same transaction as the insert).
      std::erase_if(row, [&](const auto& kv) { return platform::equalsIgnoreCase(kv.first, chave_); });
      auto t = db_->transacao();
      const long long id = db_->inserirRegistro(tabela_, row, chave_);
      DmDb::Row seguem;
      // Suggested 120, stored as 123: a follower still reading 120 becomes 123, while one changed
      // to 0120 stays. If the row got 120 after all, no second write is needed.
      for (const std::string& k : seguemChave_)
        if (texto(k) == sugerido && id != id_) seguem.emplace_back(chaveDe(k), QVariant(QString::number(id)));
      if (!seguem.empty()) db_->atualizarRegistro(tabela_, seguem, chave_, QVariant(static_cast<qlonglong>(id)));
      // The record's own fields change only after the commit. If a step above throws, it still
      // shows the suggestion and is still inserting, so gravar can be called again.
      t.commit();
      for (const auto& [coluna, valor] : seguem) valores_[platform::lower(coluna)] = valor.toString().toStdString();
      id_ = id;
      valores_[platform::lower(chave_)] = std::to_string(id);
    }
    inserindo_ = false;
  } else {
    db_->atualizarRegistro(tabela_, row, chave_, QVariant(static_cast<qlonglong>(id_)));
  }
  alterados_.clear();
  lidos_ = valores_;
}

// Ask before gravar, which empties alterados_. A column absent on either side counts as empty, so
// a NULL set to an empty text is not listed. Neither is one typed from A to B and back to A,
// though gravar would write it.
std::vector<std::string> Registro::alteradas() const {
  std::vector<std::string> r;
  for (const std::string& k : alterados_) {
    const auto lido = lidos_.find(k);
    const auto agora = valores_.find(k);
    const std::string antes = lido == lidos_.end() ? std::string() : lido->second;
    if (agora == valores_.end() ? !antes.empty() : agora->second != antes) r.push_back(chaveDe(k));
  }
  return r;
}
