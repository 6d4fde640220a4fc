/*
 * Runs the finance windows' fixed statements over the session in db_ and copies the rows into
 * plain structs, so no open query leaves a method. Dates and amounts are bound in the order of the
 * question marks. The methods are independent of each other, and a new cash row is handed to
 * gravarLancamento instead of being inserted here.
 */
#include "app/finance/dm_financeiro.h"

#include <QDate>
#include <QSqlQuery>

#include "app/dm_db.h"
#include "app/gravacao_financeiro.h"
#include "platform/db/db_session.h"

namespace {
QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }
// A left join without a match yields NULL, which becomes an empty string here.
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
  // TIPO carries the sign: an entry of 100 and an outgoing 30 from the same origin sum to 70.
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
  // The one zero serves every link the cash row does not have: note, person, origin id, interest
  // and account.
  const QVariant zero(0), dia = data(hoje);
  LancamentoFinanceiro l;
  l.notaId = zero;
  l.empresa = db_.idEmpresa;
  l.usuarioId = QVariant(static_cast<qlonglong>(usuarioId));
  l.tipo = tipo;
  l.descricao = QString::fromStdString(descricao);
  l.deId = zero;
  l.de = QString("");
  l.origem = QString::fromStdString(origem);
  l.origemId = zero;
  l.lancamento = dia;
  l.vencimento = dia;
  l.quitadoEm = dia;
  // The amount is passed on as given; the direction travels separately in `tipo`.
  l.valor = valor;
  l.desconto = 0.0;
  l.detalhes = QByteArray("");
  // Payment type 0 is cash: the row is the cash box's.
  l.jurosId = zero;
  l.tipoPagId = zero;
  l.contaId = zero;
  l.cadastroId = zero;
  return gravarLancamento(db_, l);
}

void DmFinanceiro::pagarParcela(long long financeiroId, double valorPago, const platform::Date& dataPagamento) {
  // The amount replaces VALORPAGO and is not added to it, so a second call overwrites the first.
  // An id without a row changes nothing.
  db_.executarSql("update financeiro set valorpago = ?, data_pagamento = ? where financeiro_id = ?",
                  {valorPago, data(dataPagamento), QVariant(static_cast<qlonglong>(financeiroId))});
}
