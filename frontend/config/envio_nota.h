#pragma once
// Sending a note and settling what became of it, as the NF-e window, the point of sale and both
// browsers do it: one way, so that a note is authorised once, recorded once and its archive kept.
//
// A note whose answer did not arrive may well be authorised. Its row therefore holds the key and
// status 'N' before the first byte is sent, and the signed version that goes is stored in the
// shop's archive (table nfe_xml) in that same transaction: what reaches the authority is exactly
// the bytes the database holds, never signed a second time. A resend first asks the authority
// about that key; and after the answer one transaction records the outcome:
//   - authorised: 'S', the protocol and key, the issuer's last number never lowered, and the
//     processed note (nfeProc) made of the stored version whose digest the protocol names, so
//     whichever station settles, the document comes from the database. A protocol naming no
//     stored version is recorded 'S' and nothing is made up. The documents folder's copy is
//     written from the archive after the commit (when it cannot be, the operator is told once);
//   - refused with the authority's own rejection code: 'E' and the code and reason;
//   - unknown (the reply lost or unreadable and the protocol query could not settle it): the row
//     stays 'N' with its key, and the operator is told to query the note before issuing again.
//
// The signed version of a key that may have been sent is never written over: each one is a row
// of its own in the archive (and a file copy under a name of its own), and a protocol found by the
// query is joined only to the version whose digest it names.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DmDb;
class DmNFE;
namespace fiscal {
class FyxoNFe;
class NotaFiscal;
namespace nfe {
class NFe;
}
}  // namespace fiscal

