/*
 * Makes the shop's exit backup, one a date and on one station, in two parts: gzip dumps of new
 * nfe_xml rows, chained by id range and SHA-256 in a manifest, and a daily dump whose header names
 * them. Saida::iniciar settles the station, reserves the date in the database, verifies the chain
 * and starts a dump. Saida::aguardar must follow: it finishes that dump, starts the daily one if
 * documents went first, prunes old dates and records the outcome. The notices read that record
 * back. Inside Saida a failure travels as text, and an empty reason means success.
 */
#include "app/backup_saida.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "app/database_dump.h"
#include "app/dm_db.h"
#include "app/opcoes_de_copia.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"
#include "platform/paths.h"
#include "platform/station_id.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using platform::db::fromQ;
using platform::db::toQ;

namespace backup_saida {

namespace {

// Ids are held to 18 digits so that std::stoll in faixaDoNome cannot overflow a 64-bit number. The
// optional last group is the "-2", "-3" suffix that Saida::iniciar adds when a name is taken.
const std::regex& padraoNome() {
  static const std::regex r(R"(arquivo-xml-([0-9]{8})-([0-9]{1,18})-([0-9]{1,18})(-[0-9]+)?\.sql\.gz)");
  return r;
}

QVariant dataSql(const platform::Date& d) { return QVariant(toQ(platform::formatDateTime("yyyy-mm-dd", d))); }

}  // namespace

// Ids 1501 to 1620 give "arquivo-xml-ddmmyyyy-1501-1620.sql.gz". padraoNome reads the range back
// from this name, so the two must change together.
std::string nomeArquivoXml(const platform::Date& data, long long primeiro, long long ultimo) {
  return "arquivo-xml-" + platform::formatDateTime("ddmmyyyy", data) + "-" + std::to_string(primeiro) + "-" +
         std::to_string(ultimo) + ".sql.gz";
}

// False also for a range that starts at 0 or ends before it starts. The two outputs may already
// have been written by then, so they count only when the result is true.
bool faixaDoNome(const std::string& nome, long long& primeiro, long long& ultimo) {
  std::smatch m;
  if (!std::regex_match(nome, m, padraoNome())) return false;
  primeiro = std::stoll(m[2]);
  ultimo = std::stoll(m[3]);
  return primeiro >= 1 && ultimo >= primeiro;
}

// Reads the manifest and returns the newest run of archive files that can still be continued,
// checking each one on disk. Any doubt gives an invalid chain with its reason in porque, which
// makes Saida::iniciar dump the documents again from a new base. A folder with neither manifest
// nor archive files gives a chain with no files and no reason.
Cadeia lerCadeia(const fs::path& pasta) {
  Cadeia cadeia;
  std::error_code ec;
  const fs::path manifesto = pasta / kManifesto;
  if (!fs::exists(manifesto, ec)) {
    // Archive files without their manifest cannot be trusted: a new base.
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
      long long a, b;
      if (faixaDoNome(it->path().filename().string(), a, b)) {
        cadeia.valida = false;
        cadeia.porque = "o manifesto " + manifesto.string() + " não existe";
        return cadeia;
      }
    }
    return cadeia;
  }
  std::ifstream in(manifesto);
  std::vector<ArquivoXml> linhas;
  std::string linha;
  // The line format of sha256sum: 64 hex digits, a space, then a space or an asterisk, then the
  // name. This is what lets "sha256sum -c" check the folder.
  static const std::regex formato(R"(([0-9a-f]{64}) [ *](.+))");
  while (std::getline(in, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty()) continue;
    std::smatch m;
    ArquivoXml a;
    // One unreadable line condemns the whole manifest, even when it belongs to an older chain that
    // would not be used.
    if (!std::regex_match(linha, m, formato) || !faixaDoNome(m[2].str(), a.primeiro, a.ultimo)) {
      cadeia.valida = false;
      cadeia.porque = "linha inválida no manifesto " + manifesto.string() + ": " + linha;
      return cadeia;
    }
    a.sha256 = m[1];
    a.nome = m[2];
    linhas.push_back(a);
  }
  // The newest chain: from the last base on.
  size_t inicio = linhas.size();
  // Searches backwards for the last file that starts at id 1. With ranges 1-100, 101-150, 1-180
  // and 181-200 the chain starts at the third line, and the first two are ignored. Testing i
  // before decrementing it keeps the unsigned index from wrapping below zero.
  for (size_t i = linhas.size(); i-- > 0;) {
    if (linhas[i].primeiro == 1) {
      inicio = i;
      break;
    }
  }
  // No base was found: fine for a manifest without lines, an error for one that lists only
  // continuations.
  if (inicio == linhas.size()) {
    cadeia.valida = linhas.empty();
    if (!cadeia.valida) cadeia.porque = "o manifesto " + manifesto.string() + " não tem base";
    return cadeia;
  }
  // The last id covered so far. Starting at 0 it requires the first file to begin at 1, and each
  // later one exactly one past its predecessor: after 1-100 only a file starting at 101 fits, so
  // gaps and overlaps both break the chain.
  long long ate = 0;
  for (size_t i = inicio; i < linhas.size(); ++i) {
    const ArquivoXml& a = linhas[i];
    const fs::path arquivo = pasta / a.nome;
    std::string falha;
    if (a.primeiro != ate + 1) {
      falha = "o arquivo " + a.nome + " não continua o anterior";
    } else if (!fs::is_regular_file(arquivo, ec)) {
      falha = "o arquivo " + a.nome + " não está em " + pasta.string();
    } else {
      // The whole file is read to compute its hash, so the time this takes grows with the archive.
      // A file that cannot be read breaks the chain like a changed one, with the error's text as
      // the reason.
      try {
        if (platform::sha256HexDoArquivo(arquivo.string()) != a.sha256)
          falha = "o arquivo " + a.nome + " foi alterado (SHA-256 diferente)";
      } catch (const std::exception& e) {
        falha = e.what();
      }
    }
    if (!falha.empty()) {
      // The files already accepted are dropped too: a chain is used whole or not at all.
      cadeia = Cadeia();
      cadeia.valida = false;
      cadeia.porque = falha;
      return cadeia;
    }
    cadeia.arquivos.push_back(a);
    ate = a.ultimo;
  }
  cadeia.ate = ate;
  return cadeia;
}

