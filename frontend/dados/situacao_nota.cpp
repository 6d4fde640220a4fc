/*
 * Moves a note's row from state to state with updates that carry their own guard.
 * transicaoPermitida holds the rules, condicao turns them into a where clause and executar runs
 * the statement, so the check and the write happen together and a false result means no row
 * matched. marcarAutorizada takes another path: it hands the document to a routine on the server
 * and turns the server's refusal texts into typed exceptions.
 */
#include "frontend/dados/situacao_nota.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QVariant>

#include <limits>
#include <vector>

#include "app/dm_db.h"
#include "app/erros_banco.h"
#include "app/origem_lancamento.h"
#include "frontend/dados/arquivo_xml.h"
#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"

namespace {

QVariant q(const std::string& s) { return QVariant(QString::fromStdString(s)); }

// The states a transition may leave, as a statement's condition on EMITIDA ("an empty column"
// written as ''). Built from transicaoPermitida, so the table and the statements never differ.
std::string condicao(TransicaoNota t) {
  std::string lista;
  // nullopt stands for an empty column and for an unknown letter alike, yet only '' goes into the
  // list. A row with a letter outside kSituacoesNota therefore matches no statement and keeps what
  // it holds.
  if (transicaoPermitida(t, std::nullopt)) lista = "''";
  for (const SituacaoNota s : kSituacoesNota)
    if (transicaoPermitida(t, s)) lista += (lista.empty() ? "" : ", ") + sqlDaSituacao(s);
  // SQL does not accept an empty in list, so a transition with no source state becomes a condition
  // that matches no row.
  if (lista.empty()) return "false";
  // A NULL tested by in gives NULL and the row would be skipped; coalesce makes NULL and '' the
  // same case. For Gerar the result is coalesce(EMITIDA, '') in ('', 'G', 'E').
  return "coalesce(EMITIDA, '') in (" + lista + ")";
}

// One statement through the database module's trace, its failure told as executarSql tells it;
// whether it changed a row.
bool executar(DmDb& db, const std::string& sql, const std::vector<QVariant>& valores) {
  db.gravarTrace(sql, valores);
  try {
    return db.session().execBound(sql, valores).numRowsAffected() > 0;
  } catch (const platform::db::ConexaoNaoRefeita&) {
    throw;
  } catch (const platform::db::DbError& e) {
    const std::string frase = erros_banco::fraseDoServidor(e.what());
    throw platform::db::DbError(frase.empty() ? erros_banco::kAberturaErroSql + std::string(e.what()) : frase);
  }
}

// Searched for in the server's error text by marcarAutorizada, and also the start of
// mensagemOutroDocumento. A wording changed on one side only would turn the specific exception
// into a plain DbError.
constexpr const char* kOutroDocumento = "O banco guarda outro documento autorizado para a chave ";
constexpr const char* kJaEmitida = " já está autorizada, cancelada ou inutilizada no banco";

}  // namespace

std::string nomeDaSituacao(std::string_view texto) {
  const auto s = situacaoDaLetra(texto);
  if (!s) return std::string(texto);
  switch (*s) {
    case SituacaoNota::Gerada: return "Gravada";
    case SituacaoNota::Enviando: return "Pendente";
    case SituacaoNota::Recusada: return "Rejeitada";
    case SituacaoNota::Autorizada: return "Autorizada";
    case SituacaoNota::Cancelada: return "Cancelada";
    case SituacaoNota::Inutilizada: return "Inutilizada";
  }
  return std::string(texto);
}

// For the column EMITIDA this gives case EMITIDA when 'G' then 'Gravada' and so on, else EMITIDA
// end. coluna is pasted in twice as it stands, so it must be a column name or expression written
// in code. A NULL stays NULL.
std::string sqlNomeDaSituacao(const std::string& coluna) {
  std::string r = "case " + coluna;
  for (const SituacaoNota s : kSituacoesNota)
    r += " when " + sqlDaSituacao(s) + " then '" + nomeDaSituacao(textoDaSituacao(s)) + "'";
  return r + " else " + coluna + " end";
}

bool transicaoPermitida(TransicaoNota t, std::optional<SituacaoNota> de) {
  const bool aberta = !de || *de == SituacaoNota::Gerada || *de == SituacaoNota::Enviando ||
                      *de == SituacaoNota::Recusada;
  switch (t) {
    case TransicaoNota::Gerar:
      // Enviando is left out: a note whose answer is pending cannot go back to 'G', while a
      // refused one can.
      return !de || *de == SituacaoNota::Gerada || *de == SituacaoNota::Recusada;
    case TransicaoNota::Enviar:
    case TransicaoNota::Autorizar:
    case TransicaoNota::Recusar:
    case TransicaoNota::Inutilizar:
    case TransicaoNota::Renumerar:
      return aberta;
    case TransicaoNota::Cancelar:
      return de == SituacaoNota::Autorizada;
  }
  return false;
}

bool marcarGerada(DmDb& db, long long id) {
  return executar(db, "update nfe_dados set EMITIDA = " + sqlDaSituacao(SituacaoNota::Gerada) +
                          " where NFE_DADOS_ID = ? and " + condicao(TransicaoNota::Gerar),
                  {QVariant(id)});
}

