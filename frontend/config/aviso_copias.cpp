/*
 * Turns the results of writing copies into a single warning per spell of failures. A failure
 * records what is blocked and, if nothing was blocked before, queues a message; each later result,
 * good or bad, tries to deliver it once no transaction is open. Delivery writes the log row first,
 * then shows the message, and an exception in one does not stop the other.
 */
#include "frontend/config/aviso_copias.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/ui.h"
#include "platform/clock.h"
#include "platform/station_id.h"

namespace frontend {

namespace {

constexpr const char* kContinuacao =
    ": as cópias locais dos XML não estão sendo gravadas; as notas continuam guardadas no banco.";

std::string motivoEmPalavras(const std::error_code& erro) {
  // The values are errno numbers only in these two categories; elsewhere the same number may mean
  // something else, so the category's own text is used.
  if (erro.category() == std::generic_category() || erro.category() == std::system_category()) {
    switch (erro.value()) {
      case EROFS: return "pasta somente para leitura";
      case EACCES:
      case EPERM: return "sem permissão de gravação";
      case ENOTDIR:
      case EEXIST: return "o caminho não é uma pasta";
      case EISDIR: return "há uma pasta com o nome do arquivo";
      case ENOENT: return "a pasta não existe";
      case EDQUOT: return "cota de disco esgotada";
      case EIO: return "erro de leitura ou gravação no disco";
      default: break;
    }
  }
  return erro.message();
}

// A VARCHAR column's limit, cut where a UTF-8 character begins.
std::string cortado(std::string texto, size_t limite) {
  if (texto.size() <= limite) return texto;
  // With limit 2, "aéb" (bytes 61 C3 A9 62) has a continuation byte at index 2; fim steps back to
  // 1 and the result is "a", not half a character.
  size_t fim = limite;
  while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) --fim;
  texto.resize(fim);
  return texto;
}

}  // namespace

std::string mensagemCopiasNaoGravadas(const std::string& pasta, const std::error_code& erro) {
  if (erro == std::errc::no_space_on_device) return "Disco cheio em " + pasta + kContinuacao;
  return "Não foi possível gravar em " + pasta + " (" + motivoEmPalavras(erro) + ")" + kContinuacao;
}

AvisoCopiasDaEstacao::AvisoCopiasDaEstacao(DmDb& db) : db_(db), relogio_(&platform::SystemClock::instance()) {}

void AvisoCopiasDaEstacao::CopiaGravada(const std::filesystem::path& arquivo) {
  // A written file proves both its folder and its own name usable; other blocked names stay in the
  // set.
  if (!falhando_.empty()) {
    falhando_.erase(arquivo.parent_path());
    falhando_.erase(arquivo);
  }
  contarPendente();
}

void AvisoCopiasDaEstacao::CopiaNaoGravada(const std::filesystem::path& arquivo, const std::error_code& erro,
                                           const std::string& motivo) {
  std::fprintf(stderr, "cópia não gravada: %s\n", motivo.c_str());
  const std::filesystem::path pasta = arquivo.parent_path();
  // Must be read before the insert below, which makes the set non-empty. On a full disk the first
  // failure in folder A queues a message; one in folder B is only added, and both must clear
  // before a new message is queued.
  const bool contar = falhando_.empty();
  falhando_.insert(erro == std::errc::is_a_directory ? arquivo : pasta);
  if (contar) pendente_ = mensagemCopiasNaoGravadas(pasta.string(), erro);
  contarPendente();
}

void AvisoCopiasDaEstacao::contarPendente() {
  if (pendente_.empty()) return;
  // Stays true if the session cannot be asked, so the message is kept for a later call instead of
  // being told at a doubtful moment.
  bool emTransacao = true;
  try {
    emTransacao = db_.session().inTransaction();
  } catch (...) {
  }
  if (emTransacao) return;
  const std::string mensagem = std::move(pendente_);
  // Emptied before the log and the message box, so a call arriving while the box is open finds
  // nothing to tell twice; a moved-from string is not guaranteed to be empty.
  pendente_.clear();
  try {
    const platform::DateTime agora = relogio_->now();
    const int agente = usuario_ ? std::atoi(usuario_->sUserID.c_str()) : 0;
    db_.InsArquivoLog(kAcaoCopiasNaoGravadas, cortado(mensagem, 900), cortado(platform::station::id(), 100), agente,
                      0, 0, 0, agora, agora);
  } catch (const std::exception& e) {
    // The log is best effort too: the database may be the one that is full.
    std::fprintf(stderr, "registro da falha das cópias não gravado: %s\n", e.what());
  }
  if (!ui_) return;
  try {
    ui_->message(mensagem, Ui::Icon::Warning);
  } catch (const std::exception&) {
    std::fprintf(stderr, "%s\n", mensagem.c_str());
  }
}

}  // namespace frontend
