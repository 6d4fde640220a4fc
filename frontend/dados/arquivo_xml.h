#pragma once
// The shop's archive of fiscal documents, kept in its database (table nfe_xml) so that every
// computer sharing the database reads the same documents: each signed version of a note as it was
// sent, the authorised note (nfeProc), the events (procEventoNFe) and the voidings (procInutNFe).
//
// A row holds the document's bytes as one gzip stream, with their SHA-256 and count; the program
// only inserts rows, never updates or deletes one. Each kind has its own unique slot:
//   assinada      key + the DigestValue of its signature (one row per signed version)
//   autorizada    key                                   (one authorised document per note)
//   evento        key + event type + sequence
//   inutilizacao  the voiding's 41-digit Id
// Writes run inside the caller's transaction (the one that records the number, key, 'S', 'C' or
// 'I' they belong to), so a document is archived exactly when the row that names it is recorded.
//
// Reading goes through one reader: the row fetched, inflated to at most its TAMANHO (and never past
// kTamanhoMaximo), its SHA-256 checked and the text parsed with the hardened XML reader. A row
// failing any of these is never shown or sent: ArquivoCorrompido.

#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

class DmDb;

namespace frontend::arquivo {

enum class Tipo { Assinada, Autorizada, Evento, Inutilizacao };
// "assinada", "autorizada", "evento", "inutilizacao" (the TIPO column's values).
const char* nomeDoTipo(Tipo tipo);
std::optional<Tipo> tipoDoNome(const std::string& nome);

// The largest document the archive keeps or inflates (a note's cap).
inline constexpr size_t kTamanhoMaximo = 16u << 20;

// The events the browsers record and the exports look for, by their type code.
inline constexpr int kTpEventoCancelamento = 110111;
inline constexpr int kTpEventoCCe = 110110;

// A document to store.
struct Documento {
  long long nfeDadosId = 0;  // the note's row; 0 stores NULL (a voiding)
  std::string chave;         // 44 digits; a voiding: the 41 digits of its Id
  Tipo tipo = Tipo::Assinada;
  int tpEvento = 0;    // events only
  int nSeqEvento = 0;  // events only
  std::string protocolo;    // nProt of the authorisation, event or voiding (empty for a signed version)
  std::string digestValue;  // the DigestValue of the document's own signature (NFe, evento, inutNFe)
  std::string xml;          // the bytes, as sent or as filed
};

// What a store found in the document's slot.
enum class Guarda {
  Nova,       // stored now
  Existente,  // the slot already held this document: an authorised note by the one matching rule
              // (documento_autorizado::mesmoDocumento: key, digests, protocol, status), any other
              // kind by its very bytes (same SHA-256)
  Diferente,  // the slot already held another document: nothing stored (see the row in Registro)
};

// A stored row without its bytes.
struct Registro {
  long long id = 0;
  long long nfeDadosId = 0;  // 0 when NULL
  std::string chave;
  Tipo tipo = Tipo::Assinada;
  int tpEvento = 0, nSeqEvento = 0;
  std::string protocolo, digestValue, sha256;
  long long tamanho = 0;
  std::string dataHora;  // "yyyy-MM-dd hh:mm:ss"
};

struct ResultadoGuarda {
  Guarda guarda = Guarda::Nova;
  // The row now in the slot: the one stored (its DATA_HORA, the server's, left empty: the slot is
  // not read back) or the one already there, as read.
  Registro registro;
};

// Stores `d` (gzip, SHA-256, count), within the caller's transaction when one is open. Never
// replaces a row: a slot already taken answers Existente or Diferente. The bytes are bound, never
// written to the statement trace. Storing only inserts: it needs no right to change a stored row.
// Throws std::invalid_argument for a document past kTamanhoMaximo, without a key, of an unknown
// kind or naming a note row number no row can hold; DbError as any write.
ResultadoGuarda guardar(DmDb& db, const Documento& d);

// A stored row whose bytes cannot be trusted: "O XML guardado da nota <chave> está corrompido
// (<motivo>)."
class ArquivoCorrompido : public std::runtime_error {
 public:
  ArquivoCorrompido(const std::string& chave, const std::string& motivo);
  const std::string& chave() const { return chave_; }
  const std::string& motivo() const { return motivo_; }

 private:
  std::string chave_, motivo_;
};
std::string mensagemCorrompido(const std::string& chave, const std::string& motivo);

// The rows of a key (no bytes), oldest first; `tipo` narrows them to one kind.
std::vector<Registro> registros(DmDb& db, const std::string& chave, std::optional<Tipo> tipo = std::nullopt);
// The rows of a note's row id, oldest first.
std::vector<Registro> registrosDaNota(DmDb& db, long long nfeDadosId);

// The document of a row, through the reader (ArquivoCorrompido when it cannot be trusted).
std::string ler(DmDb& db, long long nfeXmlId);
// The authorised document (nfeProc) of a key; nothing when the archive lacks it.
std::optional<std::string> lerAutorizada(DmDb& db, const std::string& chave);
// The authorised documents of many keys, fetched in one statement and not yet inflated: the
// caller checks each with inflarEConferir (so a batch can be checked on several threads, and one
// corrupted document does not stop the others). Keys the archive lacks are absent from the map.
struct Guardado {
  std::string gzip, sha256;
  long long tamanho = 0;
};
std::unordered_map<std::string, Guardado> guardadasAutorizadas(DmDb& db, const std::vector<std::string>& chaves);
// The signed version of a key whose DigestValue is `digest` (compared ignoring case); nothing
// when the archive lacks it.
std::optional<std::string> lerAssinada(DmDb& db, const std::string& chave, const std::string& digest);
// Every signed version of a key, newest first, each through the reader.
std::vector<std::string> lerAssinadas(DmDb& db, const std::string& chave);
// An event of a key; nothing when the archive lacks it.
std::optional<std::string> lerEvento(DmDb& db, const std::string& chave, int tpEvento, int nSeqEvento);

// The checks of the reader on bytes already fetched: inflated at most `tamanho` (and
// kTamanhoMaximo) bytes, SHA-256 equal to `sha256`, a well-formed XML document without a DTD.
// Throws ArquivoCorrompido naming `chave`. Exposed for the import's and the tests' use.
std::string inflarEConferir(const std::string& chave, const std::string& gzip, long long tamanho,
                            const std::string& sha256);

// The DigestValue of the first signature in `xml` (empty when it holds none).
std::string digestDoDocumento(const std::string& xml);

// A signed version of note row `nfeDadosId` to store: its key read from infNFe's Id, its digest from
// its signature. Throws std::invalid_argument when the text holds neither.
Documento documentoAssinado(long long nfeDadosId, const std::string& xmlAssinado);

}  // namespace frontend::arquivo
