#include "frontend/dados/arquivo_xml.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

#include "app/dm_db.h"
#include "fiscal/vocabulary/leitor_xml.h"
#include "fiscal/vocabulary/xml_original.h"
#include "frontend/importacao/documento_autorizado.h"
#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"
#include "platform/text.h"

namespace frontend::arquivo {

namespace {

constexpr const char* kColunas =
    "NFE_XML_ID, coalesce(NFE_DADOS_ID, 0), CHAVE, TIPO, coalesce(TP_EVENTO, 0), coalesce(N_SEQ_EVENTO, 0), "
    "coalesce(PROTOCOLO, ''), coalesce(DIGEST_VALUE, ''), SHA256, TAMANHO, "
    "date_format(DATA_HORA, '%Y-%m-%d %H:%i:%s')";

QVariant q(const std::string& s) { return QVariant(QString::fromStdString(s)); }

bool soDigitos(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The document's slot: what makes two rows the same document.
std::string chaveUnica(const Documento& d) {
  switch (d.tipo) {
    case Tipo::Assinada:
      return "A|" + d.chave + "|" + d.digestValue;
    case Tipo::Autorizada:
      return "P|" + d.chave;
    case Tipo::Evento:
      return "E|" + d.chave + "|" + std::to_string(d.tpEvento) + "|" + std::to_string(d.nSeqEvento);
    case Tipo::Inutilizacao:
      return "I|" + d.chave;
  }
  throw std::invalid_argument("tipo de documento desconhecido");
}

Registro registroDe(const QSqlQuery& r) {
  Registro g;
  g.id = r.value(0).toLongLong();
  g.nfeDadosId = r.value(1).toLongLong();
  g.chave = r.value(2).toString().toStdString();
  g.tipo = tipoDoNome(r.value(3).toString().toStdString()).value_or(Tipo::Assinada);
  g.tpEvento = r.value(4).toInt();
  g.nSeqEvento = r.value(5).toInt();
  g.protocolo = r.value(6).toString().toStdString();
  g.digestValue = r.value(7).toString().toStdString();
  g.sha256 = r.value(8).toString().toStdString();
  g.tamanho = r.value(9).toLongLong();
  g.dataHora = r.value(10).toString().toStdString();
  return g;
}

// `travar`: a locking read, which sees the latest committed row even inside a transaction whose
// snapshot was taken before another station stored it.
std::vector<Registro> lerRegistros(DmDb& db, const std::string& onde, const std::vector<QVariant>& valores,
                                   bool travar = false) {
  QSqlQuery r = db.session().execBound(std::string("select ") + kColunas + " from nfe_xml where " + onde +
                                           " order by NFE_XML_ID" + (travar ? " lock in share mode" : ""),
                                       valores);
  std::vector<Registro> out;
  while (r.next()) out.push_back(registroDe(r));
  return out;
}

// The bytes of the row the condition names (through the reader); nothing when no row does.
// `travar` reads the row as it stands now (a locking read), also when another station stored it
// after this transaction's snapshot.
std::optional<std::string> lerOnde(DmDb& db, const std::string& onde, const std::vector<QVariant>& valores,
                                   bool travar = false) {
  QSqlQuery r = db.session().execBound("select CHAVE, XML, TAMANHO, SHA256 from nfe_xml where " + onde +
                                           " order by NFE_XML_ID desc limit 1" + (travar ? " lock in share mode" : ""),
                                       valores);
  if (!r.next()) return std::nullopt;
  const QByteArray gz = r.value(1).toByteArray();
  return inflarEConferir(r.value(0).toString().toStdString(), std::string(gz.constData(), gz.size()),
                         r.value(2).toLongLong(), r.value(3).toString().toStdString());
}

// Whether the row already in the slot holds the document `d` (whose SHA-256 is `sha`). An
// authorised note is the same document by the one matching rule (the key, the digests, the
// protocol number, the status), never by its bytes: each query of the authority answers another
// reply time. A stored row that cannot be read is no match. The other kinds keep their bytes.
bool mesmoConteudo(DmDb& db, const Documento& d, const std::string& sha, const Registro& guardado) {
  if (d.tipo != Tipo::Autorizada) return guardado.sha256 == sha;
  std::string xml;
  try {
    // The row the slot holds now: it may be another station's, stored after this transaction began.
    auto x = lerOnde(db, "NFE_XML_ID = ?", {QVariant(guardado.id)}, true);
    if (!x) return false;
    xml = std::move(*x);
  } catch (const ArquivoCorrompido&) {
    return false;
  }
  return documento_autorizado::mesmoDocumento(xml, d.xml);
}

}  // namespace

const char* nomeDoTipo(Tipo tipo) {
  switch (tipo) {
    case Tipo::Assinada:
      return "assinada";
    case Tipo::Autorizada:
      return "autorizada";
    case Tipo::Evento:
      return "evento";
    case Tipo::Inutilizacao:
      return "inutilizacao";
  }
  return "";
}

std::optional<Tipo> tipoDoNome(const std::string& nome) {
  for (Tipo t : {Tipo::Assinada, Tipo::Autorizada, Tipo::Evento, Tipo::Inutilizacao})
    if (nome == nomeDoTipo(t)) return t;
  return std::nullopt;
}

std::string mensagemCorrompido(const std::string& chave, const std::string& motivo) {
  return "O XML guardado da nota " + chave + " está corrompido (" + motivo + ").";
}

ArquivoCorrompido::ArquivoCorrompido(const std::string& chave, const std::string& motivo)
    : std::runtime_error(mensagemCorrompido(chave, motivo)), chave_(chave), motivo_(motivo) {}

ResultadoGuarda guardar(DmDb& db, const Documento& d) {
  const size_t digitos = d.tipo == Tipo::Inutilizacao ? 41 : 44;
  if (d.chave.size() != digitos || !soDigitos(d.chave))
    throw std::invalid_argument("chave de documento inválida para o arquivo: '" + d.chave + "'");
  if (!tipoDoNome(nomeDoTipo(d.tipo))) throw std::invalid_argument("tipo de documento desconhecido");
  if (d.xml.empty()) throw std::invalid_argument("documento vazio para a chave " + d.chave);
  if (d.xml.size() > kTamanhoMaximo)
    throw std::invalid_argument("documento da chave " + d.chave + " maior que o limite de " +
                                std::to_string(kTamanhoMaximo) + " bytes");
  if (d.digestValue.size() > 64 || d.protocolo.size() > 20)
    throw std::invalid_argument("resumo ou protocolo longo demais no documento da chave " + d.chave);
  if (d.tipo == Tipo::Assinada && d.digestValue.empty())
    throw std::invalid_argument("versão assinada sem DigestValue para a chave " + d.chave);
  if (d.nfeDadosId > std::numeric_limits<int>::max())
    throw std::invalid_argument("nota inválida para o documento da chave " + d.chave);

  const std::string unica = chaveUnica(d);
  const std::string sha = platform::sha256Hex(d.xml);
  const std::string gz = platform::gzipComprimir(d.xml);
  const bool evento = d.tipo == Tipo::Evento;
  // Through the server's routine, which checks that the note holds the key and stores the row
  // only into a free slot: a slot already taken is left as it is, and its row's id comes back
  // negated. Storing needs no right to change a stored row, nor to insert one directly.
  QSqlQuery ins = db.session().execBound(
      "select vondrel_guardar_documento(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {d.nfeDadosId > 0 ? QVariant(d.nfeDadosId) : QVariant(QMetaType(QMetaType::Int)), q(d.chave),
       q(nomeDoTipo(d.tipo)), evento ? QVariant(d.tpEvento) : QVariant(QMetaType(QMetaType::Int)),
       evento ? QVariant(d.nSeqEvento) : QVariant(QMetaType(QMetaType::Int)),
       d.protocolo.empty() ? QVariant(QMetaType(QMetaType::QString)) : q(d.protocolo),
       d.digestValue.empty() ? QVariant(QMetaType(QMetaType::QString)) : q(d.digestValue), q(sha),
       QVariant(static_cast<qlonglong>(d.xml.size())), QVariant(QByteArray(gz.data(), static_cast<qsizetype>(gz.size()))),
       q(unica)});
  const long long idGuardado = ins.next() ? ins.value(0).toLongLong() : 0;
  ResultadoGuarda out;
  if (idGuardado > 0) {
    // The slot was free and holds what was just written: nothing to read back.
    Registro& g = out.registro;
    g.id = idGuardado;
    g.nfeDadosId = d.nfeDadosId > 0 ? d.nfeDadosId : 0;
    g.chave = d.chave;
    g.tipo = d.tipo;
    g.tpEvento = evento ? d.tpEvento : 0;
    g.nSeqEvento = evento ? d.nSeqEvento : 0;
    g.protocolo = d.protocolo;
    g.digestValue = d.digestValue;
    g.sha256 = sha;
    g.tamanho = static_cast<long long>(d.xml.size());
    out.guarda = Guarda::Nova;
    return out;
  }
  // The slot was taken: read as it stands now (another station may have stored it after this
  // transaction's snapshot, and the routine found its row).
  const std::vector<Registro> r = lerRegistros(db, "CHAVE_UNICA = ?", {q(unica)}, true);
  if (r.empty()) throw platform::db::DbError("o documento da chave " + d.chave + " não foi gravado no arquivo");
  out.registro = r.front();
  out.guarda = mesmoConteudo(db, d, sha, r.front()) ? Guarda::Existente : Guarda::Diferente;
  return out;
}

std::string inflarEConferir(const std::string& chave, const std::string& gzip, long long tamanho,
                            const std::string& sha256) {
  if (tamanho <= 0 || static_cast<unsigned long long>(tamanho) > kTamanhoMaximo)
    throw ArquivoCorrompido(chave, "tamanho registrado de " + std::to_string(tamanho) + " bytes fora do limite de " +
                                       std::to_string(kTamanhoMaximo) + " bytes");
  std::string xml;
  try {
    xml = platform::gzipDescomprimir(gzip, static_cast<size_t>(tamanho));
  } catch (const platform::GzipInvalido& e) {
    throw ArquivoCorrompido(chave, e.what());
  }
  if (xml.size() != static_cast<size_t>(tamanho))
    throw ArquivoCorrompido(chave, std::to_string(xml.size()) + " bytes em vez de " + std::to_string(tamanho));
  if (platform::sha256Hex(xml) != platform::lower(sha256)) throw ArquivoCorrompido(chave, "SHA-256 não confere");
  if (!fiscal::LeitorXml(xml).ok()) throw ArquivoCorrompido(chave, "não é um XML válido");
  return xml;
}

std::vector<Registro> registros(DmDb& db, const std::string& chave, std::optional<Tipo> tipo) {
  if (tipo) return lerRegistros(db, "CHAVE = ? and TIPO = ?", {q(chave), q(nomeDoTipo(*tipo))});
  return lerRegistros(db, "CHAVE = ?", {q(chave)});
}

std::vector<Registro> registrosDaNota(DmDb& db, long long nfeDadosId) {
  return lerRegistros(db, "NFE_DADOS_ID = ?", {QVariant(nfeDadosId)});
}

std::string ler(DmDb& db, long long nfeXmlId) {
  auto x = lerOnde(db, "NFE_XML_ID = ?", {QVariant(nfeXmlId)});
  if (!x) throw std::runtime_error("nenhum documento guardado com o número " + std::to_string(nfeXmlId));
  return *x;
}

std::optional<std::string> lerAutorizada(DmDb& db, const std::string& chave) {
  return lerOnde(db, "CHAVE_UNICA = ?", {q("P|" + chave)});
}

std::unordered_map<std::string, Guardado> guardadasAutorizadas(DmDb& db, const std::vector<std::string>& chaves) {
  std::unordered_map<std::string, Guardado> out;
  if (chaves.empty()) return out;
  std::string sql = "select CHAVE, XML, TAMANHO, SHA256 from nfe_xml where CHAVE_UNICA in (";
  std::vector<QVariant> valores;
  valores.reserve(chaves.size());
  for (const std::string& c : chaves) {
    sql += valores.empty() ? "?" : ",?";
    valores.push_back(q("P|" + c));
  }
  sql += ")";
  QSqlQuery r = db.session().execBound(sql, valores);
  while (r.next()) {
    const QByteArray gz = r.value(1).toByteArray();
    Guardado g;
    g.gzip.assign(gz.constData(), gz.size());
    g.tamanho = r.value(2).toLongLong();
    g.sha256 = r.value(3).toString().toStdString();
    out.insert_or_assign(r.value(0).toString().toStdString(), std::move(g));
  }
  return out;
}

std::optional<std::string> lerAssinada(DmDb& db, const std::string& chave, const std::string& digest) {
  if (digest.empty()) return std::nullopt;
  if (auto x = lerOnde(db, "CHAVE_UNICA = ?", {q("A|" + chave + "|" + digest)})) return x;
  for (const Registro& r : registros(db, chave, Tipo::Assinada))
    if (platform::upper(r.digestValue) == platform::upper(digest)) return ler(db, r.id);
  return std::nullopt;
}

std::vector<std::string> lerAssinadas(DmDb& db, const std::string& chave) {
  std::vector<std::string> out;
  const std::vector<Registro> rs = registros(db, chave, Tipo::Assinada);
  for (auto it = rs.rbegin(); it != rs.rend(); ++it) out.push_back(ler(db, it->id));
  return out;
}

std::optional<std::string> lerEvento(DmDb& db, const std::string& chave, int tpEvento, int nSeqEvento) {
  return lerOnde(db, "CHAVE_UNICA = ?",
                 {q("E|" + chave + "|" + std::to_string(tpEvento) + "|" + std::to_string(nSeqEvento))});
}

std::string digestDoDocumento(const std::string& xml) {
  fiscal::LeitorXml leitor(xml);
  if (!leitor.ok()) return {};
  return platform::trim(leitor.texto("DigestValue"));
}

Documento documentoAssinado(long long nfeDadosId, const std::string& xmlAssinado) {
  Documento d;
  d.nfeDadosId = nfeDadosId;
  d.tipo = Tipo::Assinada;
  d.xml = xmlAssinado;
  const fiscal::XmlOriginal nota(xmlAssinado);
  std::string id = fiscal::XmlOriginal::atributo(nota.primeiro("infNFe"), "Id").value_or("");
  if (id.rfind("NFe", 0) == 0) id = id.substr(3);
  if (id.size() != 44 || !soDigitos(id)) throw std::invalid_argument("nota assinada sem a chave de acesso em infNFe");
  d.chave = id;
  d.digestValue = digestDoDocumento(xmlAssinado);
  if (d.digestValue.empty()) throw std::invalid_argument("nota " + id + " sem assinatura");
  return d;
}

}  // namespace frontend::arquivo
