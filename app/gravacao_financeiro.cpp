/*
 * Turns money entries into rows of `financeiro` and hands them to DmDb's row writer, singly or
 * many to a statement. One helper decides which columns an entry names, and both writing roads
 * depend on it. The reversal of a sale builds no rows here: one insert-select copies the
 * receivables inside the server. The company look-up falls back to the session's company, so it
 * gives an answer even without a matching issuer.
 */
#include "app/gravacao_financeiro.h"

#include <QSqlQuery>

#include <algorithm>
#include <cctype>

#include "app/dm_db.h"

namespace {

// The optional members decide how many columns the row names: an open entry has 22, a settled one
// 25, and CADASTRO_ID and PARCELA add one each when set.
GravacaoRegistro::Row linha(const LancamentoFinanceiro& l) {
  // Zero or a negative number becomes a null of integer type, so the column is still named and the
  // count of columns does not depend on it.
  const QVariant empresa = l.empresa > 0 ? QVariant(l.empresa) : QVariant(QMetaType::fromType<int>());
  GravacaoRegistro::Row row{{"NOTA_ID", l.notaId},
                            {"CIAEMPRESA_ID", empresa},
                            {"USUARIO_ID", l.usuarioId},
                            {"TIPO", l.tipo},
                            {"DESCRICAO", l.descricao},
                            {"DE_ID", l.deId},
                            {"DE", l.de},
                            {"ORIGEM", l.origem},
                            {"ORIGEM_ID", l.origemId},
                            {"DATA_LANCAMENTO", l.lancamento},
                            {"DATA_VENCIMENTO", l.vencimento},
                            {"DATA_VENCIMENTO_ORI", l.vencimento},
                            {"VALOR", l.valor},
                            {"VALORDADO", l.valor},
                            {"VALORJUROS", 0.0},
                            {"VALORMULTA", 0.0},
                            {"VALORACRESCIMO", 0.0},
                            {"VALORDESCONTO", l.desconto},
                            {"DETALHES", l.detalhes},
                            {"JUROS_ID", l.jurosId},
                            {"TIPOPAG_ID", l.tipoPagId},
                            {"CONTA_ID", l.contaId}};
  // An open entry does not name the payment columns at all, so the insert leaves them to the
  // table's defaults.
  if (l.quitadoEm) {
    row.emplace_back("DATA_PAGAMENTO", *l.quitadoEm);
    row.emplace_back("VALORTOTAL", l.valor);
    row.emplace_back("VALORPAGO", l.valor);
  }
  if (l.cadastroId) row.emplace_back("CADASTRO_ID", *l.cadastroId);
  if (l.parcela) row.emplace_back("PARCELA", *l.parcela);
  return row;
}

}  // namespace

// The row does not carry FINANCEIRO_ID, so inserirRegistro takes the path that returns the
// server's new id and throws when there is none.
long long gravarLancamento(DmDb& db, const LancamentoFinanceiro& l) {
  return db.inserirRegistro("financeiro", linha(l), "FINANCEIRO_ID");
}

void gravarLancamentos(DmDb& db, const std::vector<LancamentoFinanceiro>& l) {
  if (l.empty()) return;
  std::vector<std::string> colunas;
  // The names come from the first entry alone, so all entries must have the same optional members
  // set.
  for (const auto& [coluna, valor] : linha(l.front())) colunas.push_back(coluna);
  std::vector<std::vector<QVariant>> linhas;
  linhas.reserve(l.size());
  for (const LancamentoFinanceiro& x : l) {
    GravacaoRegistro::Row row = linha(x);
    // A settled entry (25 columns) among open ones (22) stops the batch here, before anything is
    // sent.
    if (row.size() != colunas.size()) throw platform::db::DbError("Lançamentos de colunas diferentes num só comando.");
    std::vector<QVariant> valores;
    valores.reserve(row.size());
    for (auto& [coluna, valor] : row) valores.push_back(std::move(valor));
    linhas.push_back(std::move(valores));
  }
  db.inserirLinhas("financeiro", colunas, linhas);
}

void estornarRecebiveisDaVenda(DmDb& db, long long notaId, const QString& descricao, long long usuarioId,
                               const QDate& dia) {
  const QVariant venda = LancamentoFinanceiro::textoOrigem(OrigemLancamento::VendaNfce);
  const QVariant estorno = LancamentoFinanceiro::textoOrigem(OrigemLancamento::CancelamentoVenda);
  // The `not exists` test makes a second call for the same note insert nothing. The values are
  // bound by position: user, description, the new origin and note, `dia` for the four dates, then
  // the two origin and note pairs of the conditions.
  db.executarSql(
      "insert into financeiro (NOTA_ID, CIAEMPRESA_ID, USUARIO_ID, TIPO, DESCRICAO, DE_ID, DE, ORIGEM, ORIGEM_ID, "
      "DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, DATA_PAGAMENTO, VALOR, VALORDADO, VALORJUROS, "
      "VALORMULTA, VALORACRESCIMO, VALORDESCONTO, VALORTOTAL, VALORPAGO, DETALHES, JUROS_ID, TIPOPAG_ID, CONTA_ID, "
      "CADASTRO_ID) "
      "select f.NOTA_ID, f.CIAEMPRESA_ID, ?, -1, ?, f.DE_ID, f.DE, ?, ?, ?, ?, ?, ?, f.VALOR, f.VALOR, 0, 0, "
      "0, 0, f.VALOR, f.VALOR, f.DETALHES, f.JUROS_ID, f.TIPOPAG_ID, f.CONTA_ID, f.CADASTRO_ID from financeiro f "
      "where f.ORIGEM = ? and f.ORIGEM_ID = ? and not exists (select 1 from financeiro c where c.ORIGEM = ? "
      "and c.ORIGEM_ID = ?) order by f.FINANCEIRO_ID",
      {usuarioId, descricao, estorno, notaId, dia, dia, dia, dia, venda, notaId, estorno, notaId});
}

int empresaDoDestinatario(DmDb& db, const std::string& cnpjDestinatario) {
  std::string digitos;
  // Keeps digits only, as the query does with the stored number, so "12.3/4" and "1234" compare
  // equal. The cast is needed because isdigit is undefined for negative char values.
  std::copy_if(cnpjDestinatario.begin(), cnpjDestinatario.end(), std::back_inserter(digitos),
               [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  // Without digits the query is skipped, since an empty text would match an issuer whose own
  // number is blank.
  if (!digitos.empty()) {
    QSqlQuery q = db.session().execBound(
        "select NFE_EMITENTE_ID from emitente where regexp_replace(CPF_CNPJ, '[^0-9]', '') = ? "
        "order by NFE_EMITENTE_ID limit 1",
        {QString::fromStdString(digitos)});
    if (q.next()) return q.value(0).toInt();
  }
  return db.idEmpresa;
}
