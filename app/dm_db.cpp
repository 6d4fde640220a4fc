#include "app/dm_db.h"

#include <QDateTime>
#include <QSqlRecord>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "app/erros_banco.h"
#include "app/functions_u.h"
#include "app/esperas.h"
#include "app/versao_esquema.h"
#include "app/ui.h"
#include "platform/db/schema_migrations.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

using platform::db::DbError;
using platform::db::fromQ;
using platform::db::toQ;

const char* const DmDb::kTraceFileName = "qry.txt";

namespace {
std::string nextConnectionName() {
  static std::atomic<int> n{0};
  return "dmDb-" + std::to_string(n++);
}

// True when a server listens on the Unix socket.
bool socketAnswers(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

std::string DmDb::msgServidorParado(const std::string& socket) {
  return "O servidor de banco de dados do programa não está em execução (" + socket +
         ").\r\nInicie-o com \"scripts/dbserver.sh start\" ou abra o programa por \"./run.sh\".";
}

DmDb::DmDb() : DmDb(platform::db::ConnectionSettings::fromEnvironment()) {}

// db/esperas.conf states the lock wait once for the program and the server script (app/esperas.h is
// made from it by the build): the program's constant must be the file's, and the standby's wait
// below it.
static_assert(DmDb::kEsperaTravaSegundos == VONDREL_ESPERA_TRAVA_S,
              "DmDb::kEsperaTravaSegundos must be espera_trava_s of db/esperas.conf");
static_assert(VONDREL_ESPERA_RESERVA_MS < VONDREL_ESPERA_TRAVA_S * 1000,
              "db/esperas.conf: espera_reserva_ms must be below espera_trava_s");

std::string DmDb::ajusteDeEspera() {
  const std::string s = std::to_string(kEsperaTravaSegundos);
  return "set session lock_wait_timeout = " + s + ", innodb_lock_wait_timeout = " + s;
}

DmDb::DmDb(platform::db::ConnectionSettings settings)
    : session_(std::make_unique<platform::db::DbSession>(std::move(settings), nextConnectionName())),
      gravacao_(std::make_unique<GravacaoRegistro>(*this)) {
  // A save that meets another station's lock gives up after this wait and is retried once
  // (gravarEmTransacao), so the clerk hears "Outro terminal está gravando" within seconds, not
  // after the server's default of 50 s twice; a table held whole (LOCK TABLES, a long ALTER) is
  // waited for as long, not the server's day. The session applies both to every connection it
  // opens, a reconnect's included.
  session_->setSessionStatements({ajusteDeEspera()});
  // A till that waited for the authority while the server restarted records the answer on a new
  // connection instead of failing every action until the program is restarted.
  session_->setReconnect(true);
  if (!session_->settings().precisaLogin()) {
    std::string erro;
    if (!abrir(erro)) throw DbError(erro);
    // A standby takes only reads, and the server's administrator could still write there: the
    // program opens nothing for work on it, and reads nothing of it first.
    if (platform::db::serverIsReadOnly(*session_)) throw DbError(textoDaReserva());
    LerParametros();
  }
  LoadInitFile();
}

DmDb::~DmDb() = default;

bool DmDb::abrir(std::string& erro) {
  if (session_->open(&erro)) return true;
  // The driver would only name a socket; the operator needs to know it is the program's own
  // server that is down and how to bring it up.
  const auto& s = session_->settings();
  if (s.privateServer && !socketAnswers(s.socket)) erro = msgServidorParado(s.socket);
  return false;
}

void DmDb::LerParametros(bool doDialogo) {
  LeitorCB = getParametro("leitorcodigobarra") == "S";
  insereQuantidade = !(getParametro("umnota") == "1");
  nomeimpressora = getParametro("impressora");
  imprimecnpj = getParametro("imprimicnpj") == "S";
  largbobina = getParametro("tipoimpressora") == "0" ? (doDialogo ? 290 : 280) : 180;
  const QVariant empresa = session_->scalar(
      "select coalesce(nullif((select idemitente from parametros limit 1), 0), "
      "(select min(NFE_EMITENTE_ID) from emitente))");
  idEmpresa = empresa.isValid() && !empresa.isNull() ? empresa.toInt() : 0;
}

void DmDb::LoadInitFile() {
  platform::IniFile ini(platform::paths::windowsFolder() / "corvanex.ini", false);
  const std::string s = "vondrel";
  sServidor = ini.readString(s, "SERVIDOR");
  sBanco = ini.readString(s, "BANCO");
  sArquivo = ini.readString(s, "ARQUIVO");
  sSenha = ini.readString(s, "SENHA");
  sPorta = ini.readString(s, "PORTA");
  sUserDb = ini.readString(s, "USERDB");
  sDir = ini.readString(s, "DIR");
  StrCaption = ini.readString(s, "CAPTION");
  StrAuxCaption = ini.readString(s, "AUXCAPTION");
  sCidade = ini.readString(s, "CIDADE");
  sPdv = ini.readString(s, "PDV");
  sEndereco = ini.readString(s, "ENDNOTA");
  sPorta1 = ini.readString(s, "PORTA1");
  sImagens = ini.readString(s, "IMAGENS");
  sBackup = ini.readString(s, "BACKUP");
  sTelefone = ini.readString(s, "TELNOTA");
  sDataUltimaParcela = ini.readString(s, "DATAULTIMAPARCELA");
}

void DmDb::gravaTrace(const std::string& sql) {
  // The trace only helps to find a statement afterwards: a folder that is read-only, full or gone
  // must never stop a sale, so a failure is noted once on the error output and the statement runs.
  // The file stays open between statements (a sale runs several): rewriting it costs a write, not
  // a create and truncate of the file each time.
  const auto file = platform::paths::installFolder() / kTraceFileName;
  const bool gravou = trace_.rewrite(file, sql);
  if (!gravou && !traceFalhou_) {
    std::cerr << "vondrel: não foi possível gravar o arquivo " << file.string()
              << "; os comandos seguem sem ele\n";
  }
  traceFalhou_ = !gravou;
}

void DmDb::anotaErroNoTrace(const std::string& textoDoServidor) {
  if (traceFalhou_) return;
  trace_.append(platform::paths::installFolder() / kTraceFileName, "\r\n-- " + textoDoServidor + "\r\n");
}

namespace {
// The table a writing statement names ("insert into t", "update t", "delete from t"); empty for
// any other statement.
std::string tabelaDoComando(const std::string& sql) {
  std::istringstream in(sql);
  std::string a, b, c;
  in >> a >> b >> c;
  a = platform::lower(a);
  b = platform::lower(b);
  std::string t;
  if ((a == "insert" || a == "replace") && b == "into") t = c;
  else if (a == "insert" || a == "replace") t = b;
  else if (a == "update") t = b;
  else if (a == "delete" && b == "from") t = c;
  t = t.substr(0, t.find('('));
  t.erase(std::remove(t.begin(), t.end(), '`'), t.end());
  if (const size_t p = t.rfind('.'); p != std::string::npos) t = t.substr(p + 1);
  return t;
}

const char* const kErroSql = erros_banco::kAberturaErroSql;
}  // namespace

DbError DmDb::erroDeGravacao(const std::string& tabela, const std::string& textoDoServidor,
                             const std::string& semNome) {
  // A connection that could not be made again already carries the clerk's whole text.
  if (platform::db::ehConexaoNaoRefeita(textoDoServidor)) return DbError(textoDoServidor);
  std::string frase;
  try {
    frase = mensagemDoErro(tabela, textoDoServidor);
  } catch (const std::exception&) {
    // The connection may be the thing that failed; the error then keeps the server's text.
  }
  if (frase.empty()) {
    // A standby's refusal names the primary it follows, as the server script records it.
    if (erros_banco::ler(textoDoServidor).tipo == erros_banco::Tipo::SomenteLeitura) {
      try {
        return DbError(textoDaReserva() + "\r\nDetalhes: " + textoDoServidor);
      } catch (const std::exception&) {
      }
    }
    frase = erros_banco::fraseDoServidor(textoDoServidor);
  }
  return DbError(frase.empty() ? semNome : frase);
}

void DmDb::executarSql(const std::string& comando_sql) {
  gravaTrace(comando_sql);
  try {
    session_->exec(comando_sql);
  } catch (const platform::db::ConexaoNaoRefeita&) {
    // Told whole, and its kind kept: a caller whose work reached the outside tells its own sentence.
    throw;
  } catch (const DbError& e) {
    anotaErroNoTrace(e.what());
    throw erroDeGravacao(tabelaDoComando(comando_sql), e.what(), kErroSql + std::string(e.what()));
  }
}

namespace {
// A bound value as the statement's text would carry it.
std::string literalSql(const QVariant& v) {
  if (v.isNull()) return "NULL";
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return platform::replaceAll(platform::floatToStr(v.toDouble()), ",", ".");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return v.toString().toStdString();
    case QMetaType::Bool:
      return v.toBool() ? "1" : "0";
    case QMetaType::QDate:
      return "'" + v.toDate().toString("yyyy-MM-dd").toStdString() + "'";
    case QMetaType::QDateTime:
      return "'" + v.toDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString() + "'";
    default:
      return FunctionsU::Aspas(v.toString().toStdString());
  }
}

bool ehSenha(const std::string& nome) { return platform::lower(nome).find("senha") != std::string::npos; }

bool letraDeNome(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// What the trace shows for a password: never the value, nor its hash.
const char* const kSenhaNoTrace = "'***'";

// The statement with each placeholder outside quoted text replaced by its value's literal: `?`
// takes the next value, a named one (":nome") the value of its name (names numbered in the order
// they first appear, as the values are bound). A value bound under a name that holds "senha", in
// any case, is written '***'; so is the value of a `?` whose entry in `mascarar` is set.
std::string comValores(const std::string& sql, const std::vector<QVariant>& valores,
                       const std::vector<bool>& mascarar = {}) {
  std::string out;
  size_t k = 0;
  std::vector<std::string> nomes;
  char aspa = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (aspa) {
      out += c;
      if (c == '\\' && i + 1 < sql.size()) out += sql[++i];
      else if (c == aspa) aspa = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      aspa = c;
      out += c;
    } else if (c == '?' && k < valores.size()) {
      const bool oculto = k < mascarar.size() && mascarar[k];
      out += oculto ? std::string(kSenhaNoTrace) : literalSql(valores[k]);
      ++k;
    } else if (c == ':' && i + 1 < sql.size() && letraDeNome(sql[i + 1]) &&
               !std::isdigit(static_cast<unsigned char>(sql[i + 1])) && (i == 0 || sql[i - 1] != ':')) {
      size_t fim = i + 1;
      while (fim < sql.size() && letraDeNome(sql[fim])) ++fim;
      const std::string nome = sql.substr(i + 1, fim - i - 1);
      auto it = std::find(nomes.begin(), nomes.end(), nome);
      const size_t n = static_cast<size_t>(it - nomes.begin());
      if (it == nomes.end()) nomes.push_back(nome);
      if (ehSenha(nome)) out += kSenhaNoTrace;
      else if (n < valores.size()) out += literalSql(valores[n]);
      else out += sql.substr(i, fim - i);
      i = fim - 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Which values of a row go to the trace as '***': those of a column that holds a password.
std::vector<bool> senhasDaLinha(const std::vector<std::string>& colunas) {
  std::vector<bool> m;
  for (const auto& c : colunas) m.push_back(ehSenha(c));
  return m;
}
}  // namespace

void DmDb::executarSql(const std::string& comando_sql, const std::vector<QVariant>& valores) {
  gravaTrace(comValores(comando_sql, valores));
  try {
    session_->execBound(comando_sql, valores);
  } catch (const platform::db::ConexaoNaoRefeita&) {
    // Told whole, and its kind kept: a caller whose work reached the outside tells its own sentence.
    throw;
  } catch (const DbError& e) {
    anotaErroNoTrace(e.what());
    throw erroDeGravacao(tabelaDoComando(comando_sql), e.what(), kErroSql + std::string(e.what()));
  }
}

void DmDb::gravarTrace(const std::string& comando_sql, const std::vector<QVariant>& valores) {
  gravaTrace(comValores(comando_sql, valores));
}

int DmDb::GetAutoIncremento(const std::string& tabela) {
  // The server keeps table names in lower case; the program names tables in any case.
  QVariant v = session_->scalar("select auto_increment from information_schema.tables where table_name = " +
                                FunctionsU::Aspas(platform::lower(tabela)) +
                                "and table_schema = " + FunctionsU::Aspas(databaseName()));
  return v.isValid() ? v.toInt() : 0;
}

std::string DmDb::getCampoTabela(const std::string& sql) {
  QVariant v = session_->scalar(sql);
  return v.isValid() && !v.isNull() ? fromQ(v.toString()) : std::string();
}

std::filesystem::path DmDb::pastaImagens() const { return platform::paths::imagesFolder(sImagens); }

std::string DmDb::logoDosRecibos() {
  if (getParametro("imprimilogo") != "S") return {};
  const auto logo = platform::paths::findAnyCase(pastaImagens() / "logo.bmp");
  std::error_code ec;
  return std::filesystem::is_regular_file(logo, ec) ? logo.string() : std::string();
}

std::string DmDb::getParametro(const std::string& campo) {
  QSqlQuery q = session_->query("select * from parametros");
  if (!q.next()) return {};
  QSqlRecord r = q.record();
  for (int i = 0; i < r.count(); ++i)
    if (platform::equalsIgnoreCase(fromQ(r.fieldName(i)), campo))
      return q.value(i).isNull() ? std::string() : fromQ(q.value(i).toString());
  return {};
}

void DmDb::InsArquivoLog(const std::string& ACAO, const std::string& CAMPOSTRING, const std::string& CAMPOCHAR,
                         int AGENTE_ID, int CAMPOID, double VALOR, double CAMPOFLOAT,
                         const platform::DateTime& DATA, const platform::DateTime& HORA) {
  auto data = [](const platform::DateTime& d) {
    return d.date.isNull() ? QVariant() : QVariant(toQ(platform::toIsoDate(d.date)));
  };
  inserirRegistro("arquivolog", {{"AGENTE_ID", AGENTE_ID},
                                 {"ACAO", toQ(ACAO)},
                                 {"VALOR", VALOR},
                                 {"CAMPOSTRING", toQ(CAMPOSTRING)},
                                 {"CAMPOFLOAT", CAMPOFLOAT},
                                 {"DATA", data(DATA)},
                                 {"HORA", data(HORA)},
                                 {"CAMPOCHAR", toQ(CAMPOCHAR)},
                                 {"CAMPOID", CAMPOID}});
}

int DmDb::codIBGEtoIDcidade(const std::string& codibge) {
  auto codigo = platform::parseInt(codibge);
  if (!codigo) return 0;
  // The place abroad (9999999) is one row per country: its code alone names none of them.
  QSqlQuery q = session_->execBound("select CIDADE_ID from cidades where COD_IBGE_CIDADE = ? and UF_SIGLA <> 'EX' limit 1",
                                    {QVariant(static_cast<qlonglong>(*codigo))});
  return q.next() ? q.value(0).toInt() : 0;
}

void DmDb::AtualizarValores() { session_->exec("call ATUALIZA_VALORES();"); }

int DmDb::novoID() {
  QVariant v = session_->scalar("select NOVACHAVE()");
  return v.isValid() ? v.toInt() : 0;
}

const int DmDb::kVersaoDoEsquema = VONDREL_SCHEMA_VERSION;

std::string DmDb::msgVersaoAntiga(const std::string& nome, int versao, int precisa) {
  return "O banco de dados " + nome + " está na versão " + std::to_string(versao) +
         " e este programa precisa da versão " + std::to_string(precisa) +
         ". Rode scripts/dbserver.sh start para atualizá-lo.";
}

std::string DmDb::msgVersaoNova(const std::string& nome, int versao, int programa) {
  return "O banco de dados " + nome + " está na versão " + std::to_string(versao) +
         ", mais nova que a deste programa (" + std::to_string(programa) + "). Atualize o programa.";
}

const char* const DmDb::kPrimarioDesconhecido = "outro servidor";

std::string DmDb::msgServidorReserva(const std::string& primario) { return erros_banco::fraseServidorReserva(primario); }

std::string DmDb::textoDaReserva() {
  // The server script keeps, on a standby only, the primary it follows; every account may read it.
  // A table missing or not readable (a standby made by hand) still refuses, without the name.
  std::string primario;
  try {
    const QVariant v = session_->scalar("select primario from vondrel_servidor.papel where papel = 'reserva' limit 1");
    if (v.isValid() && !v.isNull()) primario = fromQ(v.toString());
  } catch (const std::exception&) {
  }
  // Only the name goes into the operator's text: no line break or other control character.
  primario.erase(std::remove_if(primario.begin(), primario.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
                 primario.end());
  primario = platform::trim(primario);
  return msgServidorReserva(primario.empty() ? kPrimarioDesconhecido : primario);
}

DmDb::Entrada DmDb::conferirEsquema(std::string& erro) {
  platform::db::ServerState estado;
  try {
    estado = platform::db::serverState(*session_);
  } catch (const std::exception& e) {
    erro = e.what();
    return Entrada::VersaoErrada;
  }
  if (estado.readOnly) {
    // A standby: whatever its database holds, no login, no parameter, no access counted there.
    erro = textoDaReserva();
    return Entrada::Reserva;
  }
  const int versao = estado.schemaVersion;
  if (versao > kVersaoDoEsquema) {
    erro = msgVersaoNova(databaseName(), versao, kVersaoDoEsquema);
    return Entrada::VersaoErrada;
  }
  if (versao < kVersaoDoEsquema) {
    // Migrations need the server's administrator; the station's account only reads and writes rows.
    erro = msgVersaoAntiga(databaseName(), versao, kVersaoDoEsquema);
    return Entrada::VersaoErrada;
  }
  return Entrada::Aceito;
}

bool DmDb::Conectar(std::string& ErroSTR) {
  session_->close();
  bool ok = abrir(ErroSTR);
  if (ok && conferirEsquema(ErroSTR) != Entrada::Aceito) {
    // Nothing opens on a database of another version, nor on a standby, and the update script
    // waits for one that matches.
    session_->close();
    return false;
  }
  return ok;
}


void DmDb::mostrarReconexaoEm(Ui* ui) {
  if (!ui) {
    session_->setAvisoReconexao({});
    session_->setDesistencia({});
    return;
  }
  session_->setDesistencia([this, ui] {
    if (!ui->progressExit()) return false;
    if (sairNaReconexao_) sairNaReconexao_();
    return true;
  });
  session_->setAvisoReconexao([ui, mostrando = false](const std::string& texto) mutable {
    if (!texto.empty()) {
      ui->progress(texto, 0, 0);
      mostrando = true;
    } else if (mostrando) {
      ui->progressEnd();
      mostrando = false;
    }
  });
}


std::string DmDb::textoParaOperador(const std::string& textoDoServidor) {
  if (platform::db::ehConexaoNaoRefeita(textoDoServidor)) return textoDoServidor;
  const std::string frase = erros_banco::fraseDoServidor(textoDoServidor);
  return frase.empty() ? kErroSql + textoDoServidor : frase;
}

const char* const DmDb::kMsgOutroTerminal = "Outro terminal está gravando; tente de novo.";

bool DmDb::conflitoDeTrava(const std::string& m) {
  return m.find("Deadlock found") != std::string::npos || m.find("Lock wait timeout exceeded") != std::string::npos;
}

void DmDb::gravarEmTransacao(const std::function<void()>& trabalho, const std::function<void()>& antesDeRepetir) {
  if (session_->inTransaction()) {
    trabalho();
    return;
  }
  bool repetiuPorConexao = false, repetiuPorTrava = false;
  for (;;) {
    int perdasAntes = session_->lostConnections();
    bool noCommit = false;
    try {
      // BEGIN may itself find the connection gone and reconnect: only a loss after it counts.
      auto t = transacao();
      perdasAntes = session_->lostConnections();
      trabalho();
      noCommit = true;
      t.commit();
      return;
    } catch (const std::exception& e) {
      // The guard has rolled the whole attempt back (or the server dropped it with the connection):
      // nothing of it stays.
      if (platform::db::ehConexaoNaoRefeita(e.what())) throw;
      if (session_->lostConnections() != perdasAntes) {
        // A COMMIT that lost its answer may have landed: it is never sent twice.
        if (noCommit) throw DbError(textoParaOperador(e.what()));
        if (repetiuPorConexao)
          throw platform::db::ConexaoNaoRefeita(
              platform::db::msgConexaoNaoRefeita("a conexão caiu outra vez ao repetir a gravação", e.what()),
              std::string("a conexão caiu outra vez ao repetir a gravação; ") + e.what());
        // The connection dropped before the COMMIT was sent: the server kept nothing of it, and
        // the next BEGIN reconnects.
        repetiuPorConexao = true;
      } else {
        if (!conflitoDeTrava(e.what())) {
          // The server's refusal reaches the clerk as its sentence, whoever shows it: the server's
          // words only after "Detalhes:".
          if (dynamic_cast<const DbError*>(&e)) {
            const std::string frase = erros_banco::fraseDoServidor(e.what());
            if (!frase.empty() && frase != e.what()) throw DbError(frase);
          }
          throw;
        }
        // Met again on the second attempt: the sentence with the server's words after "Detalhes:",
        // as for the first.
        if (repetiuPorTrava) {
          // The server's words are the text's last line, also where a save wrapped them in its own
          // lines ("ERRO ao Executar Comando SQL … Mensagem Original:").
          std::string palavras = e.what();
          if (const auto fim = palavras.rfind('\n'); fim != std::string::npos) palavras.erase(0, fim + 1);
          // A first attempt already told in its sentence keeps the words after its "Detalhes: ".
          static const std::string kDetalhes = "Detalhes: ";
          if (palavras.compare(0, kDetalhes.size(), kDetalhes) == 0) palavras.erase(0, kDetalhes.size());
          throw DbError(erros_banco::fraseDoServidor(palavras));
        }
        repetiuPorTrava = true;
      }
      if (antesDeRepetir) antesDeRepetir();
    }
  }
}

// Days since 2020-01-01 on the server's calendar, times this, plus a number of the key sequence:
// a window opened on day d holds a key in -(d * 10^5 + 99999) .. -(d * 10^5).
static constexpr long long kChavesPorDia = 100000;
static const char* const kDiaDoServidor = "(to_days(curdate()) - to_days('2020-01-01'))";

long long DmDb::chaveDeTrabalho() {
  QSqlQuery q = session_->query(std::string("select ") + kDiaDoServidor + ", NOVACHAVE()");
  if (!q.next()) throw DbError("Não foi possível obter uma chave de trabalho.");
  return -(q.value(0).toLongLong() * kChavesPorDia + q.value(1).toLongLong() % kChavesPorDia);
}

void DmDb::limparTrabalhoAbandonado(const std::string& tabela, const std::string& coluna) {
  // Keys of two days back and older: their windows opened more than a day ago.
  session_->exec("delete from " + tabela + " where " + coluna + " < 0 and " + coluna + " > -((" + kDiaDoServidor +
                 " - 1) * " + std::to_string(kChavesPorDia) + ")");
}

void DmDb::traceDaFalha(const std::string& sql, const std::vector<QVariant>& valores,
                        const std::vector<std::string>& colunas, const std::string& textoDoServidor) {
  gravaTrace(comValores(sql, valores, senhasDaLinha(colunas)));
  anotaErroNoTrace(textoDoServidor);
}