// The first line of the file that tells which database the chain belongs to; an empty string when
// the file cannot be read. Saida::iniciar compares it with the identity stored in the database.
std::string identidadeDaCadeia(const fs::path& pasta) {
  std::ifstream in(pasta / "arquivo-xml.banco");
  std::string linha;
  std::getline(in, linha);
  return linha;
}

// Written to a temporary name and then renamed over the old file, so a reader finds either the
// previous identity or the new one, not half a line. The inner block closes the stream before the
// rename.
void gravarIdentidadeDaCadeia(const fs::path& pasta, const std::string& identidade) {
  const fs::path arquivo = pasta / "arquivo-xml.banco";
  const fs::path temporario = pasta / ".arquivo-xml.banco.parcial";
  {
    std::ofstream out(temporario, std::ios::trunc);
    out << identidade << "\n";
    if (!out.flush()) throw std::runtime_error("Não foi possível gravar " + arquivo.string());
  }
  fs::rename(temporario, arquivo);
}

// Adds one line at the end and throws when it cannot be written. fsync puts the line on disk
// before the caller goes on to the daily dump that names the same file. O_NOFOLLOW refuses a
// manifest that is a symbolic link, and a new manifest is readable by its owner only.
void acrescentarAoManifesto(const fs::path& pasta, const ArquivoXml& arquivo) {
  const fs::path manifesto = pasta / kManifesto;
  const std::string linha = arquivo.sha256 + "  " + arquivo.nome + "\n";
  const int fd = ::open(manifesto.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::write(fd, linha.data(), linha.size()) == static_cast<ssize_t>(linha.size()) && ::fsync(fd) == 0;
  // Kept before close, which may set errno itself.
  const int erro = errno;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) throw std::runtime_error("Não foi possível gravar " + manifesto.string() + ": " + std::strerror(erro));
}

// SQL comment lines for the top of the daily dump. The first is for people; the "arquivo-xml-ate"
// and "arquivo-xml" lines have a fixed form, the latter repeating hash and name as the manifest
// spaces them.
std::string cabecalho(long long ate, const std::vector<ArquivoXml>& arquivos) {
  std::string s =
      "-- Backup de saída: os documentos fiscais (nfe_xml) até o id " + std::to_string(ate) +
      " estão nos arquivos de documentos abaixo, na pasta deste arquivo (sha256sum -c " + kManifesto + ").\n";
  s += "-- arquivo-xml-ate: " + std::to_string(ate) + "\n";
  for (const auto& a : arquivos) s += "-- arquivo-xml: " + a.sha256 + "  " + a.nome + "\n";
  return s;
}