namespace frontend {

enum class DesfechoEnvio {
  Autorizada,            // recorded 'S' and its authorised document in the archive (the file copies
                         // are best effort: one that cannot be written never changes the outcome)
  AutorizadaSemArquivo,  // recorded 'S'; no authorised document could be made from the versions kept
  Recusada,              // the authority refused it: 'E'
  Incerta,               // nobody knows: the row stays 'N' with its key
  Falha,                 // nothing reached the authority (settings, signing, no connection): row unchanged
  SituacaoNaSefaz,       // the query before a resend found the key in another state (cancelled, denied)
  OutroDocumento,        // authorised by the authority, but the archive holds another authorised document
                         // for the key: nothing recorded, the row stays 'N' with its key, the genuine
                         // document written to this station's documents folder
};

struct ResultadoEnvio {
  DesfechoEnvio desfecho = DesfechoEnvio::Falha;
  std::string mensagem;  // what the operator reads; empty for a plain authorisation
  std::string chave, protocolo;
  int cStat = 0;
  std::string xMotivo;
  bool autorizada() const {
    return desfecho == DesfechoEnvio::Autorizada || desfecho == DesfechoEnvio::AutorizadaSemArquivo;
  }
};

// The note's row: its id, issuer, kind (TIPOIMPRESSAO: 1 NF-e, 4 NFC-e) and number.
struct LinhaEnvio {
  long long id = 0;
  int emitente = 1;
  int tipoImpressao = 1;
  long long numero = 0;
};

struct OpcoesEnvio {
  std::string lote = "1";
  bool sincrono = false;
  // Writes of the caller's that land with the authorisation, in its transaction (the browser's log
  // row, the note's value).
  std::function<void(const fiscal::NotaFiscal&)> comAutorizacao;
  // The signed bytes of the component's note as the caller stored them in the archive in a
  // transaction it committed (the point of sale's F9): the send neither asks the archive for them
  // nor reads them back to build the authorised document. Empty: the archive is asked.
  std::string assinadaGuardada;
  // The note's number was taken (or raised) and committed with its key by the caller, so the
  // issuer's last number already counts it: the settling does not lock the numbering to raise it.
  bool numeroJaContado = false;
  // Told of the authorisation the send itself received, before it is recorded: work that needs the
  // authorised note and no database (the receipt's pages) may run beside the recording. It must
  // leave the note as it is.
  std::function<void(const fiscal::NotaFiscal&)> antesDeRegistrar;
};

// "A SEFAZ recusou a nota <número>: <cStat> - <xMotivo>"
std::string mensagemRecusada(long long numero, int cStat, const std::string& xMotivo);
// The unknown outcome of a send, in the clerk's words, then the technical text on the next line:
// NFC-e (tipoImpressao 4): "A SEFAZ não respondeu; a venda nº <número> ficou pendente. O gerente
// confirma em NFC-e → Transmitir para SEFAZ."; NF-e: "A SEFAZ não respondeu; a NF-e nº <número>
// ficou pendente. Confirme em NF-e → Consultar."; then "\nDetalhes: chave <chave>: <motivo>".
std::string mensagemIncerta(int tipoImpressao, long long numero, const std::string& chave, const std::string& motivo);
// A text for a message: the keyboard marks of the captions it quotes taken out ("&Consultar" →
// "Consultar", "&&" → "&").
std::string semMnemonico(const std::string& texto);
// A note sent and authorised whose answer the database could not take (the connection lost past
// the reconnect's wait): the outcome is unknown to the shop's records, never "nothing was written".
// The database dropped after the note left for the authority, while its answer was being recorded:
// "A conexão com o banco de dados caiu depois do envio: a NFC-e nº <n> pode ter sido autorizada e
// será conferida na próxima venda (ou em NFC-e → Transmitir para SEFAZ)." (an NF-e: "…a NF-e nº <n>
// pode ter sido autorizada; confira-a em NF-e → Consultar.") Never "nothing was written". When the
// connection stood but the write failed (`conexaoCaiu` false) the sentence opens "Não foi possível
// gravar a resposta da SEFAZ: …".
std::string mensagemQuedaDepoisDoEnvio(int tipoImpressao, long long numero, bool conexaoCaiu = true);
// "Nota autorizada, protocolo <nProt>, mas não foi possível gravar o arquivo <caminho>: <motivo>."
std::string mensagemSemArquivo(const std::string& protocolo, const std::string& caminho, const std::string& motivo);
// "A NFC-e nº <n> foi autorizada pela SEFAZ (protocolo <p>), mas o banco guarda outro documento para
// esta chave: a venda não foi registrada como autorizada. Chame o responsável pelo sistema." (an
// NF-e: "A NF-e nº <n> … a nota não foi registrada como autorizada. …").
std::string mensagemOutroDocumentoGuardado(int tipoImpressao, long long numero, const std::string& protocolo);
// What the NF-e browser and window say of a note recorded authorised, which is neither changed nor
// sent again.
inline constexpr const char* kMsgNFeJaEmitida =
    "Esta NF-e já foi emitida pela Sefaz, e não pode ser alterada.\r\nA Consulta de ve ser feita do site da Sefaz. ";
// What the NF-e window and browser say when the query of a stored key finds the note authorised.
inline constexpr const char* kMsgNFeJaAutorizada = "Esta NF-e já foi autorizada pela Sefaz; o registro foi atualizado.";
inline constexpr const char* kMsgArquivoNaoConfere = "O arquivo da nota não corresponde ao autorizado pela SEFAZ";

// Inside the caller's transaction: signs the component's note `nf` when it is not signed yet and
// stores its signed bytes, as they will be sent (the NFe element behind the XML declaration), as
// the `assinada` row of note row `idnfe`. The note is left holding exactly the stored bytes, so
// the send sends them. A version already stored is not stored twice.
void guardarVersaoAssinada(DmDb& db, fiscal::NotaFiscal& nf, long long idnfe);

// Before anything is sent: the note signed (when it is not yet) and checked against the schema,
// then one transaction stores its signed version (guardarVersaoAssinada) with the row's key and
// 'N' (the row's status 'S' is never touched). A signature or schema that fails raises and leaves
// nothing written.
void gravarChaveAntesDoEnvio(DmDb& db, fiscal::NotaFiscal& nf, long long id);

// A new build of a note keeps the numeric code of the key stored on its row when the key it makes
// with that code is the stored one, i.e. while every other part (state, year and month of
// emission, issuer, model, series, number, emission type) stays; otherwise the build keeps the
// code it drew. `nota` holds its identification and issuer already. True when the stored key is
// the one the build makes.
bool manterCodigoDaChave(fiscal::nfe::NFe& nota, const std::string& chaveGuardada);

// Sends the component's one note (generated, its key already on the row) and records the outcome.
// The note goes as its signed version is stored in the archive: one not stored yet (signed or not)
// is stored first with the row's key and 'N' (gravarChaveAntesDoEnvio); it is never signed again.
ResultadoEnvio enviarEApurar(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                             const OpcoesEnvio& opcoes = {});

// What the query before a resend found.
struct SituacaoAntesDoReenvio {
  enum class Tipo { Desconhecida, Autorizada, Outra, Incerta } tipo = Tipo::Incerta;
  int cStat = 0;
  std::string xMotivo;
  std::string motivo;  // Incerta: why the query could not tell; Autorizada: why no version was joined
  std::string protocolo;  // Autorizada: the authority's protocol
  std::string digVal;     // Autorizada: the digest of the version the authority holds
  std::string xmlProtNFe, versao;  // Autorizada: the protNFe element as answered, and its layout
  std::vector<std::string> eventos;  // each procEventoNFe of the answer, behind the XML declaration
};

// Asks the authority about `chave` before a resend. When it holds the note authorised, the
// version of the note whose digest its protocol names (of the signed versions kept in the
// documents folder and `pastaSalvar`, or the note the component holds) is left in the component
// with the protocol joined to it; the caller then records it with registrarAutorizada. The
// component's notes are replaced either way except for 217 (the note it held stays).
SituacaoAntesDoReenvio consultarAntesDoReenvio(fiscal::FyxoNFe& nfe, const std::string& chave,
                                               const std::string& pastaSalvar = {});
// The same, with the signed versions stored in the archive looked at first (then the note the
// component holds, then this station's files).
SituacaoAntesDoReenvio consultarAntesDoReenvio(DmDb& db, fiscal::FyxoNFe& nfe, const std::string& chave,
                                               const std::string& pastaSalvar = {});

// Records the component's note (holding the authority's protocol) authorised on the row, in one
// transaction that also stores the `autorizada` row: the nfeProc of the stored signed version whose
// digest is the protocol's digVal, joined to the protNFe as the authority answered it. With no such
// version stored, the row is still 'S' and no document is made up (reported as not saved). After
// the commit the documents folder's copy is written from the archive's bytes. Two stations settling
// one key at once leave one `autorizada` row, and neither fails.
ResultadoEnvio registrarAutorizada(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                   const OpcoesEnvio& opcoes = {});

// What the query before a resend found (`s`, about `chave`) recorded on the row: authorised as
// registrarAutorizada records it (the version the protocol names taken from the archive even when
// the component holds none; with no stored version matching the protocol, 'S' with the protocol
// and reported as not saved, kMsgArquivoNaoConfere); events of the answer that the archive lacks
// are stored with it; cancelled, denied and the like: the
// authority's answer, nothing recorded; the query failing: the unknown outcome. Nothing when the
// authority does not know the key (217): the caller sends the note, with the same key.
std::optional<ResultadoEnvio> registrarConsulta(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                                const std::string& chave, const SituacaoAntesDoReenvio& s,
                                                const OpcoesEnvio& opcoes = {});

// A resend's first step, shared by every resend: the stored key asked about (the versions stored in
// the archive looked at first). Authorised: recorded as registrarAutorizada does (with no version of the note matching the protocol, recorded 'S' with
// the protocol and reported as not saved, kMsgArquivoNaoConfere). Cancelled, denied and the like:
// the authority's answer, nothing recorded. The query failing: the unknown outcome. Nothing when
// the authority does not know the key (217): the caller sends the note, with the same key.
std::optional<ResultadoEnvio> apurarAntesDoReenvio(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                                   const std::string& chave, const OpcoesEnvio& opcoes = {},
                                                   const std::string& pastaSalvar = {});

// The send of the windows and browsers, first or again. With a stored key (`chave`) the key is
// asked about first (apurarAntesDoReenvio); unless that settles it, `preparar` builds or re-dates
// the note in the component (false: it could not, and has said why), its key is stored with 'N',
// and the note is sent and settled (enviarEApurar). After a resend whose outcome stays unknown the
// key is asked about once more, so that a version the authority took earlier (it answers 204 to
// the new one) is recorded with its own protocol.
ResultadoEnvio enviarOuReenviar(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                const std::string& chave, const std::function<bool()>& preparar,
                                const OpcoesEnvio& opcoes = {}, const std::string& pastaSalvar = {});

// enviarOuReenviar after its query (or for a first send): `preparar`, the key stored with 'N', the
// note sent and settled; after a resend (`reenvio`) whose outcome stays unknown the key is asked
// about once more.
ResultadoEnvio enviarDepoisDaConsulta(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                      bool reenvio, const std::function<bool()>& preparar,
                                      const OpcoesEnvio& opcoes = {}, const std::string& pastaSalvar = {});

// The row's issuer, kind and number as stored.
LinhaEnvio linhaDaNota(DmDb& db, long long id);

// The processed note of an authorised row whose file is missing from the documents folder,
// written from a fresh protocol query of `nfe`'s loaded note (the signed version found as
// consultarAntesDoReenvio finds it). Returns an empty text or why the document could not be made;
// the copy is best effort (a folder that refuses it is told by the component, not returned).
std::string completarArquivoAutorizada(fiscal::FyxoNFe& nfe, const std::string& chave,
                                       const std::string& pastaSalvar = {});

// For a reprint or a resend of an authorised row: when the documents folder lacks its processed
// note, completarArquivoAutorizada writes it. Returns why it could not (empty when the file is
// there or was written).
std::string completarArquivoSeFaltar(fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& pastaSalvar = {});

// The same for note row `idnfe` with the archive first: its authorised document, when stored, is
// the copy written; else the protocol query joined to the stored version it names stores the
// `autorizada` row, then the copy is written from it.
std::string completarArquivoAutorizada(DmDb& db, fiscal::FyxoNFe& nfe, long long idnfe, const std::string& chave,
                                       const std::string& pastaSalvar = {});
std::string completarArquivoSeFaltar(DmDb& db, fiscal::FyxoNFe& nfe, long long idnfe, const std::string& chave,
                                     const std::string& pastaSalvar = {});

}  // namespace frontend
