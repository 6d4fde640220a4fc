/*
 * Sends the label command file by writing a one-line shell script, running it with /bin/sh and
 * deleting both files afterwards. The folder must exist and the command file must be complete
 * before the send, which blocks until the shell ends or the limit passes. A failed run comes back
 * as text for the operator, while a script that cannot be written is thrown as an exception.
 */
#include "app/labels/envio_etiquetas.h"

#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/text.h"

namespace {

// A word the shell takes as it stands.
std::string aspasShell(const std::string& s) { return "'" + platform::replaceAll(s, "'", "'\\''") + "'"; }

constexpr qint64 kMaxMensagem = 4096;

std::string falha(const std::string& motivo) {
  return "Não foi possível enviar as etiquetas para a impressora: " + motivo;
}

}  // namespace

EnvioEtiquetas::EnvioEtiquetas(std::filesystem::path pasta, std::string impressora, std::chrono::milliseconds limite)
    : pasta_(std::move(pasta)), impressora_(std::move(impressora)), limite_(limite) {}

EnvioEtiquetas EnvioEtiquetas::doAmbiente() {
  const char* impressora = std::getenv(kVariavelImpressora);
  return EnvioEtiquetas(platform::paths::publicDocuments(), impressora ? impressora : "");
}

std::string EnvioEtiquetas::linhaLote() const {
  const std::string arquivo = aspasShell(arquivoComandos().string());
  if (impressora_.empty()) return "lp " + arquivo;
  // A slash marks a path, which is written to directly; a queue name goes through lp instead.
  if (impressora_.find('/') != std::string::npos) return "cat " + arquivo + " > " + aspasShell(impressora_);
  return "lp -d " + aspasShell(impressora_) + " " + arquivo;
}

void EnvioEtiquetas::prepararPasta() const { std::filesystem::create_directories(pasta_); }

std::string EnvioEtiquetas::imprimePorBat() const {
  const auto lote = arquivoLote();
  if (!std::filesystem::exists(lote)) {
    std::ofstream out(lote, std::ios::binary | std::ios::trunc);
    out << linhaLote() << "\n";
    // Closing flushes the buffer, so a failed write shows in the stream state before the shell
    // runs the file.
    out.close();
    if (!out) throw std::system_error(errno, std::generic_category(), "Não foi possível gravar " + lote.string());
  }

  std::string mensagem;
  {
    QProcess processo;
    processo.setProgram("/bin/sh");
    processo.setArguments({QString::fromStdString(lote.string())});
    // With the null device as input, a command that reads it meets end of file instead of waiting
    // for the operator.
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(QProcess::nullDevice());
    // Its own process group, so a send that outlives the limit is ended with what it started.
    processo.setChildProcessModifier([] { ::setpgid(0, 0); });
    processo.start();
    // Starting has no time limit of its own; limite_ applies to the wait that follows.
    if (!processo.waitForStarted(-1)) {
      mensagem = falha(processo.errorString().toStdString());
    } else if (!processo.waitForFinished(static_cast<int>(limite_.count()))) {
      ::kill(-static_cast<pid_t>(processo.processId()), SIGKILL);
      // The negative process id above signals the whole group. This wait collects the killed shell
      // before the QProcess is destroyed.
      processo.waitForFinished(-1);
      mensagem = "A impressora de etiquetas não respondeu em " +
                 platform::floatToStr(static_cast<double>(limite_.count()) / 1000.0) +
                 " segundos; as etiquetas não foram impressas.";
    } else {
      // Standard output is discarded, so the command's own explanation is taken from standard
      // error.
      processo.setReadChannel(QProcess::StandardError);
      const std::string saida = platform::trim(QString::fromUtf8(processo.read(kMaxMensagem)).toStdString());
      if (processo.exitStatus() != QProcess::NormalExit)
        mensagem = falha("o envio terminou de forma anormal.");
      else if (processo.exitCode() != 0)
        mensagem = falha(saida.empty() ? "o envio terminou com o código " + std::to_string(processo.exitCode()) + "."
                                       : saida);
    }
  }
  // Both files go whatever the outcome: the job was handed over or is lost with its message, and a
  // file left behind would only be sent again by the next print.
  std::error_code ignorado;
  std::filesystem::remove(arquivoComandos(), ignorado);
  std::filesystem::remove(lote, ignorado);
  return mensagem;
}