// Deletes leftovers whose name ends in ".parcial" and begins with ".backup" or ".arquivo-xml-",
// and returns how many went. The names are gathered first so that the folder is not changed while
// it is being listed. A file that cannot be removed is just not counted.
int removerParciais(const fs::path& pasta) {
  int removidos = 0;
  std::error_code ec;
  std::vector<fs::path> parciais;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    const bool parcial = n.size() > 8 && n.compare(n.size() - 8, 8, ".parcial") == 0;
    if (parcial && (n.rfind(".backup", 0) == 0 || n.rfind(".arquivo-xml-", 0) == 0)) parciais.push_back(it->path());
  }
  for (const auto& p : parciais) {
    std::error_code ecRemover;
    if (fs::remove(p, ecRemover)) ++removidos;
  }
  return removidos;
}

std::uintmax_t espacoLivre(const fs::path& pasta) {
  struct statvfs st {};
  if (::statvfs(pasta.c_str(), &st) != 0) return UINTMAX_MAX;  // unknown: the dump itself will tell
  // f_bavail counts the blocks an ordinary user may still take, without those reserved for root,
  // in units of f_frsize.
  return static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize;
}

// Rounds to the nearest binary megabyte by adding half of one first: 1,572,864 bytes (1.5 MB) give
// 2, while 1,500,000 give 1.
long long megabytes(std::uintmax_t bytes) { return static_cast<long long>((bytes + (1u << 19)) >> 20); }

std::string fraseEspacoInsuficiente(const fs::path& pasta, std::uintmax_t livre, std::uintmax_t ultimo) {
  return "Espaço livre insuficiente em " + pasta.string() + ": " + std::to_string(megabytes(livre)) +
         " MB livres, o último backup ocupou " + std::to_string(megabytes(ultimo)) + " MB.";
}

// --- The record in the database ---

namespace {

// "dd/mm" of a date.
std::string diaMes(const platform::Date& d) {
  char dia[8];
  std::snprintf(dia, sizeof dia, "%02d/%02d", d.day, d.month);
  return dia;
}

// Nothing for a null or for a value that is no valid date, so callers need not tell the two apart.
std::optional<platform::Date> dataDe(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return std::nullopt;
  const QDate d = v.toDate();
  if (!d.isValid()) return std::nullopt;
  return platform::Date(d.year(), d.month(), d.day());
}

}  // namespace

// Only reads the station named in the parameters; an empty Estacao means none is named yet. Naming
// one is left to nomear.
Estacao estacaoDoBackup(DmDb& db) {
  QSqlQuery q = db.session().query(
      "select coalesce(BACKUP_ESTACAO, ''), coalesce(BACKUP_ESTACAO_NOME, '') from parametros "
      "where coalesce(BACKUP_ESTACAO, '') <> '' limit 1");
  if (!q.next()) return {};
  return {fromQ(q.value(0).toString()), fromQ(q.value(1).toString())};
}

// The routine answers through user variables, which belong to the connection, so they are read
// back on the same session right after the call. nomeada is the station that holds the task after
// the call, which may differ from the one passed in. anterior and anteriorDesde are filled only
// when the routine reports a previous station.
Nomeacao nomear(DmDb& db, const Estacao& estacao, const platform::Date& hoje, bool substituir) {
  auto& s = db.session();
  s.execBound(
      "call vondrel_estacao_backup(?, ?, ?, ?, @vondrel_backup_id, @vondrel_backup_nome, @vondrel_backup_anterior, "
      "@vondrel_backup_desde)",
      {toQ(estacao.id), toQ(estacao.nome), QVariant(substituir ? 1 : 0), dataSql(hoje)});
  QSqlQuery q = s.query(
      "select coalesce(@vondrel_backup_id, ''), coalesce(@vondrel_backup_nome, ''), @vondrel_backup_anterior, "
      "@vondrel_backup_desde");
  Nomeacao n;
  if (!q.next()) return n;
  n.nomeada = {fromQ(q.value(0).toString()), fromQ(q.value(1).toString())};
  if (!q.value(2).isNull()) {
    n.anterior = fromQ(q.value(2).toString());
    n.anteriorDesde = dataDe(q.value(3));
  }
  return n;
}

// Takes today from the system clock, whereas Saida uses the clock it was given.
Estacao nomearEstacao(DmDb& db, const Estacao& estacao, bool substituir) {
  return nomear(db, estacao, platform::SystemClock::instance().today(), substituir).nomeada;
}

