/*
 * Feeds the editing and deletion of notes from the database behind dmDb. A note's working items
 * live in venda_temp: abreVendaTemp loads them into qryVendaTemp and records in vendaTempId which
 * note they belong to, while the insert, update and delete methods change only the table, so a
 * caller must load again to see the result. The product look-ups share one query builder,
 * produtos, and differ in condition and order. Saved notes are read back through their movements
 * and stock rows, which ORIGEM and ORIGEM_ID tie to the note. Two helpers work out amounts in
 * cents without touching the database.
 */
#include "app/notes/dm_nota.h"

#include <QSqlQuery>

#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/origem_lancamento.h"
#include "platform/text.h"

#include <cmath>
#include <stdexcept>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// A NULL column comes out as empty text, so callers cannot tell the two apart.
std::string s(const QVariant& v) { return v.toString().toStdString(); }

// LIKE pattern of the text typed from the start of the column; its own wildcards match themselves.
QVariant comecaCom(const std::string& texto) { return q(consulta_grade::escaparLike(texto) + "%"); }

// A note's number as the working items store it.
long long numeroDe(const std::string& id) {
  auto n = platform::parseInt(id);
  // Raising here keeps a blank or malformed number from becoming 0 and loading or deleting the
  // items of another note.
  if (!n) throw std::runtime_error("'" + id + "' não é um número de nota válido");
  return *n;
}

}  // namespace

void DmNota::abreVendaTemp(const std::string& idTexto) {
  // A copy: the text may be vendaTempId itself, cleared below.
  const std::string id = idTexto;  // NOLINT(performance-unnecessary-copy-initialization)
  // Both fields are emptied before anything can throw. If the number is invalid or the query
  // fails, no items of the previous note stay behind under its old id.
  qryVendaTemp.clear();
  vendaTempId.clear();
  QSqlQuery r = dmDb.session().execBound(
      "select VENDA_TEMP_ID, DESCONTO, PRODUTO, PRODUTO_ID, QUANTIDADE, VALORUNIT, NOTA_ID from VENDA_TEMP where "
      "NOTA_ID = ? order by PRODUTO, VENDA_TEMP_ID",
      {QVariant::fromValue(numeroDe(id))});
  while (r.next())
    qryVendaTemp.push_back({r.value(0).toLongLong(), r.value(1).toDouble(), s(r.value(2)), r.value(3).toLongLong(),
                            r.value(4).toDouble(), r.value(5).toDouble(), r.value(6).toLongLong()});
  // Set last, so a non-empty vendaTempId means the rows in qryVendaTemp were fully read for that
  // note.
  vendaTempId = id;
}

void DmNota::limpaVendaTemp(const std::string& id) {
  // The text passes through numeroDe first, so only a number is ever joined to the statement. The
  // loaded copy in qryVendaTemp is left as it was.
  dmDb.executarSql("delete from venda_temp where nota_id = " + std::to_string(numeroDe(id)));
}

long long DmNota::SQLInserirVT(const std::string& produto, long long notaId, long long produtoId, double valorUnit,
                               double desconto, double quantidade) {
  return dmDb.inserirRegistro("venda_temp",
                              {{"PRODUTO", q(produto)},
                               {"QUANTIDADE", quantidade},
                               {"VALORUNIT", valorUnit},
                               {"DESCONTO", desconto},
                               {"PRODUTO_ID", produtoId},
                               {"NOTA_ID", notaId}},
                              "VENDA_TEMP_ID");
}

// The first argument is ignored: the row is found by its key alone, and its product, product text
// and note stay unchanged.
void DmNota::SQLUpdateVT(const std::string&, long long id, double valorUnit, double desconto, double quantidade) {
  dmDb.atualizarRegistro("venda_temp", {{"QUANTIDADE", quantidade}, {"VALORUNIT", valorUnit}, {"DESCONTO", desconto}},
                         "VENDA_TEMP_ID", id);
}

void DmNota::SQLDeleteVT(long long id) {
  dmDb.session().execBound("delete from venda_temp where venda_temp_id = ?", {id});
}

// `condicao` and `ordem` are pasted into the SQL, so they must be fixed text, with user input
// passed in `valores`, one per placeholder. The condition follows an "and": one with a top-level
// "or" needs its own parentheses, or it would let inactive products through. The inner join leaves
// out a product that has no estoque row.
std::vector<ProdutoEstoque> DmNota::produtos(const std::string& condicao, const std::vector<QVariant>& valores,
                                             const std::string& ordem, int limite) {
  std::string sql =
      "select p.produto_id, p.DESCRICAO, p.cEAN, p.PRECO, p.VALORCUSTO, e.qtd_estoque from produto p join estoque e "
      "on (e.PRODUTO_ID = p.produto_id) where p.ativo = 'S' and " +
      condicao + (ordem.empty() ? "" : " order by " + ordem) + " limit " + std::to_string(limite);
  QSqlQuery r = dmDb.session().execBound(sql, valores);
  std::vector<ProdutoEstoque> out;
  while (r.next())
    out.push_back({r.value(0).toLongLong(), s(r.value(1)), s(r.value(2)), r.value(3).toDouble(), r.value(4).toDouble(),
                   r.value(5).toDouble()});
  return out;
}

