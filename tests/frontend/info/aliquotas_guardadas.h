#pragma once
// The states' rates table as a test found it, put back when the test ends: the tests of one program
// share its database, and the NF-e tests read these rows.

#include <QSqlQuery>
#include <QVariant>

#include <tuple>
#include <vector>

#include "app/dm_db.h"

class AliquotasGuardadas {
 public:
  explicit AliquotasGuardadas(DmDb& db) : db_(db) {
    QSqlQuery q = db_.session().execBound("select UF, ALIQ_INTERNA, ALIQ_FCP from aliquota_uf", {});
    while (q.next()) linhas_.emplace_back(q.value(0), q.value(1), q.value(2));
  }
  ~AliquotasGuardadas() {
    db_.executarSql("delete from aliquota_uf");
    for (const auto& [uf, interna, fcp] : linhas_)
      db_.executarSql("insert into aliquota_uf (UF, ALIQ_INTERNA, ALIQ_FCP) values (?, ?, ?)", {uf, interna, fcp});
  }
  AliquotasGuardadas(const AliquotasGuardadas&) = delete;
  AliquotasGuardadas& operator=(const AliquotasGuardadas&) = delete;

 private:
  DmDb& db_;
  std::vector<std::tuple<QVariant, QVariant, QVariant>> linhas_;
};
