/*
 * Runs the search dialog's query and keeps its result, its current row and whether more rows may
 * follow. The query text is stored without a limit, with its values beside it, so the same search
 * can be reopened, fetched in larger pages or counted. A search takes condicaoPesquisa and
 * valorPesquisa together, then passes both to abrir.
 */
#include "app/frm_pes_mod.h"

#include "app/dm_db.h"
#include "app/functions_u.h"
#include "app/ui.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

void FrmPesMod::FormCreate() { CmbTPesq = kParecido; }

// The query text, its values and the columns must be set before this runs, since it opens what is
// stored and builds the field list from them.
void FrmPesMod::FormShow() {
  abrir(textoConsulta, valoresConsulta);
  comboPes.clear();
  // quantPes is an index, not a count: 2 offers columns 0, 1 and 2, or fewer when the grid has
  // fewer.
  for (int i = 0; i <= quantPes && i < static_cast<int>(colunas.size()); ++i)
    comboPes.push_back(colunas[i].titulo + "\t" + colunas[i].campo);
  comboPesIndex = comboPes.empty() ? -1 : 0;
  changed();
}

std::string FrmPesMod::campoPesquisa() const {
  if (comboPesIndex < 0 || comboPesIndex >= static_cast<int>(comboPes.size())) return {};
  const std::string& item = comboPes[comboPesIndex];
  auto tab = item.find('\t');
  return tab == std::string::npos ? item : item.substr(tab + 1);
}

// A mark can stand for a value but not for a column name, so the field goes into the text itself.
// With " WHERE Upper(" and the field NOME, "Parecido" gives " WHERE Upper(NOME)  LIKE UPPER(?)".
std::string FrmPesMod::condicaoPesquisa(const std::string& inicio) const {
  std::string s = inicio + campoPesquisa() + ") ";
  if (CmbTPesq == kIdentico) return s + " = UPPER(?)";
  return s + " LIKE UPPER(?)";
}

// Tests the same kind as condicaoPesquisa: both must be called with CmbTPesq unchanged, or an
// equality would receive a "%" pattern.
QVariant FrmPesMod::valorPesquisa() const {
  return QString::fromStdString(CmbTPesq == kIdentico ? EdtTexto : consulta_grade::padraoContem(EdtTexto));
}

// The limit is added at the end, so the text must not already end in a LIMIT or a semicolon.
std::string FrmPesMod::comLimite(const std::string& sql, int limite) const {
  return limite > 0 ? sql + " LIMIT " + std::to_string(limite) : sql;
}

void FrmPesMod::abrir(const std::string& sql, std::vector<QVariant> valores) {
  BusyCursor busy(ui);
  textoConsulta = sql;
  valoresConsulta = std::move(valores);
  // Reset before the query runs, so a failed one leaves no current row and no promise of more.
  linhaAtual = -1;
  maisLinhas = false;
  try {
    consulta_grade::abrir(qryModelo, ctx.dmDb.SqlConnection(), comLimite(sql, limiteLinhas), valoresConsulta);
  } catch (...) {
    changed();
    throw;
  }
  // A full page only suggests more: with a limit of 50 and exactly 50 rows this is true, and
  // carregarMais then asks for 100, gets 50 and clears it.
  maisLinhas = limiteLinhas > 0 && qryModelo.rowCount() >= limiteLinhas;
  if (qryModelo.rowCount() > 0) linhaAtual = 0;
  changed();
}

void FrmPesMod::carregarMais() {
  if (!maisLinhas) return;
  BusyCursor busy(ui);
  // Each call doubles what is held, so reaching row n costs a few queries of at most 2n rows.
  int limite = std::max(limiteLinhas, qryModelo.rowCount() * 2);
  int linha = linhaAtual;
  // Reads again from the first row instead of appending, so the held row number keeps its meaning
  // only if the query returns its rows in a stable order.
  consulta_grade::abrir(qryModelo, ctx.dmDb.SqlConnection(), comLimite(textoConsulta, limite), valoresConsulta);
  maisLinhas = qryModelo.rowCount() >= limite;
  linhaAtual = linha < qryModelo.rowCount() ? linha : (qryModelo.rowCount() > 0 ? 0 : -1);
  changed();
}

long long FrmPesMod::contarLinhas() {
  for (int tentativa = 1;; ++tentativa) {
    QSqlQuery q(ctx.dmDb.SqlConnection());
    // Counts over the stored text, without the page limit. As a derived table the query needs an
    // alias and distinct column names.
    bool ok = q.prepare(QString::fromStdString("select count(*) from (" + textoConsulta + ") contagem"));
    if (ok) {
      for (const QVariant& v : valoresConsulta) q.addBindValue(v);
      ok = q.exec() && q.next();
    }
    if (ok) return q.value(0).toLongLong();
    // A count that finds the connection lost reconnects like every other statement.
    if (tentativa == 1 && platform::db::DbSession::reconnectAfter(ctx.dmDb.SqlConnection(), q.lastError())) continue;
    // Reached on the second failure, or on the first when no reconnection was made, so the loop
    // runs at most twice.
    throw platform::db::DbError(q.lastError().databaseText().toStdString());
  }
}

WindowArgs FrmPesMod::linhaEscolhida() const { return consulta_grade::campos(qryModelo, linhaAtual); }
