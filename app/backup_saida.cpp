#include "app/backup_saida.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "app/dm_db.h"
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

const std::regex& padraoNome() {
  static const std::regex r(R"(arquivo-xml-([0-9]{8})-([0-9]{1,18})-([0-9]{1,18})(-[0-9]+)?\.sql\.gz)");
  return r;
}

QVariant dataSql(const platform::Date& d) { return QVariant(toQ(platform::formatDateTime("yyyy-mm-dd", d))); }

}  // namespace

std::string nomeArquivoXml(const platform::Date& data, long long primeiro, long long ultimo) {
  return "arquivo-xml-" + platform::formatDateTime("ddmmyyyy", data) + "-" + std::to_string(primeiro) + "-" +
         std::to_string(ultimo) + ".sql.gz";
}

bool faixaDoNome(const std::string& nome, long long& primeiro, long long& ultimo) {
  std::smatch m;
  if (!std::regex_match(nome, m, padraoNome())) return false;
  primeiro = std::stoll(m[2]);
  ultimo = std::stoll(m[3]);
  return primeiro >= 1 && ultimo >= primeiro;
}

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
  static const std::regex formato(R"(([0-9a-f]{64}) [ *](.+))");
  while (std::getline(in, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty()) continue;
    std::smatch m;
    ArquivoXml a;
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
  for (size_t i = linhas.size(); i-- > 0;) {
    if (linhas[i].primeiro == 1) {
      inicio = i;
      break;
    }
  }
  if (inicio == linhas.size()) {
    cadeia.valida = linhas.empty();
    if (!cadeia.valida) cadeia.porque = "o manifesto " + manifesto.string() + " não tem base";
    return cadeia;
  }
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
      try {
        if (platform::sha256HexDoArquivo(arquivo.string()) != a.sha256)
          falha = "o arquivo " + a.nome + " foi alterado (SHA-256 diferente)";
      } catch (const std::exception& e) {
        falha = e.what();
      }
    }
    if (!falha.empty()) {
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

std::string identidadeDaCadeia(const fs::path& pasta) {
  std::ifstream in(pasta / "arquivo-xml.banco");
  std::string linha;
  std::getline(in, linha);
  return linha;
}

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

void acrescentarAoManifesto(const fs::path& pasta, const ArquivoXml& arquivo) {
  const fs::path manifesto = pasta / kManifesto;
  const std::string linha = arquivo.sha256 + "  " + arquivo.nome + "\n";
  const int fd = ::open(manifesto.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::write(fd, linha.data(), linha.size()) == static_cast<ssize_t>(linha.size()) && ::fsync(fd) == 0;
  const int erro = errno;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) throw std::runtime_error("Não foi possível gravar " + manifesto.string() + ": " + std::strerror(erro));
}

std::string cabecalho(long long ate, const std::vector<ArquivoXml>& arquivos) {
  std::string s =
      "-- Backup de saída: os documentos fiscais (nfe_xml) até o id " + std::to_string(ate) +
      " estão nos arquivos de documentos abaixo, na pasta deste arquivo (sha256sum -c " + kManifesto + ").\n";
  s += "-- arquivo-xml-ate: " + std::to_string(ate) + "\n";
  for (const auto& a : arquivos) s += "-- arquivo-xml: " + a.sha256 + "  " + a.nome + "\n";
  return s;
}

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
  return static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize;
}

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

std::optional<platform::Date> dataDe(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return std::nullopt;
  const QDate d = v.toDate();
  if (!d.isValid()) return std::nullopt;
  return platform::Date(d.year(), d.month(), d.day());
}

}  // namespace

Estacao estacaoDoBackup(DmDb& db) {
  QSqlQuery q = db.session().query(
      "select coalesce(BACKUP_ESTACAO, ''), coalesce(BACKUP_ESTACAO_NOME, '') from parametros "
      "where coalesce(BACKUP_ESTACAO, '') <> '' limit 1");
  if (!q.next()) return {};
  return {fromQ(q.value(0).toString()), fromQ(q.value(1).toString())};
}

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

Estacao nomearEstacao(DmDb& db, const Estacao& estacao, bool substituir) {
  return nomear(db, estacao, platform::SystemClock::instance().today(), substituir).nomeada;
}

std::string fraseAssumiu(const Nomeacao& n) {
  if (!n.anteriorDesde) return {};
  return "backup: esta estação passou a fazer o backup de saída (a estação " + n.anterior + " não faz desde " +
         diaMes(*n.anteriorDesde) + ")";
}

std::string nomeDoComputador() {
  char nome[256] = {};
  if (::gethostname(nome, sizeof nome - 1) != 0 || !nome[0]) return "?";
  return nome;
}

std::string nomeDaEstacao() {
  const std::string dado = platform::station::nome();
  return dado.empty() ? nomeDoComputador() : dado;
}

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

bool reservarData(DmDb& db, const platform::Date& data, const Estacao& estacao) {
  return registrar(db, data, estacao, "iniciado", "", "", 0, 0) == 1;
}

void registrarFim(DmDb& db, const platform::Date& data, const Estacao& estacao, const std::string& motivo,
                  const std::string& arquivos, std::uintmax_t bytes, long long ate) {
  registrar(db, data, estacao, motivo.empty() ? "ok" : "falhou", motivo, arquivos, bytes, ate);
}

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

std::optional<std::string> avisoSemBackup(DmDb& db, const platform::Date& hoje) {
  QSqlQuery q = db.session().execBound(
      "select (select max(DATA) from backup_saida where RESULTADO = 'ok' and DATA <= ?), "
      "least(BACKUP_ESTACAO_DESDE, ?), coalesce(BACKUP_ESTACAO_NOME, '') from parametros "
      "where coalesce(BACKUP_ESTACAO, '') <> '' limit 1",
      {dataSql(hoje), dataSql(hoje)});
  if (!q.next()) return std::nullopt;
  std::optional<platform::Date> desde = dataDe(q.value(0));
  if (!desde) desde = dataDe(q.value(1));
  if (!desde || !(*desde < hoje.addDays(-2))) return std::nullopt;
  return "Nenhum backup de saída desde " + diaMes(*desde) +
         ". O backup é feito ao fechar o programa na estação " + fromQ(q.value(2).toString()) + ".";
}

}  // namespace backup_saida
