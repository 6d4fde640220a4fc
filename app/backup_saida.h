#pragma once
// The exit backup's files and its record in the database.
//
// Files, in the exit backups' folder:
// - the daily file backupDDMMYYYY.sql.gz: every table and its rows, but only the definition of
//   the documents' archive (nfe_xml), whose rows only ever grow; it opens with comment lines
//   (cabecalho) naming the archive files it needs, their SHA-256 and the highest archive id M it
//   holds;
// - the archive files arquivo-xml-DDMMYYYY-<first>-<last>.sql.gz, each the nfe_xml rows of ids
//   first..last, written once and never rewritten; the first of a chain (first 1) is the base, each
//   later one adds the rows above the one before;
// - the manifest arquivo-xml.sha256, one "<sha256>  <name>" line per archive file as sha256sum
//   writes them, so `sha256sum -c arquivo-xml.sha256` checks the folder from outside.
//
// Record: the station that makes the exit backups (parametros.BACKUP_ESTACAO, the first station
// that makes one names itself) and one backup_saida row per date with the outcome, which the next
// login tells when it failed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"

class DmDb;

namespace backup_saida {

inline constexpr const char* kManifesto = "arquivo-xml.sha256";

struct ArquivoXml {
  std::string nome;
  std::string sha256;
  long long primeiro = 0, ultimo = 0;
};

// "arquivo-xml-DDMMYYYY-<primeiro>-<ultimo>.sql.gz".
std::string nomeArquivoXml(const platform::Date& data, long long primeiro, long long ultimo);
// The id range of an archive file's name; false for any other name.
bool faixaDoNome(const std::string& nome, long long& primeiro, long long& ultimo);

// The archive files the next exit backup builds on: the manifest's newest chain (its last base and
// the files after it, each starting right after the one before), every file there and with the
// SHA-256 the manifest gives. When the manifest or one of these files is missing, cut or changed,
// `valida` is false, `porque` says which, and the next backup writes a new base (the old files
// stay). A folder without manifest and without archive files has an empty valid chain.
struct Cadeia {
  std::vector<ArquivoXml> arquivos;
  long long ate = 0;  // the highest id the chain holds
  bool valida = true;
  std::string porque;
};
Cadeia lerCadeia(const std::filesystem::path& pasta);
// The identity of the database (identidade_banco) whose rows the folder's newest chain holds, kept
// in arquivo-xml.banco beside the manifest; empty when there is none. Written when a new chain begins.
std::string identidadeDaCadeia(const std::filesystem::path& pasta);
void gravarIdentidadeDaCadeia(const std::filesystem::path& pasta, const std::string& identidade);
// Appends the file's line to the folder's manifest and flushes it to the disk.
void acrescentarAoManifesto(const std::filesystem::path& pasta, const ArquivoXml& arquivo);

// The daily file's opening comment lines: M and, one a line, each archive file it needs.
std::string cabecalho(long long ate, const std::vector<ArquivoXml>& arquivos);

// Removes the partial files a dump that never ended left in `pasta` (".backup….parcial",
// ".arquivo-xml-….parcial"); returns how many.
int removerParciais(const std::filesystem::path& pasta);

// The free bytes of the file system of `pasta`.
std::uintmax_t espacoLivre(const std::filesystem::path& pasta);
// "Espaço livre insuficiente em <pasta>: <livre> MB livres, o último backup ocupou <n> MB."
std::string fraseEspacoInsuficiente(const std::filesystem::path& pasta, std::uintmax_t livre, std::uintmax_t ultimo);
// Whole megabytes (of 2^20 bytes), rounded.
long long megabytes(std::uintmax_t bytes);

// --- The record in the database ---

struct Estacao {
  std::string id, nome;
};
// The station named in the parameters; empty id when none is.
Estacao estacaoDoBackup(DmDb& db);
// Names `estacao` as the one that makes the exit backups, unless one is named already (or, with
// `substituir`, whatever is named). Returns the station named afterwards.
Estacao nomearEstacao(DmDb& db, const Estacao& estacao, bool substituir = false);
// The computer's name.
std::string nomeDoComputador();

// Takes the date's row for `estacao` (the caller found no daily file of the date): a new row, or
// the date's ended one, becomes 'iniciado'. Returns false (and leaves the row) when the date's
// backup is running elsewhere.
bool reservarData(DmDb& db, const platform::Date& data, const Estacao& estacao);
// The date's row ends: 'ok' with the files, their bytes and M, or 'falhou' with the reason.
void registrarFim(DmDb& db, const platform::Date& data, const std::string& motivo, const std::string& arquivos,
                  std::uintmax_t bytes, long long ate);
// The rows of `estacao` left 'iniciado' by an exit that never ended become 'falhou', "interrompido".
int marcarInterrompidos(DmDb& db, const Estacao& estacao);
inline constexpr const char* kInterrompido = "interrompido";

// What the login tells when the last exit backup did not end well (a failed one, or one started
// before `hoje` that never ended): "O backup de saída de dd/mm não foi gravado: <motivo>"; nothing
// once a later one ended well.
std::optional<std::string> aviso(DmDb& db, const platform::Date& hoje);

}  // namespace backup_saida
