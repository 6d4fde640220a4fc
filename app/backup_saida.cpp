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
#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"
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

Estacao estacaoDoBackup(DmDb& db) {
  QSqlQuery q = db.session().query(
      "select coalesce(BACKUP_ESTACAO, ''), coalesce(BACKUP_ESTACAO_NOME, '') from parametros "
      "where coalesce(BACKUP_ESTACAO, '') <> '' limit 1");
  if (!q.next()) return {};
  return {fromQ(q.value(0).toString()), fromQ(q.value(1).toString())};
}

Estacao nomearEstacao(DmDb& db, const Estacao& estacao, bool substituir) {
  auto& s = db.session();
  // One station names itself at a time, and the table gets its row when it has none.
  s.scalar("select get_lock('corvanex_backup_saida_estacao', 10)");
  struct Solta {
    platform::db::DbSession& s;
    ~Solta() {
      try {
        s.scalar("select release_lock('corvanex_backup_saida_estacao')");
      } catch (...) {
      }
    }
  } solta{s};
  if (s.scalar("select count(*) from parametros").toLongLong() == 0)
    s.execBound("insert into parametros (BACKUP_ESTACAO, BACKUP_ESTACAO_NOME) values (?, ?)",
                {toQ(estacao.id), toQ(estacao.nome)});
  else
    s.execBound(std::string("update parametros set BACKUP_ESTACAO = ?, BACKUP_ESTACAO_NOME = ?") +
                    (substituir ? "" : " where coalesce(BACKUP_ESTACAO, '') = ''"),
                {toQ(estacao.id), toQ(estacao.nome)});
  return estacaoDoBackup(db);
}

std::string nomeDoComputador() {
  char nome[256] = {};
  if (::gethostname(nome, sizeof nome - 1) != 0 || !nome[0]) return "?";
  return nome;
}

bool reservarData(DmDb& db, const platform::Date& data, const Estacao& estacao) {
  auto& s = db.session();
  // The key is the date: of two stations inserting it at once, one gets it.
  QSqlQuery q = s.execBound(
      "insert ignore into backup_saida (DATA, ESTACAO, ESTACAO_NOME, RESULTADO, INICIO) values (?, ?, ?, 'iniciado', now())",
      {dataSql(data), toQ(estacao.id), toQ(estacao.nome)});
  if (q.numRowsAffected() == 1) return true;
  // A date whose backup failed is tried again, and so is one whose daily file is gone from the
  // folder (the caller found none).
  q = s.execBound(
      "update backup_saida set ESTACAO = ?, ESTACAO_NOME = ?, RESULTADO = 'iniciado', MOTIVO = '', ARQUIVOS = '', "
      "BYTES = 0, ARQUIVO_XML_ATE = 0, INICIO = now(), FIM = null where DATA = ? and RESULTADO in ('falhou', 'ok')",
      {toQ(estacao.id), toQ(estacao.nome), dataSql(data)});
  return q.numRowsAffected() == 1;
}

void registrarFim(DmDb& db, const platform::Date& data, const std::string& motivo, const std::string& arquivos,
                  std::uintmax_t bytes, long long ate) {
  db.session().execBound(
      "update backup_saida set RESULTADO = ?, MOTIVO = left(?, 1000), ARQUIVOS = left(?, 2000), BYTES = ?, "
      "ARQUIVO_XML_ATE = ?, FIM = now() where DATA = ?",
      {QVariant(motivo.empty() ? "ok" : "falhou"), toQ(motivo), toQ(arquivos),
       QVariant(static_cast<qlonglong>(bytes)), QVariant(static_cast<qlonglong>(ate)), dataSql(data)});
}

int marcarInterrompidos(DmDb& db, const Estacao& estacao) {
  QSqlQuery q = db.session().execBound(
      "update backup_saida set RESULTADO = 'falhou', MOTIVO = ?, FIM = now() where ESTACAO = ? and RESULTADO = 'iniciado'",
      {QVariant(kInterrompido), toQ(estacao.id)});
  return q.numRowsAffected();
}

std::optional<std::string> aviso(DmDb& db, const platform::Date& hoje) {
  // The newest exit backup that ended, or that began on an earlier day and never ended.
  QSqlQuery q = db.session().execBound(
      "select DATA, RESULTADO, MOTIVO from backup_saida where RESULTADO in ('ok', 'falhou') or DATA < ? "
      "order by DATA desc limit 1",
      {dataSql(hoje)});
  if (!q.next()) return std::nullopt;
  const std::string resultado = fromQ(q.value(1).toString());
  if (resultado == "ok") return std::nullopt;
  const QDate d = q.value(0).toDate();
  const std::string motivo = resultado == "iniciado" ? std::string(kInterrompido) : fromQ(q.value(2).toString());
  char dia[8];
  std::snprintf(dia, sizeof dia, "%02d/%02d", d.day(), d.month());
  return "O backup de saída de " + std::string(dia) + " não foi gravado: " + motivo;
}

}  // namespace backup_saida