bool marcarEnviando(DmDb& db, long long id, const std::string& chave, const std::string* protocolo) {
  // A null pointer leaves PROTOCOLO as it is; a pointer to an empty string still writes the
  // column.
  if (protocolo)
    return executar(db, "update nfe_dados set EMITIDA = " + sqlDaSituacao(SituacaoNota::Enviando) +
                            ", CHAVENFE = ?, PROTOCOLO = ? where NFE_DADOS_ID = ? and " + condicao(TransicaoNota::Enviar),
                    {q(chave), q(*protocolo), QVariant(id)});
  return executar(db, "update nfe_dados set EMITIDA = " + sqlDaSituacao(SituacaoNota::Enviando) +
                          ", CHAVENFE = ? where NFE_DADOS_ID = ? and " + condicao(TransicaoNota::Enviar),
                  {q(chave), QVariant(id)});
}

bool marcarRecusada(DmDb& db, long long id) {
  return executar(db, "update nfe_dados set EMITIDA = " + sqlDaSituacao(SituacaoNota::Recusada) +
                          " where NFE_DADOS_ID = ? and " + condicao(TransicaoNota::Recusar),
                  {QVariant(id)});
}

// Found by key, not by id, so the update reaches any authorised row bearing chave. A second call
// finds 'C', which is not a state it may leave, and returns false.
bool marcarCancelada(DmDb& db, const std::string& chave) {
  return executar(db, "update nfe_dados set cancelada = 'S', EMITIDA = " + sqlDaSituacao(SituacaoNota::Cancelada) +
                          " where CHAVENFE = ? and " + condicao(TransicaoNota::Cancelar),
                  {q(chave)});
}

bool marcarInutilizada(DmDb& db, long long id) {
  return executar(db, "update nfe_dados set EMITIDA = " + sqlDaSituacao(SituacaoNota::Inutilizada) +
                          ", cancelada = 'S' where NFE_DADOS_ID = ? and " + condicao(TransicaoNota::Inutilizar),
                  {QVariant(id)});
}

bool renumerar(DmDb& db, long long id, long long numero) {
  // The guarded update comes first: when the note may not take the number, the receivables keep
  // their text.
  if (!executar(db, "update nfe_dados set NUMERO = ? where NFE_DADOS_ID = ? and " + condicao(TransicaoNota::Renumerar),
                {QVariant(numero), QVariant(id)}))
    return false;
  db.executarSql("update financeiro set DESCRICAO = ? where ORIGEM = ? and ORIGEM_ID = ?",
                 {q("NFC-e " + std::to_string(numero)), q(textoDaOrigem(OrigemLancamento::VendaNfce)), QVariant(id)});
  return true;
}

std::string mensagemOutroDocumento(const std::string& chave) {
  return kOutroDocumento + chave + "; a nota não foi registrada como autorizada.";
}

OutroDocumentoAutorizado::OutroDocumentoAutorizado(const std::string& chave)
    : std::runtime_error(mensagemOutroDocumento(chave)), chave_(chave) {}

Assentamento marcarAutorizada(DmDb& db, long long id, const DocumentoAutorizado& d) {
  if (d.xml.empty() || d.xml.size() > frontend::arquivo::kTamanhoMaximo)
    throw std::invalid_argument("documento autorizado vazio ou maior que o limite para a chave " + d.chave);
  if (id <= 0 || id > std::numeric_limits<int>::max())
    throw std::invalid_argument("nota inválida para a autorização da chave " + d.chave);
  // Only the stored bytes are compressed; the hash and the size sent beside them are those of the
  // original XML.
  const std::string gz = platform::gzipComprimir(d.xml);
  try {
    QSqlQuery r = db.session().execBound(
        "select vondrel_autorizar_nota(?, ?, ?, ?, ?, ?, ?)",
        {QVariant(id), q(d.chave), q(d.protocolo), q(d.digest), q(platform::sha256Hex(d.xml)),
         QVariant(static_cast<qlonglong>(d.xml.size())),
         QVariant(QByteArray(gz.data(), static_cast<qsizetype>(gz.size())))});
    if (!r.next()) throw platform::db::DbError("a autorização da chave " + d.chave + " não foi registrada");
    // A positive result means the document was stored by this call; zero or NULL means it was
    // there already.
    return r.value(0).toLongLong() > 0 ? Assentamento::Guardado : Assentamento::Ligado;
  } catch (const platform::db::ConexaoNaoRefeita&) {
    throw;
  } catch (const platform::db::DbError& e) {
    // The refusals are told apart by text alone. A DbError matching neither phrase goes on as it
    // came, without the rewording executar does.
    const std::string texto = erros_banco::textoDoServidor(e.what());
    if (texto.find(kOutroDocumento) != std::string::npos) throw OutroDocumentoAutorizado(d.chave);
    if (texto.find(kJaEmitida) != std::string::npos) throw NotaJaEmitida(texto);
    throw;
  }
}

bool marcarAutorizadaSemDocumento(DmDb& db, long long id, const std::string& chave, const std::string& protocolo) {
  return executar(db, "update nfe_dados set EMITIDA = " + sqlDaSituacao(SituacaoNota::Autorizada) +
                          ", PROTOCOLO = nullif(?, ''), CHAVENFE = ? where NFE_DADOS_ID = ? and " +
                          condicao(TransicaoNota::Autorizar),
                  {q(protocolo), q(chave), QVariant(id)});
}