// The date of the previous station is what marks a takeover; without it there is nothing to say
// and the text is empty.
std::string fraseAssumiu(const Nomeacao& n) {
  if (!n.anteriorDesde) return {};
  return "backup: esta estação passou a fazer o backup de saída (a estação " + n.anterior + " não faz desde " +
         diaMes(*n.anteriorDesde) + ")";
}

std::string nomeDoComputador() {
  // Zero-filled, with one byte withheld from gethostname, so the name ends in a null even if the
  // system cuts it short.
  char nome[256] = {};
  if (::gethostname(nome, sizeof nome - 1) != 0 || !nome[0]) return "?";
  return nome;
}

// A name given to the station wins over the computer's own.
std::string nomeDaEstacao() {
  const std::string dado = platform::station::nome();
  return dado.empty() ? nomeDoComputador() : dado;
}

// Saida::iniciar spells out this same path itself; a change here has to be made there too.
std::filesystem::path pastaDeSaida() { return platform::paths::fromWindows("C:\\Corvanex\\Aplicativo\\Backup"); }

namespace {

// One call of the outcome's routine; the rows it took or ended.
int registrar(DmDb& db, const platform::Date& data, const Estacao& estacao, const char* resultado,
              const std::string& motivo, const std::string& arquivos, std::uintmax_t bytes, long long ate) {
  auto& s = db.session();
  s.execBound("call vondrel_backup_saida(?, ?, ?, ?, ?, ?, ?, ?, @vondrel_backup_feito)",
              {dataSql(data), toQ(estacao.id), toQ(estacao.nome), QVariant(resultado), toQ(motivo), toQ(arquivos),
               QVariant(static_cast<qlonglong>(bytes)), QVariant(static_cast<qlonglong>(ate))});
  return s.scalar("select @vondrel_backup_feito").toInt();
}

}  // namespace

// True only when the routine reports one row taken. Any other count means the date is not this
// run's to make, and Saida::iniciar then steps aside.
bool reservarData(DmDb& db, const platform::Date& data, const Estacao& estacao) {
  return registrar(db, data, estacao, "iniciado", "", "", 0, 0) == 1;
}

// An empty motivo records "ok", any other text "falhou".
void registrarFim(DmDb& db, const platform::Date& data, const Estacao& estacao, const std::string& motivo,
                  const std::string& arquivos, std::uintmax_t bytes, long long ate) {
  registrar(db, data, estacao, motivo.empty() ? "ok" : "falhou", motivo, arquivos, bytes, ate);
}

// Only the newest matching row counts, so a later success silences an earlier failure. A row still
// "iniciado" is taken only if its date is before today: yesterday's gives the interrupted text,
// while today's may be running and is passed over. Rows dated after today, as a clock set ahead
// would leave, are ignored.
std::optional<std::string> aviso(DmDb& db, const platform::Date& hoje) {
  // The newest exit backup that ended, or that began on an earlier day and never ended.
  QSqlQuery q = db.session().execBound(
      "select DATA, RESULTADO, MOTIVO from backup_saida where (RESULTADO in ('ok', 'falhou') or DATA < ?) "
      "and DATA <= ? order by DATA desc limit 1",
      {dataSql(hoje), dataSql(hoje)});
  if (!q.next()) return std::nullopt;
  const std::string resultado = fromQ(q.value(1).toString());
  if (resultado == "ok") return std::nullopt;
  const auto d = dataDe(q.value(0));
  const std::string motivo = resultado == "iniciado" ? std::string(kInterrompido) : fromQ(q.value(2).toString());
  return "O backup de saída de " + (d ? diaMes(*d) : std::string("?")) + " não foi gravado: " + motivo;
}

// Counts from the last successful backup or, if there is none, from the day the station was named,
// capped at today. No named station, or no date at all, gives no notice.
std::optional<std::string> avisoSemBackup(DmDb& db, const platform::Date& hoje) {
  QSqlQuery q = db.session().execBound(
      "select (select max(DATA) from backup_saida where RESULTADO = 'ok' and DATA <= ?), "
      "least(BACKUP_ESTACAO_DESDE, ?), coalesce(BACKUP_ESTACAO_NOME, '') from parametros "
      "where coalesce(BACKUP_ESTACAO, '') <> '' limit 1",
      {dataSql(hoje), dataSql(hoje)});
  if (!q.next()) return std::nullopt;
  std::optional<platform::Date> desde = dataDe(q.value(0));
  if (!desde) desde = dataDe(q.value(1));
  // Two days of grace: with the last backup on the 10th nothing is said on the 12th, and the
  // notice starts on the 13th.
  if (!desde || !(*desde < hoje.addDays(-2))) return std::nullopt;
  return "Nenhum backup de saída desde " + diaMes(*desde) +
         ". O backup é feito ao fechar o programa na estação " + fromQ(q.value(2).toString()) + ".";
}

