#include "app/finance/dm_financeiro.h"

#include <QDate>
#include <QSqlQuery>

#include "app/dm_db.h"
#include "platform/db/db_session.h"

namespace {
QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }
std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }
}  // namespace

std::vector<DmFinanceiro::MovimentoDia> DmFinanceiro::qryPesMovimentoDia(const platform::Date& datadia) {
  QSqlQuery q = db_.session().execBound(
      "select t.DESCRICAO tipopag, SUM(f.VALORTOTAL) total, case when f.TIPO > 0 then 'Entrada' else 'Saida' end "
      "tipo from financeiro f left join tipopag t on (f.TIPOPAG_ID = t.TIPOPAG_ID) where f.DATA_LANCAMENTO = ? "
      "group by f.TIPOPAG_ID, t.DESCRICAO, f.TIPO order by tipopag, tipo",
      {data(datadia)});
  std::vector<MovimentoDia> out;
  while (q.next()) out.push_back({texto(q.value(0)), q.value(1).toDouble(), texto(q.value(2))});
  return out;
}

std::vector<DmFinanceiro::Caixa> DmFinanceiro::qryCaixa(const platform::Date& datae) {
  QSqlQuery q = db_.session().execBound(
      "select ORIGEM, sum(TIPO * VALORTOTAL) valor from financeiro where TIPOPAG_ID in (0, 1) and DATA_LANCAMENTO = ? "
      "group by ORIGEM order by ORIGEM",
      {data(datae)});
  std::vector<Caixa> out;
  while (q.next()) out.push_back({texto(q.value(0)), q.value(1).toDouble()});
  return out;
}

std::vector<DmFinanceiro::TipoPag> DmFinanceiro::qryLookTipopag() {
  QSqlQuery q = db_.session().query("select DESCRICAO, TIPOPAG_ID from tipopag order by DESCRICAO");
  std::vector<TipoPag> out;
  while (q.next()) out.push_back({texto(q.value(0)), q.value(1).toLongLong()});
  return out;
}

long long DmFinanceiro::inserirMovimentoCaixa(int tipo, const std::string& origem, const std::string& descricao,
                                              double valor, long long usuarioId, const platform::Date& hoje) {
  const QVariant zero(0), dia = data(hoje);
  return db_.inserirRegistro("financeiro",
                             {{"NOTA_ID", zero},
                              {"DE_ID", zero},
                              {"ORIGEM_ID", zero},
                              {"JUROS_ID", zero},
                              {"TIPOPAG_ID", zero},
                              {"CONTA_ID", zero},
                              {"CADASTRO_ID", zero},
                              {"CIAEMPRESA_ID", 1},
                              {"USUARIO_ID", usuarioId},
                              {"TIPO", tipo},
                              {"DESCRICAO", QString::fromStdString(descricao)},
                              {"DE", QString("")},
                              {"ORIGEM", QString::fromStdString(origem)},
                              {"DATA_LANCAMENTO", dia},
                              {"DATA_VENCIMENTO", dia},
                              {"DATA_VENCIMENTO_ORI", dia},
                              {"DATA_PAGAMENTO", dia},
                              {"VALOR", valor},
                              {"VALORDADO", valor},
                              {"VALORTOTAL", valor},
                              {"VALORPAGO", valor},
                              {"VALORJUROS", 0.0},
                              {"VALORMULTA", 0.0},
                              {"VALORACRESCIMO", 0.0},
                              {"VALORDESCONTO", 0.0},
                              {"DETALHES", QByteArray("")}},
                             "FINANCEIRO_ID");
}

void DmFinanceiro::pagarParcela(long long financeiroId, double valorPago, const platform::Date& dataPagamento) {
  db_.executarSql("update financeiro set valorpago = ?, data_pagamento = ? where financeiro_id = ?",
                  {valorPago, data(dataPagamento), QVariant(static_cast<qlonglong>(financeiroId))});
}
