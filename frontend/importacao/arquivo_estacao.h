#pragma once
// The fiscal documents a station already holds as files, brought into the shop's archive in the
// database (frontend/dados/arquivo_xml.h), and the authorised notes whose authorised document the
// archive still lacks.
//
// The import takes the "*-nfe.xml", "*-procEventoNFe.xml" and "*-procInutNFe.xml" files of the
// station's documents folder and of the folders its fiscal settings name (sub-folders included).
// A file is stored only when the shop's one rule for documents accepts it
// (frontend/importacao/documento_autorizado.h: an authorised note vouched for by the shop's own
// records or confirmed by the authority, stored with the authority's protocol) and a row of
// nfe_dados holds it: the note's key, or for a voiding the issuer, model, series and a number of
// its range. A file the authority could not be asked about stays "a conferir", out of the archive.
// Nothing is ever replaced: a file whose slot holds other bytes (a second authorised document for a
// key) is refused. Files are read one at a time, so memory stays bounded whatever their number.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/documento_da_nota.h"
#include "frontend/importacao/documento_autorizado.h"

class DmDb;
class Ui;
struct FiscalContext;

namespace frontend::arquivo_estacao {

enum class Desfecho { Importado, Existente, SemRegistro, Recusado, AConferir };

struct ResultadoArquivo {
  std::filesystem::path arquivo;
  Desfecho desfecho = Desfecho::Recusado;
  std::string chave;  // the document's key (a voiding: its 41 digits); empty when unreadable
  arquivo::Tipo tipo = arquivo::Tipo::Assinada;
  std::string motivo;  // why it was refused or matched no row
};

struct Contagem {
  int importados = 0, existentes = 0, semRegistro = 0, recusados = 0, aConferir = 0;
  bool cancelada = false;
};

// What the checks of a run need once, not per file: the issuers and trust, and the authority to
// ask about a note the shop's records do not vouch for (none: such a note stays "a conferir").
struct Conferencia : documento_autorizado::Emitentes {
  std::shared_ptr<documento_autorizado::Autoridade> autoridade;
};
Conferencia conferenciaDoBanco(DmDb& db, const std::string& arquivoCA);
// The same with the CA file the station's fiscal components trust (the factory's, else the
// settings file's ArquivoCAServidor), and the authority of the station's fiscal settings.
Conferencia conferenciaDaEstacao(FiscalContext& fctx);

// Whether the file name is one the import takes (letter case aside, as on Windows).
bool arquivoImportavel(const std::filesystem::path& arquivo);

// One file through the checks and, when it passes and a row holds it, into the archive (in a
// transaction of its own). Database errors propagate as DbError; everything about the file is
// in the result.
ResultadoArquivo importarArquivo(DmDb& db, const Conferencia& c, const std::filesystem::path& arquivo);

// A reading found the note in this station's processed copy because the archive lacked it: the copy
// goes into the archive through the import's checks, as the login's repair would take it
// (`arquivoCA`: the CA file trusted besides the system's store). The copy serves that reading
// whatever the checks say; a copy they refuse stays out, and the row stays listed among the notes
// without their document. Anything else (the archive's own document, a signed copy, one read beside
// a corrupted row) is left alone. Nothing is raised: a failure is written on standard error.
void guardarCopiaDaEstacao(DmDb& db, const documento_da_nota::Documento& d, const std::string& arquivoCA);

struct OpcoesImportacao {
  // Only files written at or after this time (the last run's start); none: every file.
  std::optional<std::filesystem::file_time_type> desde;
  // Files taken whatever their time (those left "a conferir" by the last run), when they still exist.
  std::vector<std::filesystem::path> tambem;
  // Each file's result, as it is known.
  std::function<void(const ResultadoArquivo&)> aCada;
  // Progress after each file (done, total); returning false stops the run there.
  std::function<bool(int, int)> continuar;
};

// The importable files of `pastas` (sub-folders included, each file once even when the folders
// nest), then each through importarArquivo.
Contagem importarPastas(DmDb& db, const Conferencia& c, const std::vector<std::filesystem::path>& pastas,
                        const OpcoesImportacao& opcoes = {});

// The station's folders: its documents folder and those the fiscal settings file `ini` names
// (PathSalvar, PathNFe, PathCan, PathInu, PathCCe, PathEvento), those that exist.
std::vector<std::filesystem::path> pastasDaEstacao(const std::filesystem::path& ini);

// The marker of the last complete run, in the root folder: its time is when that run started, and
// it names the identity of the database it ran against (a restore draws a new one: the next run
// then takes every file again).
std::filesystem::path marcador();
// The database's identity (identidade_banco).
std::string identidadeDoBanco(DmDb& db);
// The files the last run left "a conferir" (the authority could not be asked), one path a line,
// beside the marker: the next run takes them again.
std::filesystem::path pendentes();

inline constexpr const char* kMsgGuardando = "Guardando no banco de dados os documentos fiscais desta estação…";
// "Documentos fiscais desta estação guardados no banco: I novos, E já guardados. S arquivos sem nota
// no banco e R recusados: veja <arquivo>."
std::string mensagemResultado(const Contagem& c, const std::string& lista);

// The run at a login: the station's folders, every file at the first login after the update, then
// the files newer than the marker and those left "a conferir"; progress, cancellable (the marker
// stays, so the next login goes on). When something was refused or matched no row, the list goes to
// <root>/Logs/arquivo-xml-<aaaammdd-hhmmss>.txt and the one message names it. `aCada`, when given,
// hears each file's result as it is known. `resumoNaTela` false: the message goes to the program's
// log (standard error) instead of the screen, the list still written. Returns the counts.
Contagem guardarDocumentosDaEstacao(FiscalContext& fctx, Ui& ui,
                                    const std::function<void(const ResultadoArquivo&)>& aCada = {},
                                    bool resumoNaTela = true);

// Authorised rows ('S' or 'C' with a key) whose authorised document the archive lacks, oldest first.
struct NotaSemXml {
  long long id = 0;
  int modelo = 0;
  long long numero = 0;
  int serie = 0;
  std::string emitida, chave;
  std::string dataEmi;  // "yyyy-MM-dd", empty when unknown
};
std::vector<NotaSemXml> notasSemXmlAutorizado(DmDb& db);

// The files of the station's folders named after a key ("<key>-nfe.xml"), by key.
using IndiceArquivos = std::multimap<std::string, std::filesystem::path>;
IndiceArquivos indiceDeNotas(const std::vector<std::filesystem::path>& pastas);

struct Reparo {
  bool reparado = false;
  std::string origem;  // "arquivo" or "consulta"
  std::string motivo;  // when not repaired
};

// The repair of one row: a file of this station through the import's checks, then the protocol
// query (the authority's digVal joined to a signed version the archive holds). Never rebuilds or
// re-signs a note: a row with no stored version and no file stays as it is.
Reparo repararNota(FiscalContext& fctx, const Conferencia& c, const IndiceArquivos& indice, const NotaSemXml& nota);

// "Há N notas autorizadas sem o XML autorizado guardado no banco de dados (a mais antiga:
// <NF-e|NFC-e> nº <n>, série <s>, de <dd/mm/aaaa>). Completar agora, consultando a SEFAZ?"
std::string perguntaNotasSemXml(const std::vector<NotaSemXml>& notas);

// After the login's import, a level-1 user with such rows is asked once; on "Sim", each row is
// repaired with progress, and the counts are told.
void completarNotasSemXml(FiscalContext& fctx, Ui& ui, const std::string& permissao);

// Both, as the main window runs them after a valid login: the import's summary shown to levels 1
// and 2 only (level 3: to the program's log), the question and the notice of the notes to recover
// to level 1 only.
void aoEntrar(FiscalContext& fctx, Ui& ui, const std::string& permissao);

}  // namespace frontend::arquivo_estacao