std::vector<ProdutoEstoque> DmNota::produtosPorNome(const std::string& texto, int limite) {
  // The id settles the order of equal names, so the limit cuts the list at the same place each
  // time.
  return produtos("p.DESCRICAO like ?", {comecaCom(texto)}, "p.DESCRICAO, p.produto_id", limite);
}

std::vector<ProdutoEstoque> DmNota::produtosPorCodigo(const std::string& texto, int limite) {
  return produtos("p.cEAN like ?", {comecaCom(texto)}, "p.cEAN, p.produto_id", limite);
}

std::optional<ProdutoEstoque> DmNota::produtoPorEAN(const std::string& cEAN) {
  // The first comparison finds the rows through the bar-code index under the column's
  // case-insensitive collation; the binary one keeps only the exact text.
  auto r = produtos("p.cEAN = ? and binary p.cEAN = binary ?", {q(cEAN), q(cEAN)}, "p.DESCRICAO", 1);
  // Empty also when the code belongs to an inactive product, since produtos filters on ativo.
  if (r.empty()) return std::nullopt;
  return r.front();
}

std::optional<ProdutoEstoque> DmNota::produtoPorId(long long id) {
  auto r = produtos("p.produto_id = ?", {id}, "", 1);
  if (r.empty()) return std::nullopt;
  return r.front();
}

std::optional<ProdutoEstoque> DmNota::produtoPorCodigo(const std::string& cProd) {
  // Compared twice as in produtoPorEAN, so "ab1" does not find "AB1". When several active products
  // share a code, the lowest id wins.
  auto r = produtos("p.cProd = ? and binary p.cProd = binary ?", {q(cProd), q(cProd)}, "p.produto_id", 1);
  if (r.empty()) return std::nullopt;
  return r.front();
}

std::optional<ProdutoEstoque> DmNota::produtoPorNome(const std::string& descricao) {
  // No binary comparison here: which spellings count as equal is left to the column's collation.
  // Among equal names the lowest id wins.
  auto r = produtos("p.DESCRICAO = ?", {q(descricao)}, "p.produto_id", 1);
  if (r.empty()) return std::nullopt;
  return r.front();
}

std::vector<ClienteNota> DmNota::clientesPorNome(const std::string& texto, int limite) {
  QSqlQuery r = dmDb.session().execBound(
      "select CADASTRO_ID, NOME, CPF_CNPJ from cadastro where ATIVO = 'S' and NOME like ? order by NOME, CADASTRO_ID "
      "limit " + std::to_string(limite),
      {comecaCom(texto)});
  std::vector<ClienteNota> out;
  while (r.next()) out.push_back({r.value(0).toLongLong(), s(r.value(1)), s(r.value(2))});
  return out;
}

// A client made inactive answers nothing, even if older notes still refer to it.
std::optional<ClienteNota> DmNota::clientePorId(long long id) {
  QSqlQuery r = dmDb.session().execBound(
      "select CADASTRO_ID, NOME, CPF_CNPJ from cadastro where ATIVO = 'S' and CADASTRO_ID = ?", {id});
  if (!r.next()) return std::nullopt;
  return ClienteNota{r.value(0).toLongLong(), s(r.value(1)), s(r.value(2))};
}

std::vector<UsuarioNota> DmNota::qryLookUsuario() {
  QSqlQuery r = dmDb.session().query("select USUARIO_ID, LOGIN_USER from usuario where ATIVO = 'S' order by LOGIN_USER");
  std::vector<UsuarioNota> out;
  while (r.next()) out.push_back({r.value(0).toLongLong(), s(r.value(1))});
  return out;
}

std::vector<TipoPagNota> DmNota::qryLookTipoPag() {
  QSqlQuery r = dmDb.session().query("select TIPOPAG_ID, DESCRICAO, PARCELAS from tipopag order by TIPOPAG_ID");
  std::vector<TipoPagNota> out;
  while (r.next()) out.push_back({r.value(0).toLongLong(), s(r.value(1)), r.value(2).toInt()});
  return out;
}

