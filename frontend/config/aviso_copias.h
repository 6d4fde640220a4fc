#pragma once
// What the station does when the fiscal components' copies of its documents cannot be written (a
// full disk, a read-only folder, a file where the folder should be): the shop's documents live in
// the database, so the work goes on; the operator is told once and the log gets one row. Later
// failures are silent until a copy is written again, so a till on a full disk never asks for an
// OK at every sale. One listener serves every component of the program (the factory's), so "once"
// holds across the windows.

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "fiscal/component/copias_locais.h"

class DmDb;
class Ui;
struct UsuarioLogado;

namespace platform {
class Clock;
}

namespace frontend {

// The log's action of the row written when copies stop being written (arquivolog.ACAO).
inline constexpr const char* kAcaoCopiasNaoGravadas = "Cópias XML não gravadas";

// "Disco cheio em <pasta>: as cópias locais dos XML não estão sendo gravadas; as notas continuam
// guardadas no banco." for a full disk (ENOSPC); "Não foi possível gravar em <pasta> (<motivo>):
// …" for any other failure, the reason in the operator's words where the system's error has them.
std::string mensagemCopiasNaoGravadas(const std::string& pasta, const std::error_code& erro);

class AvisoCopiasDaEstacao : public fiscal::AvisoCopias {
 public:
  explicit AvisoCopiasDaEstacao(DmDb& db);
  AvisoCopiasDaEstacao(const AvisoCopiasDaEstacao&) = delete;
  AvisoCopiasDaEstacao& operator=(const AvisoCopiasDaEstacao&) = delete;

  // Where the message is shown (the program's Ui); none: only the log row is written.
  void setUi(::Ui* ui) { ui_ = ui; }
  // The user the log row names (AGENTE_ID); none: 0.
  void setUsuario(const UsuarioLogado* usuario) { usuario_ = usuario; }
  void setRelogio(const platform::Clock& relogio) { relogio_ = &relogio; }

  void CopiaGravada(const std::filesystem::path& arquivo) override;
  void CopiaNaoGravada(const std::filesystem::path& arquivo, const std::error_code& erro,
                       const std::string& motivo) override;

 private:
  // Shows and logs a failure waiting for the end of the transaction it came in (a message box
  // there would hold the transaction's locks while the operator reads, and a failed log row
  // would undo the sale's writes).
  void contarPendente();

  DmDb& db_;
  ::Ui* ui_ = nullptr;
  const UsuarioLogado* usuario_ = nullptr;
  const platform::Clock* relogio_;
  // What refused the copies not told again: a folder (full, read-only, not a folder) or, where
  // only one file's place is taken (a folder of its name), that file. A copy written clears its
  // folder and itself; while anything is left, failures are not told again. A folder cleared by
  // the other files written in it would otherwise make one blocked name told at every sale.
  std::set<std::filesystem::path> falhando_;
  std::string pendente_;  // the message of a failure not told yet
};

}  // namespace frontend