namespace {

// The date of an exit backup's daily file name ("backup" + ddmmyyyy + ".sql.gz", or ".sql" as
// earlier versions wrote them), as yyyymmdd so that names sort by date; 0 for any other name.
long dataDoBackupSaida(const std::string& nome) {
  // "backup" plus eight digits is 14 characters, so the extension starts at position 14 and the
  // whole name has 18 or 21.
  const bool simples = nome.size() == 18 && nome.compare(14, 4, ".sql") == 0;
  const bool comprimido = nome.size() == 21 && nome.compare(14, 7, ".sql.gz") == 0;
  if (!(simples || comprimido) || nome.compare(0, 6, "backup") != 0) return 0;
  for (size_t i = 6; i < 14; ++i)
    if (nome[i] < '0' || nome[i] > '9') return 0;
  // The digits were checked above, so stoi cannot fail here. Day 07, month 03 and year 2001 become
  // 20010307; an impossible day such as the 31st of February gives 0.
  const int dia = std::stoi(nome.substr(6, 2)), mes = std::stoi(nome.substr(8, 2)), ano = std::stoi(nome.substr(10, 4));
  if (!platform::Date(ano, mes, dia).isValid()) return 0;
  return ano * 10000L + mes * 100L + dia;
}

// The size of the newest daily file of `pasta` other than `excluido`; 0 when there is none.
std::uintmax_t ultimoDiario(const fs::path& pasta, const fs::path& excluido) {
  long melhor = 0;
  std::uintmax_t tamanho = 0;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string nome = it->path().filename().string();
    const long d = dataDoBackupSaida(nome);
    std::error_code ecTipo;
    // Since melhor starts at 0, names that are no daily backup drop out in the same test. Of two
    // files with one date, the first listed is kept.
    if (d <= melhor || nome == excluido.filename().string() || !it->is_regular_file(ecTipo)) continue;
    melhor = d;
    tamanho = it->file_size(ecTipo);
  }
  return tamanho;
}

// Room kept free besides the backup's expected size.
std::uintmax_t margem(std::uintmax_t estimativa) { return (std::uintmax_t(32) << 20) + estimativa / 10; }

}  // namespace

Saida::Saida(DmDb& db, Ui& ui, const platform::Clock& clock) : db_(db), ui_(ui), clock_(clock) {}

Saida::~Saida() = default;

// dataDoBackupSaida reads this name by fixed positions, and pruning and the size estimate depend
// on it.
std::string Saida::nomeDoDiario(const platform::Date& data) {
  return "backup" + platform::formatDateTime("ddmmyyyy", data) + ".sql.gz";
}

std::string Saida::textoProgresso(long long mb, long long deCerca) {
  return "Aguarde, efetuando o Backup… " + std::to_string(mb) + " MB de cerca de " + std::to_string(deCerca) + " MB";
}

