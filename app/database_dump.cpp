#include "app/database_dump.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using platform::db::fromQ;
using platform::db::toQ;

namespace {

bool existe(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Moves `de` to `para`; without `substituir` an existing `para` is left alone and the move fails.
void mover(const fs::path& de, const fs::path& para, bool substituir) {
  if (substituir) {
    fs::rename(de, para);  // throws filesystem_error
    return;
  }
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno == EEXIST) throw std::runtime_error("O arquivo " + para.string() + " já existe.");
  if (errno != EINVAL && errno != ENOSYS)
    throw std::runtime_error("Não foi possível gravar " + para.string() + ": " + std::strerror(errno));
  // A file system without the no-replace move: a hard link fails when the target exists.
  if (::link(de.c_str(), para.c_str()) != 0) {
    if (errno == EEXIST) throw std::runtime_error("O arquivo " + para.string() + " já existe.");
    throw std::runtime_error("Não foi possível gravar " + para.string() + ": " + std::strerror(errno));
  }
  std::error_code ec;
  fs::remove(de, ec);
}

// Creates `p` empty, readable and writable by its owner only; a file left there by an earlier run
// is replaced. `banco` names the database whose backup it is (the text of a full disk).
void criarPrivado(const fs::path& p, const std::string& banco) {
  std::error_code ec;
  fs::remove(p, ec);
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int erro = errno;
    const std::string frase = DatabaseDump::fraseDaPasta(p.parent_path(), erro, banco);
    throw std::runtime_error(frase.empty() ? "Não foi possível gravar " + p.string() + ": " + std::strerror(erro)
                                           : frase);
  }
  ::close(fd);
}

bool contem(const std::string& s, const char* p) { return s.find(p) != std::string::npos; }

}  // namespace

bool DatabaseDump::haBackupAnterior(const fs::path& pasta, const std::string& banco) {
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    const bool saida = n.size() > 13 && n.compare(0, 6, "backup") == 0 && n.compare(n.size() - 7, 7, ".sql.gz") == 0;
    const bool manual = n.size() > 10 && n.compare(0, 6, "Backup") == 0 && n.compare(n.size() - 4, 4, ".sql") == 0;
    std::error_code ecArquivo;
    if ((!saida && !manual) || !it->is_regular_file(ecArquivo) || it->file_size(ecArquivo) == 0 || ecArquivo)
      continue;
    if (saida || banco.empty()) return true;
    // A manual backup says its database in the tool's opening lines.
    std::ifstream in(it->path(), std::ios::binary);
    std::string inicio(4096, '\0');
    in.read(inicio.data(), static_cast<std::streamsize>(inicio.size()));
    inicio.resize(static_cast<size_t>(in.gcount()));
    if (contem(inicio, ("Database: " + banco + "\n").c_str()) || contem(inicio, ("`" + banco + "`").c_str()))
      return true;
  }
  return false;
}

std::string DatabaseDump::fraseDaPasta(const fs::path& pasta, int erro, const std::string& banco) {
  switch (erro) {
    case ENOSPC:
    case EDQUOT:
      return "Disco cheio em " + pasta.string() + ": o backup não foi gravado; " +
             (haBackupAnterior(pasta, banco) ? "o backup anterior continua lá." : "não há backup anterior nesta pasta.");
    case ENOENT: return "A pasta " + pasta.string() + " não existe.";
    case EACCES:
    case EPERM:
    case EROFS: return "Sem permissão para gravar em " + pasta.string() + ".";
    default: return {};
  }
}

DatabaseDump::DatabaseDump(platform::db::ConnectionSettings conexao, std::string programa)
    : conexao_(std::move(conexao)), programa_(std::move(programa)) {}

DatabaseDump::~DatabaseDump() {
  if (processo_) finish();
}

