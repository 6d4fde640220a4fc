// A note's rows as text, for tests that show an act wrote nothing: every column of its row and of
// its items, and every stock movement; with `numeroNFCe`, the issuer's NFC-e number as well.
#pragma once

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <string>
#include <vector>

#include "app/dm_db.h"

namespace testsupport {

inline std::string fotografiaDaNota(DmDb& base, int id, bool numeroNFCe = false) {
  std::string out;
  const auto linhas = [&](const std::string& sql, const std::vector<QVariant>& valores) {
    QSqlQuery r = base.session().execBound(sql, valores);
    while (r.next()) {
      const QSqlRecord c = r.record();
      for (int i = 0; i < c.count(); ++i)
        out += c.fieldName(i).toStdString() + "=" + r.value(i).toString().toStdString() + " ";
      out += "\n";
    }
  };
  linhas("select * from nfe_dados where NFE_DADOS_ID = ?", {QVariant(id)});
  linhas("select * from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID", {QVariant(id)});
  linhas("select * from movimento_estoque where MOVIMENTO_ESTOQUE_ID > ? order by MOVIMENTO_ESTOQUE_ID", {QVariant(0)});
  if (numeroNFCe) linhas("select NUMERO from nfe_info where TIPOIMPRESSAO = ?", {QVariant(4)});
  return out;
}

}  // namespace testsupport