// Decides whether this exit makes a backup and, if so, leaves a dump in dump_ for aguardar to
// finish. Otherwise dump_ stays empty, with either dispensado set (nothing to do) or the failure's
// text in motivo_. Standard exceptions are caught here, so a failed backup does not stop the exit.
void Saida::iniciar() {
  motivo_.clear();
  removidos = 0;
  dispensado = false;
  estacaoQueFaz.clear();
  assumido.clear();
  arquivosXml.clear();
  cadeia_.clear();
  dataReservada_ = false;
  dumpArquivoXml_ = false;
  xmlAte_ = 0;
  estimativa_ = bytesAnteriores_ = 0;
  data_ = clock_.today();
  try {
    fs::path pasta = platform::paths::fromWindows("C:\\Corvanex\\Aplicativo\\Backup");
    arquivo = pasta / nomeDoDiario(data_);
    // estacaoId and estacaoNome, when set, replace what the computer says of itself.
    Estacao estacao{estacaoId.empty() ? platform::station::id() : estacaoId,
                    estacaoNome.empty() ? nomeDaEstacao() : estacaoNome};
    // One station backs the shop up: the one the parameters name, this one when none is yet, or
    // this one when the named one has stopped making them (the server decides).
    const Nomeacao nomeacao = nomear(db_, estacao, data_);
    const Estacao& nomeada = nomeacao.nomeada;
    assumido = fraseAssumiu(nomeacao);
    if (!assumido.empty()) std::cerr << "vondrel: " << assumido << "\n";
    // Leaves before the folder is touched or the date reserved, so aguardar has nothing to record.
    if (nomeada.id != estacao.id) {
      dispensado = true;
      estacaoQueFaz = nomeada.nome;
      return;
    }
    // One exit backup a date: a whole dump costs seconds to minutes at a busy shop, and each
    // later exit of the day would only replace the morning's picture with a newer one. The plain
    // file of an earlier version counts as the day's backup too.
    const fs::path simples = pasta / arquivo.stem();
    // stem() above removes only the last extension, turning ".sql.gz" into ".sql", the plain form.
    // Whichever file exists becomes arquivo.
    for (const fs::path& feito : {arquivo, simples}) {
      std::error_code ec;
      if (fs::is_regular_file(feito, ec)) {
        arquivo = feito;
        dispensado = true;
        return;
      }
    }
    // What a dump that never ended left (the computer switched off): its partial files go, and
    // its date counts as failed.
    std::error_code ec;
    if (fs::is_directory(pasta, ec)) removerParciais(pasta);
    if (!reservarData(db_, data_, estacao)) {
      // Another run of this station is making the date's backup right now.
      dispensado = true;
      estacaoQueFaz = estacao.nome;
      return;
    }
    // From here on the date's row is open in the database, and registrar must close it with a
    // result. The exits above leave this false so that they do not overwrite another run's record.
    dataReservada_ = true;
    estacao_ = estacao;

    {
      std::error_code ecPasta;
      fs::create_directories(pasta, ecPasta);
      // The folder itself is tested because create_directories also returns false, without an
      // error, when the folder already exists.
      if (!fs::is_directory(pasta, ec)) {
        std::error_code ecTipo;
        // symlink_status does not follow links, so a link pointing nowhere counts as occupying the
        // name as well.
        const bool ocupada = fs::exists(fs::symlink_status(pasta, ecTipo));
        const std::string frase = ecPasta ? DatabaseDump::fraseDaPasta(pasta, ecPasta.value(), db_.databaseName()) : std::string();
        throw std::runtime_error(
            ocupada ? "A pasta " + pasta.string() + " não pôde ser criada: já existe um arquivo com esse nome."
            : !frase.empty() ? frase
                             : "A pasta " + pasta.string() + " não pôde ser criada: " + ecPasta.message() + ".");
      }
    }
    // M first: every archive row up to it has its note in the daily file dumped afterwards.
    xmlAte_ = db_.session().scalar("select coalesce(max(NFE_XML_ID), 0) from nfe_xml").toLongLong();
    Cadeia cadeia = lerCadeia(pasta);
    // The files must be of this database: one restored from an older backup (a new identity)
    // gives its new documents ids the files already hold for others.
    const std::string identidade = db_.getCampoTabela("select IDENTIDADE from identidade_banco where ID = 1");
    // Besides the identity, the ids themselves can betray foreign files: a chain that reaches 500
    // cannot belong to a table whose highest id is 420.
    if (cadeia.valida && !cadeia.arquivos.empty() &&
        (cadeia.ate > xmlAte_ || identidadeDaCadeia(pasta) != identidade)) {
      cadeia = Cadeia();
      cadeia.valida = false;
      cadeia.porque = "os arquivos de documentos da pasta são de outro banco";
    }
    if (!cadeia.valida) std::cerr << "vondrel: backup de saída: nova base dos documentos: " << cadeia.porque << "\n";
    cadeia_ = cadeia.arquivos;
    long long documentos = 0;
    std::uintmax_t bytesXml = 0;
    // Only documents past the chain are measured: with files up to 1500 and a highest id of 1620,
    // rows 1501 to 1620. Ids may have gaps, so the rows are counted rather than subtracted.
    if (xmlAte_ > cadeia.ate) {
      QSqlQuery q = db_.session().execBound(
          "select count(*), coalesce(sum(length(XML)), 0) from nfe_xml where NFE_XML_ID > ? and NFE_XML_ID <= ?",
          {QVariant(cadeia.ate), QVariant(xmlAte_)});
      if (q.next()) {
        documentos = q.value(0).toLongLong();
        bytesXml = q.value(1).toULongLong();
      }
    }
    const std::uintmax_t diario = ultimoDiario(pasta, arquivo);
    // The last daily file stands for the size of the next one, and the new documents are added at
    // their length in the table, before gzip. In a folder without an earlier daily file that part
    // is 0.
    estimativa_ = diario + bytesXml;
    // The member espacoLivre, when set, replaces the disk query. It hides the function of the same
    // name, hence the qualified call.
    const std::uintmax_t livre = espacoLivre ? espacoLivre(pasta) : backup_saida::espacoLivre(pasta);
    // An estimate of 500 MB asks for 582 MB free: the estimate, a fixed 32 MB and a tenth of the
    // estimate. An unknown free space comes as the largest number and passes.
    if (livre < estimativa_ + margem(estimativa_))
      throw std::runtime_error(fraseEspacoInsuficiente(pasta, livre, estimativa_));

    if (xmlAte_ > cadeia.ate) {
      ArquivoXml novo;
      novo.primeiro = cadeia.ate + 1;
      novo.ultimo = xmlAte_;
      novo.nome = nomeArquivoXml(data_, novo.primeiro, novo.ultimo);
      // A name an older file holds (a new base the same day as a failed one): the next free suffix.
      const std::string semSufixo = novo.nome.substr(0, novo.nome.size() - 7);  // without ".sql.gz"
      // Tries "-2", "-3" and so on until the name is free, so an archive file already in the
      // folder is not overwritten.
      for (int n = 2; fs::exists(fs::symlink_status(pasta / novo.nome, ec)); ++n)
        novo.nome = semSufixo + "-" + std::to_string(n) + ".sql.gz";
      identidade_ = identidade;
      // Still without its SHA-256, which exists only once the dump has ended. aguardar fills it in
      // through cadeia_.back(), so nothing may be added after this entry.
      cadeia_.push_back(novo);
      arquivosXml.push_back({pasta / novo.nome, documentos});
      dump_ = std::make_unique<DatabaseDump>(db_.conexaoDoUsuario(), programaDump);
      dumpArquivoXml_ = true;
      dump_->start(opcoes_de_copia::arquivoXml(db_.databaseName(), novo.primeiro, novo.ultimo), pasta / novo.nome,
                   false, programaGzip);
    } else {
      iniciarDiario();
    }
  } catch (const std::exception& e) {
    // With no dump left, aguardar takes its short path: it records motivo_ if the date was
    // reserved and returns it.
    dump_.reset();
    motivo_ = e.what();
    std::cerr << "vondrel: backup automático não iniciado: " << e.what() << "\n";
  }
}

