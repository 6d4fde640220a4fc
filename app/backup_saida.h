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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"

class DatabaseDump;
class DmDb;
class Ui;
namespace platform {
class Clock;
}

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
//
// No program account writes the station or the rows: the server's routines vondrel_estacao_backup
// and vondrel_backup_saida do (db/schema.sql), under their rules, and refuse the rest.

struct Estacao {
  std::string id, nome;
};
// The station named in the parameters; empty id when none is.
Estacao estacaoDoBackup(DmDb& db);

// What naming the station gave: the station named afterwards and, when the asking station took
// the backups over from one that stopped making them, that station's name and the date it has
// made none since.
struct Nomeacao {
  Estacao nomeada;
  std::string anterior;
  std::optional<platform::Date> anteriorDesde;
};
// Asks the server which station makes the exit backups, for `estacao` exiting on `hoje` (the
// server takes its own today; only its administrators' `hoje` counts): the named one; `estacao`
// when none is; `estacao` too when the named one has made no exit backup 'ok' for more than 2
// days (counted from its last one, or from the date it was named when later). With `substituir`
// (the parameters, level 1 only: the server refuses any other level) `estacao` is named whatever
// is named.
Nomeacao nomear(DmDb& db, const Estacao& estacao, const platform::Date& hoje, bool substituir = false);
// nomear's station, for callers that need no more.
Estacao nomearEstacao(DmDb& db, const Estacao& estacao, bool substituir = false);
// "backup: esta estação passou a fazer o backup de saída (a estação <nome> não faz desde dd/mm)"
// when `n` took over; empty otherwise.
std::string fraseAssumiu(const Nomeacao& n);
// The computer's name.
std::string nomeDoComputador();
// This station's name for the exit backup: the one given with "esta estação" (kept in the root
// folder's estacao.id, platform::station::nome), else the computer's name (which cloned PCs share).
std::string nomeDaEstacao();
// The folder the exit backups are written into, at the station that makes them.
std::filesystem::path pastaDeSaida();

// Takes the date's row for `estacao` (the caller found no daily file of the date): the rows of
// `estacao` left 'iniciado' by an exit that never ended first become 'falhou', "interrompido";
// then a new row, or the date's ended one, becomes 'iniciado'. Returns false (and leaves the row)
// when the date's backup is running elsewhere. The server refuses a date other than its today and
// a station other than the named one.
bool reservarData(DmDb& db, const platform::Date& data, const Estacao& estacao);
// The date's row of `estacao` ends: 'ok' with the files, their bytes and M, or 'falhou' with the
// reason.
void registrarFim(DmDb& db, const platform::Date& data, const Estacao& estacao, const std::string& motivo,
                  const std::string& arquivos, std::uintmax_t bytes, long long ate);
inline constexpr const char* kInterrompido = "interrompido";

// What the login tells when the last exit backup did not end well (a failed one, or one started
// before `hoje` that never ended): "O backup de saída de dd/mm não foi gravado: <motivo>"; nothing
// once a later one ended well. Rows dated after `hoje` count for nothing.
std::optional<std::string> aviso(DmDb& db, const platform::Date& hoje);
// What a level-1 login tells when the last exit backup 'ok' (or, with none, the date the station
// was named) is more than 2 days before `hoje`: "Nenhum backup de saída desde dd/mm. O backup é
// feito ao fechar o programa na estação <nome>."; nothing when no station is named yet.
std::optional<std::string> avisoSemBackup(DmDb& db, const platform::Date& hoje);

// --- The exit backup itself ---
//
// Made once a date and once per shop: only at the station the parameters name (the first station
// making one names itself; the next one to exit takes over when the named one has made none for
// more than 2 days: `assumido`), and only when the folder holds no exit backup of the date and no
// station is making it (the date's backup_saida row). It writes, into the exit backups' folder,
// first the archive rows added since the folder's archive files (a new base of every row when they
// are missing or fail their SHA-256), then the daily file nomeDoDiario without them. Both dump as
// the logged-in user's own account (DmDb::conexaoDoUsuario), with the options of
// app/opcoes_de_copia.h. The main window starts it as it goes and the program waits for it last;
// anything else (a bench) may run it with no window at all.
class Saida {
 public:
  Saida(DmDb& db, Ui& ui, const platform::Clock& clock);
  ~Saida();
  Saida(const Saida&) = delete;
  Saida& operator=(const Saida&) = delete;

  // Where the dump tool and the compressor go, this station as the backup names it (empty: the
  // station's id and the computer's name), and the free bytes of a folder; tests set others.
  std::string programaDump = "mariadb-dump";
  std::string programaGzip = "gzip";
  std::string estacaoId, estacaoNome;
  std::function<std::uintmax_t(const std::filesystem::path&)> espacoLivre;

  // Starts the backup and returns at once; when nothing is to be dumped, `dispensado` is set
  // (`arquivo` naming the date's file, or `estacaoQueFaz` the station that makes the backups).
  void iniciar();
  // Waits for the backup to settle, showing the bytes written against the last backup's size.
  // After a successful dump the folder keeps the daily files of the newest kDatas dates only
  // (podar; archive files are never removed). The outcome goes to the date's backup_saida row,
  // which the next login tells when it failed, and a failure to standard error; returns the reason
  // (empty on success or when nothing was dumped).
  std::string aguardar();

  // What it wrote (or the day's file that made it unnecessary), the archive files it added, and
  // how many older daily files its pruning deleted.
  struct ArquivoGravado {
    std::filesystem::path arquivo;
    long long documentos = 0;
  };
  std::filesystem::path arquivo;
  std::vector<ArquivoGravado> arquivosXml;
  bool dispensado = false;
  std::string estacaoQueFaz;  // when dispensed because another station makes the backups: its name
  // When this station took the exit backups over from one that stopped making them:
  // "backup: esta estação passou a fazer o backup de saída (a estação <nome> não faz desde dd/mm)".
  std::string assumido;
  int removidos = 0;

  // "backup" + ddmmyyyy + ".sql.gz".
  static std::string nomeDoDiario(const platform::Date& data);
  // The progress text: "Aguarde, efetuando o Backup… <n> MB de cerca de <m> MB".
  static std::string textoProgresso(long long mb, long long deCerca);
  // Keeps in `pasta` the daily files of the newest `manter` dates (and `recente`); returns how many
  // it removed.
  static int podar(const std::filesystem::path& pasta, int manter, const std::filesystem::path& recente);
  static constexpr int kDatas = 7;

 private:
  // Starts the daily file's dump, its header naming the archive files.
  void iniciarDiario();
  void registrar(const std::string& motivo);

  DmDb& db_;
  Ui& ui_;
  const platform::Clock& clock_;
  std::unique_ptr<DatabaseDump> dump_;
  bool dumpArquivoXml_ = false;    // dump_ writes an archive file, the daily file comes next
  std::string motivo_;             // why the backup could not start
  bool dataReservada_ = false;     // this exit holds the date's backup_saida row
  Estacao estacao_;                // the station that holds it
  platform::Date data_;
  long long xmlAte_ = 0;           // M: the highest archive id when the backup began
  std::vector<ArquivoXml> cadeia_;  // the archive files the daily file needs
  std::uintmax_t estimativa_ = 0;  // bytes the backup is expected to write
  std::uintmax_t bytesAnteriores_ = 0;  // bytes of the files already written by this backup
  std::string identidade_;         // the database's identity (identidade_banco), for a new base
};

}  // namespace backup_saida