void DatabaseDump::start(const std::vector<std::string>& argumentos, const fs::path& destino,
                         bool substituir, const std::string& compressor) {
  if (processo_) throw std::logic_error("dump already started");
  destino_ = destino;
  substituir_ = substituir;
  programaCompressor_ = compressor;
  if (!substituir && existe(destino)) throw std::runtime_error("O arquivo " + destino.string() + " já existe.");
  temporario_ = destino.parent_path() / ("." + destino.filename().string() + ".parcial");
  opcoes_ = std::make_unique<platform::db::ClientOptionFile>(conexao_);
  // A backup holds the users' passwords: the file is its owner's alone from its first byte. The
  // tool writes into the file made here, and anything it creates itself gets the same mode.
  try {
    criarPrivado(temporario_, conexao_.database);
  } catch (...) {
    opcoes_.reset();
    throw;
  }

  if (!compressor.empty() && !cabecalho_.empty()) {
    const std::string membro = platform::gzipComprimir(cabecalho_, 1);
    const int fd = ::open(temporario_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    const bool gravou = fd >= 0 && ::write(fd, membro.data(), membro.size()) == static_cast<ssize_t>(membro.size());
    const int erro = errno;
    if (fd >= 0) ::close(fd);
    if (!gravou) {
      const std::string frase = fraseDaPasta(destino.parent_path(), erro, conexao_.database);
      limpar();
      throw std::runtime_error(frase.empty() ? "Não foi possível gravar " + temporario_.string() + ": " +
                                                   std::strerror(erro)
                                             : frase);
    }
  }

  QStringList args;
  args << toQ(opcoes_->argument());  // must come first
  for (const auto& a : argumentos) args << toQ(a);
  // After the caller's options, so they win: the tables alone (see the header).
  args << "--skip-routines" << "--skip-triggers";
  if (compressor.empty()) args << toQ("--result-file=" + temporario_.string());

  processo_ = std::make_unique<QProcess>();
  processo_->setProgram(toQ(programa_));
  processo_->setArguments(args);
  processo_->setChildProcessModifier([] { ::umask(077); });
  if (compressor.empty()) {
    processo_->setStandardOutputFile(QProcess::nullDevice());
  } else {
    // The compressor writes into the private file made above (opened without changing its mode)
    // and reads the dump from a pipe, so the uncompressed dump never touches the disk.
    compressor_ = std::make_unique<QProcess>();
    compressor_->setProgram(toQ(compressor));
    compressor_->setArguments({"-1", "-c"});
    compressor_->setStandardOutputFile(toQ(temporario_.string()), QIODevice::Append);
    compressor_->setChildProcessModifier([] { ::umask(077); });
    processo_->setStandardOutputProcess(compressor_.get());
    compressor_->start();
    if (!compressor_->waitForStarted(-1)) {
      std::string motivo = "Não foi possível executar " + compressor + ": " + fromQ(compressor_->errorString());
      compressor_.reset();
      processo_.reset();
      limpar();
      throw std::runtime_error(motivo);
    }
  }
  processo_->start();
  if (!processo_->waitForStarted(-1)) {
    std::string motivo = "Não foi possível executar " + programa_ + ": " + fromQ(processo_->errorString());
    processo_.reset();
    if (compressor_) {
      // Its input is gone with the dump's process: it ends on its own.
      compressor_->closeWriteChannel();
      compressor_->waitForFinished(-1);
      compressor_.reset();
    }
    limpar();
    throw std::runtime_error(motivo);
  }
}

std::uintmax_t DatabaseDump::bytesGravados() const {
  std::error_code ec;
  const auto n = temporario_.empty() ? 0 : fs::file_size(temporario_, ec);
  return ec ? 0 : n;
}

bool DatabaseDump::running() const { return processo_ && processo_->state() != QProcess::NotRunning; }

std::string DatabaseDump::finish(const std::function<void()>& aguardando) {
  if (!processo_) throw std::logic_error("dump not started");
  for (QProcess* p : {processo_.get(), compressor_.get()}) {
    if (!p) continue;
    while (!p->waitForFinished(100)) {
      if (p->state() == QProcess::NotRunning) break;
      if (aguardando) aguardando();
    }
  }
  std::string motivo = motivoDaFalha();
  if (motivo.empty()) {
    try {
      mover(temporario_, destino_, substituir_);
    } catch (const std::exception& e) {
      motivo = e.what();
    }
  }
  processo_.reset();
  compressor_.reset();
  if (!motivo.empty()) limpar();
  opcoes_.reset();
  return motivo;
}

namespace {

// A tool's own messages, one a line, without the progress lines the dump's verbose mode writes as
// comments.
std::string mensagensDe(QProcess& p) {
  std::istringstream saida(fromQ(QString::fromUtf8(p.readAllStandardError())));
  std::string linha, mensagens;
  while (std::getline(saida, linha)) {
    linha = platform::trim(linha);
    if (linha.empty() || linha.rfind("--", 0) == 0) continue;
    mensagens += (mensagens.empty() ? "" : "\r\n") + linha;
  }
  return mensagens;
}

// Why a tool that ran did not end well, from its status and its messages; empty when it did.
std::string falhaDe(QProcess& p, const std::string& programa, const std::string& mensagens) {
  if (p.exitStatus() != QProcess::NormalExit)
    return programa + " terminou de forma anormal." + (mensagens.empty() ? "" : "\r\n" + mensagens);
  if (p.exitCode() != 0)
    return mensagens.empty() ? programa + " terminou com o código " + std::to_string(p.exitCode()) + "." : mensagens;
  return {};
}

}  // namespace

std::string DatabaseDump::motivoDaFalha() const {
  if (processo_->error() == QProcess::FailedToStart)
    return "Não foi possível executar " + programa_ + ": " + fromQ(processo_->errorString());
  const std::string mensagens = mensagensDe(*processo_);
  std::string texto = falhaDe(*processo_, programa_, mensagens);
  std::string doCompressor;
  if (compressor_) {
    doCompressor = mensagensDe(*compressor_);
    // A compressor that failed first (a full disk) makes the dump fail on its closed pipe: both
    // texts are told, the compressor's first since it is the cause.
    const std::string falha = falhaDe(*compressor_, programaCompressor_, doCompressor);
    if (!falha.empty()) texto = texto.empty() ? falha : falha + "\r\n" + texto;
  }
  if (texto.empty()) return {};
  // The tools name a full disk only by its number ("Got errno 28 on write") or in English: the
  // clerk reads it first in Portuguese, the tools' own text after.
  for (const std::string& m : {mensagens, doCompressor}) {
    if (contem(m, "errno 28") || contem(m, "Errcode: 28") || contem(m, "No space left")) {
      return fraseDaPasta(destino_.parent_path(), ENOSPC, conexao_.database) + "\r\n" + texto;
    }
  }
  return texto;
}

void DatabaseDump::limpar() {
  std::error_code ec;
  if (!temporario_.empty()) fs::remove(temporario_, ec);
  opcoes_.reset();
}