// Starts the second part, the daily file. Its header lists the files of cadeia_ with their hashes,
// so a new archive file must have its hash before this is called: directly from iniciar when there
// are no new documents, otherwise from aguardar.
void Saida::iniciarDiario() {
  dump_ = std::make_unique<DatabaseDump>(db_.conexaoDoUsuario(), programaDump);
  dumpArquivoXml_ = false;
  dump_->cabecalho(cabecalho(xmlAte_, cadeia_));
  dump_->start(opcoes_de_copia::diario(db_.databaseName()), arquivo, false, programaGzip);
}

// Closes the reserved date once: the flag is cleared first, so a second call does nothing. A
// success lists the archive and daily files, separated by spaces, with their total size; a failure
// records no files and 0 bytes. If the database refuses the record, that is only logged and the
// backup's own result stands.
void Saida::registrar(const std::string& motivo) {
  if (!dataReservada_) return;
  dataReservada_ = false;
  std::string arquivos;
  std::uintmax_t bytes = 0;
  if (motivo.empty()) {
    std::vector<fs::path> todos;
    for (const auto& a : arquivosXml) todos.push_back(a.arquivo);
    todos.push_back(arquivo);
    for (const auto& a : todos) {
      arquivos += (arquivos.empty() ? "" : " ") + a.filename().string();
      std::error_code ec;
      const auto n = fs::file_size(a, ec);
      if (!ec) bytes += n;
    }
  }
  try {
    registrarFim(db_, data_, estacao_, motivo, arquivos, bytes, xmlAte_);
  } catch (const std::exception& e) {
    std::cerr << "vondrel: o resultado do backup de saída não foi registrado: " << e.what() << "\n";
  }
}