// ORIGEM_ID holds a product id only where ORIGEM is 'PRODUTOS', hence the filter before the join
// is meaningful. Inactive products are kept, unlike in produtos, so an old note still lists them.
std::vector<MovimentoNota> DmNota::qryPesMovimento(long long notaid) {
  QSqlQuery r = dmDb.session().execBound(
      "select p.DESCRICAO, m.QUANTIDADE, m.VALOR, p.produto_id, n.NOTA_ID from movimento m join produto p on "
      "(m.ORIGEM_ID = p.produto_id) join nota n on (n.NOTA_ID = m.NOTA_ID) where m.ORIGEM = 'PRODUTOS' and "
      "m.NOTA_ID = ? order by m.MOVIMENTO_ID",
      {notaid});
  std::vector<MovimentoNota> out;
  while (r.next())
    out.push_back({s(r.value(0)), r.value(1).toDouble(), r.value(2).toDouble(), r.value(3).toLongLong(),
                   r.value(4).toLongLong()});
  return out;
}

// Gives each product a queue of prices in the order its stock rows were keyed, because one product
// may appear on several lines. Rows of product 7 at 10.00 and then 12.00 give 7 -> [10.00, 12.00],
// and taking from the front pairs them with the lines in order.
std::map<long long, std::deque<double>> DmNota::precosDoEstoque(long long numero, int tiponota) {
  QSqlQuery r = dmDb.session().execBound(
      std::string("select PRODUTO_ID, ") + (tiponota > 0 ? "VALORCUSTO" : "VALORVENDA") +
          " from movimento_estoque where ORIGEM = ? and ORIGEM_ID = ? order by MOVIMENTO_ESTOQUE_ID",
      {q(textoDaOrigem(tiponota > 0 ? OrigemLancamento::NotaEntrada : OrigemLancamento::NotaSaida)),
       q(std::to_string(numero))});
  std::map<long long, std::deque<double>> out;
  while (r.next()) out[r.value(0).toLongLong()].push_back(r.value(1).toDouble());
  return out;
}

int DmNota::parcelasDaNota(long long numero) {
  QSqlQuery r = dmDb.session().execBound(
      "select count(*) from financeiro where ORIGEM = ? and ORIGEM_ID = ? and NOTA_ID = ?",
      {q(textoDaOrigem(OrigemLancamento::NotaSaida)), numero, numero});
  return r.next() ? r.value(0).toInt() : 0;
}

// Removes what refers to the note first and the note's own row last. No transaction is opened
// here, so the deletes stand or fall together only if the caller has opened one.
void DmNota::excluirNota(long long notaId, int tiponota, const std::string& numNota) {
  auto& sessao = dmDb.session();
  const QVariant saida = q(textoDaOrigem(OrigemLancamento::NotaSaida));
  sessao.execBound("delete from financeiro where NOTA_ID = ? and ORIGEM = ?", {notaId, saida});
  sessao.execBound("delete from movimento_estoque where ORIGEM = ? and ORIGEM_ID = ?",
                   {saida, QString::number(notaId)});
  // Stock rows of an entry note are keyed by numNota rather than by notaId, so the delete above
  // does not reach them.
  if (tiponota > 0)
    sessao.execBound("delete from movimento_estoque where ORIGEM = ? and ORIGEM_ID = ?",
                     {q(textoDaOrigem(OrigemLancamento::NotaEntrada)), q(numNota)});
  sessao.execBound("delete from nota where NOTA_ID = ?", {notaId});
}

void DmNota::inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                           const std::vector<std::vector<QVariant>>& linhas) {
  dmDb.inserirLinhas(tabela, colunas, linhas);
}

// Halves move away from zero: 0.125 gives 0.13 and -0.125 gives -0.13.
double DmNota::centavos(double valor) { return platform::roundHalfAway(valor, 2); }

// Works in whole cents and lets the last instalment take the remainder. For 100.00 in 3, t is
// 10000 and base 3333, giving 33.33, 33.33 and 33.34. With n of 0 or less the list is empty, which
// also avoids dividing by zero.
std::vector<double> DmNota::dividirParcelas(double total, int n) {
  std::vector<double> out;
  if (n <= 0) return out;
  // Rounded rather than cast, because 0.29 * 100 is slightly under 29 in a double and a cast would
  // lose a cent.
  const long long t = std::llround(centavos(total) * 100);
  // Floor division, so a negative total (never saved, but possible on screen) still adds up.
  long long base = t / n;
  // Integer division truncates towards zero, so a negative total with a remainder goes one lower:
  // -100.00 in 3 has base -3334, giving -33.34, -33.34 and -33.32.
  if (t % n != 0 && t < 0) --base;
  for (int k = 1; k < n; ++k) out.push_back(static_cast<double>(base) / 100);
  out.push_back(static_cast<double>(t - base * (n - 1)) / 100);
  return out;
}
