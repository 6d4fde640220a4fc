#pragma once
// "Notas a recuperar": the NFC-e the authority holds authorised that the shop's books lack. The
// database forgot them (a restore of an older backup, a till whose recording never finished), and
// the authority refuses their numbers again, so each must be recorded before the books add up:
//   - keys F9 met as the holder of a number it tried ("número ocupado", 539), confirmed by the
//     authority and logged, when no row holds them;
//   - authorised documents the login's import took into the archive, the authority confirming them,
//     for a key no row holds;
//   - after a restore, the numbers after the backup's last one (the server script's record of the
//     restore), until a sale of that series goes past them: F9 then meets each held number and
//     logs its key, so the entry gives way to the notes themselves. A note recovered here is no
//     such sale.
// Each is recovered from the archive's document, or from a file the operator picks that carries its
// key; either way through the shop's one rule for documents (documento_autorizado.h), then recorded
// as "Resgatar xml" records a note.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class DmDb;
class Ui;
struct FiscalContext;

namespace frontend::notas_a_recuperar {

struct NotaARecuperar {
  int modelo = 65, serie = 0;
  long long numero = 0;
  std::string chave;       // empty for a restore's entry: which notes came after it is not known
  std::string origem;      // "sefaz" (F9 met its number), "arquivo" (a station's file, confirmed) or
                           // "restauracao" (the first number after a restored backup's last one)
  bool documento = false;  // the archive holds its authorised document
};

// Oldest number first.
std::vector<NotaARecuperar> listar(DmDb& db);

// "A SEFAZ tem 1 nota que não está no banco de dados (NFC-e nº 7, série 1). Abra NFC-e → Notas a
// recuperar." ("… tem N notas … (a primeira: NFC-e nº 7, série 1) …"); empty when there are none.
// A restore's entry alone: "Depois da restauração do backup, a SEFAZ pode ter NFC-e a partir do nº
// 8, série 1, que não estão no banco de dados. Abra NFC-e → Notas a recuperar."
std::string aviso(const std::vector<NotaARecuperar>& notas);

// The notice, for a level-1 user only (the login and the NFC-e list's opening); a failure to list
// never keeps the operator from working and is written to standard error.
void avisar(DmDb& db, ::Ui& ui, const std::string& permissao);

struct Recuperacao {
  bool recuperada = false;
  long long nfeDadosId = 0, numero = 0;
  std::string motivo;  // the operator's text when not recovered
};

// Recovers the note of `chave`: from `arquivo` when given (it must carry that key), else from the
// archive's document.
Recuperacao recuperar(FiscalContext& fctx, const std::string& chave,
                      const std::optional<std::filesystem::path>& arquivo = std::nullopt);
// The same for an entry of the list. A restore's entry has no key: only a file recovers it, and it
// must carry a note of that series numbered from the entry's number on.
Recuperacao recuperar(FiscalContext& fctx, const NotaARecuperar& nota,
                      const std::optional<std::filesystem::path>& arquivo = std::nullopt);

// How the list names where an entry is known from.
std::string textoOrigem(const std::string& origem);

inline constexpr const char* kTitulo = "Notas a recuperar";
// The log's action of a number F9 found held at the authority by another key (its CAMPOCHAR).
inline constexpr const char* kAcaoNumeroOcupado = "NFC-e número ocupado na SEFAZ";
// The log's action of a note recovered here (its key in CAMPOCHAR): a recovered note past a
// restore's last number is no sale of this database, so the restore's entry stays.
inline constexpr const char* kAcaoRecuperada = "NFC-e recuperada";

}  // namespace frontend::notas_a_recuperar