// Waits for what iniciar started and returns the reason of failure, empty on success and also when
// no backup was due.
std::string Saida::aguardar() {
  if (!dump_) {
    registrar(motivo_);
    // The failure came before a dump could run, so no archive file may be reported as made.
    if (!motivo_.empty()) arquivosXml.clear();
    return motivo_;
  }
  // The window is gone by now: without a sign the program would seem to hang at the exit.
  const long long deCerca = megabytes(estimativa_);
  // The total grows with the bytes written once the estimate is passed: at 120 MB of an expected
  // 100 it shows 120 of about 120, so the bar does not run beyond its end.
  auto mostrar = [&] {
    const std::uintmax_t feitos = bytesAnteriores_ + (dump_ ? dump_->bytesGravados() : 0);
    const long long mb = megabytes(feitos);
    ui_.progress(textoProgresso(mb, std::max(deCerca, mb)), static_cast<int>(mb),
                 static_cast<int>(std::max(deCerca, mb)));
  };
  mostrar();
  std::string motivo = dump_->finish(mostrar);
  // The destination is read before the dump object is released, as the hash and the manifest still
  // need it.
  if (motivo.empty() && dumpArquivoXml_) {
    // The archive file is whole: its line in the manifest, then the daily file naming it.
    const fs::path arquivoXml = dump_->destino();
    dump_.reset();
    try {
      ArquivoXml& novo = cadeia_.back();
      novo.sha256 = platform::sha256HexDoArquivo(arquivoXml.string());
      // The line is added only for a dump that ended whole. Had the program stopped before this
      // point, lerCadeia would not count the file and its documents would be dumped again.
      acrescentarAoManifesto(arquivoXml.parent_path(), novo);
      // A new base, whole, begins a chain of this database.
      if (novo.primeiro == 1) gravarIdentidadeDaCadeia(arquivoXml.parent_path(), identidade_);
      std::error_code ec;
      // Lets the progress go on from the archive's size instead of falling back to zero when the
      // daily dump starts.
      bytesAnteriores_ = fs::file_size(arquivoXml, ec);
      // Should the daily dump fail now, the archive keeps its manifest line, and the next backup
      // continues after its last id.
      iniciarDiario();
      motivo = dump_->finish(mostrar);
    } catch (const std::exception& e) {
      motivo = e.what();
    }
  }
  dump_.reset();
  if (motivo.empty()) {
    // Only a dump that ended whole makes room: a failing one leaves every earlier file.
    removidos = podar(arquivo.parent_path(), kDatas, arquivo);
  } else {
    std::cerr << "vondrel: backup automático falhou: " << motivo << "\n";
  }
  registrar(motivo);
  ui_.progressEnd();
  return motivo;
}

// Removes daily backups older than the newest `manter` dates and returns how many files went.
// Archive files are left alone because dataDoBackupSaida gives 0 for their names. With `manter` at
// 0 or below, only `recente` is kept.
int Saida::podar(const fs::path& pasta, int manter, const fs::path& recente) {
  const auto data = dataDoBackupSaida;
  std::vector<std::pair<long, fs::path>> backups;
  // Sorted from the newest date down, which the position taken from begin() further below relies
  // on.
  std::set<long, std::greater<>> datas;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const long d = data(it->path().filename().string());
    std::error_code ecTipo;
    // The type is read without following links, so a symbolic link is neither counted as a date
    // nor removed.
    if (d != 0 && it->symlink_status(ecTipo).type() == fs::file_type::regular) {
      backups.emplace_back(d, it->path());
      datas.insert(d);
    }
  }
  // A listing that broke off may have missed newer dates, so nothing is deleted on the strength of
  // it.
  if (ec) {
    std::cerr << "vondrel: backups antigos não removidos de " << pasta.string() << ": " << ec.message() << "\n";
    return 0;
  }
  // The dates are counted, not the files: a date held in both forms is one date.
  if (manter > 0 && datas.size() <= static_cast<size_t>(manter)) return 0;
  // Keeping 3 of the dates 5, 4, 3 and 2 steps two places from the newest and lands on 3; only
  // files dated 2 go. LONG_MAX is above any date, so then none is kept for its age.
  const long maisAntigaMantida = manter > 0 ? *std::next(datas.begin(), manter - 1) : LONG_MAX;
  int quantos = 0;
  for (const auto& [d, velho] : backups) {
    // The file just written is spared by name, even if a clock set back gave it an old date.
    if (d >= maisAntigaMantida || velho.filename() == recente.filename()) continue;
    std::error_code ecRemover;
    if (fs::remove(velho, ecRemover)) {
      // remove returns false without an error when the file is already gone; that is neither
      // counted nor reported.
      ++quantos;
    } else if (ecRemover) {
      std::cerr << "vondrel: backup antigo não removido: " << velho.string() << ": " << ecRemover.message() << "\n";
    }
  }
  return quantos;
}

}  // namespace backup_saida
