#pragma once
// Sending a note and settling what became of it, as the NF-e window, the point of sale and both
// browsers do it: one way, so that a note is authorised once, recorded once and its archive kept.
//
// A note whose answer did not arrive may well be authorised. Its row therefore holds the key and
// status 'N' before the first byte is sent; a resend first asks the authority about that key; and
// after the answer one transaction records the outcome:
//   - authorised: 'S', the protocol and key, the issuer's last number never lowered, the
//     processed note filed in the documents folder (when the file cannot be written the row is
//     still 'S', and the operator is told which file is missing);
//   - refused with the authority's own rejection code: 'E' and the code and reason;
//   - unknown (the reply lost or unreadable and the protocol query could not settle it): the row
//     stays 'N' with its key, and the operator is told to query the note before issuing again.
//
// The signed version of a key that may have been sent is never written over: a re-dated or
// re-signed version goes under a name of its own and takes "<key>-nfe.xml" in the documents folder
// only with its own protocol; a protocol found by the query is joined to the version whose digest
// it names.

#include <functional>
#include <optional>
#include <string>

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
  Autorizada,            // recorded 'S' and filed
  AutorizadaSemArquivo,  // recorded 'S'; the processed file could not be written
  Recusada,              // the authority refused it: 'E'
  Incerta,               // nobody knows: the row stays 'N' with its key
  Falha,                 // nothing reached the authority (settings, signing, no connection): row unchanged
  SituacaoNaSefaz,       // the query before a resend found the key in another state (cancelled, denied)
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
};

// "A SEFAZ recusou a nota <número>: <cStat> - <xMotivo>"
std::string mensagemRecusada(long long numero, int cStat, const std::string& xMotivo);
// "Não foi possível confirmar o envio da nota <número> (chave <chave>): <motivo>. A nota pode ter
// sido autorizada: consulte-a antes de emitir de novo (NFC-e: "Transmitir para SEFAZ"; NF-e:
// "&Consultar" e "&Gravar e Enviar")."
std::string mensagemIncerta(long long numero, const std::string& chave, const std::string& motivo);
// "Nota autorizada, protocolo <nProt>, mas não foi possível gravar o arquivo <caminho>: <motivo>."
std::string mensagemSemArquivo(const std::string& protocolo, const std::string& caminho, const std::string& motivo);
// What the NF-e browser and window say of a note recorded authorised, which is neither changed nor
// sent again.
inline constexpr const char* kMsgNFeJaEmitida =
    "Esta NF-e já foi emitida pela Sefaz, e não pode ser alterada.\r\nA Consulta de ve ser feita do site da Sefaz. ";
// What the NF-e window and browser say when the query of a stored key finds the note authorised.
inline constexpr const char* kMsgNFeJaAutorizada = "Esta NF-e já foi autorizada pela Sefaz; o registro foi atualizado.";
inline constexpr const char* kMsgArquivoNaoConfere = "O arquivo da nota não corresponde ao autorizado pela SEFAZ";

// The row's key and 'N', written before anything is sent (the row's status 'S' is never touched).
void gravarChaveAntesDoEnvio(DmDb& db, long long id, const std::string& chave);

// A new build of a note keeps the numeric code of the key stored on its row when the key it makes
// with that code is the stored one, i.e. while every other part (state, year and month of
// emission, issuer, model, series, number, emission type) stays; otherwise the build keeps the
// code it drew. `nota` holds its identification and issuer already. True when the stored key is
// the one the build makes.
bool manterCodigoDaChave(fiscal::nfe::NFe& nota, const std::string& chaveGuardada);

// Sends the component's one note (generated, its key already on the row) and records the outcome.
ResultadoEnvio enviarEApurar(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                             const OpcoesEnvio& opcoes = {});

// What the query before a resend found.
struct SituacaoAntesDoReenvio {
  enum class Tipo { Desconhecida, Autorizada, Outra, Incerta } tipo = Tipo::Incerta;
  int cStat = 0;
  std::string xMotivo;
  std::string motivo;  // Incerta: why the query could not tell; Autorizada: why no version was joined
  std::string protocolo;  // Autorizada: the authority's protocol
};

// Asks the authority about `chave` before a resend. When it holds the note authorised, the
// version of the note whose digest its protocol names (of the signed versions kept in the
// documents folder and `pastaSalvar`, or the note the component holds) is left in the component
// with the protocol joined to it; the caller then records it with registrarAutorizada. The
// component's notes are replaced either way except for 217 (the note it held stays).
SituacaoAntesDoReenvio consultarAntesDoReenvio(fiscal::FyxoNFe& nfe, const std::string& chave,
                                               const std::string& pastaSalvar = {});

// Records the component's note (holding the authority's protocol) authorised on the row, in one
// transaction, then files the processed note; a note authorised but whose version is unknown
// (`semVersao` names why) is recorded and reported as not saved.
ResultadoEnvio registrarAutorizada(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                   const OpcoesEnvio& opcoes = {});

// What the query before a resend found (`s`, about `chave`) recorded on the row: authorised as
// registrarAutorizada records it (with no version of the note matching the protocol, 'S' with the
// protocol and reported as not saved, kMsgArquivoNaoConfere); cancelled, denied and the like: the
// authority's answer, nothing recorded; the query failing: the unknown outcome. Nothing when the
// authority does not know the key (217): the caller sends the note, with the same key.
std::optional<ResultadoEnvio> registrarConsulta(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                                const std::string& chave, const SituacaoAntesDoReenvio& s,
                                                const OpcoesEnvio& opcoes = {});

// A resend's first step, shared by every resend: the stored key asked about. Authorised: recorded as
// registrarAutorizada does (with no version of the note matching the protocol, recorded 'S' with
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
// consultarAntesDoReenvio finds it). Returns an empty text or why it could not.
std::string completarArquivoAutorizada(fiscal::FyxoNFe& nfe, const std::string& chave,
                                       const std::string& pastaSalvar = {});

// For a reprint or a resend of an authorised row: when the documents folder lacks its processed
// note, completarArquivoAutorizada writes it. Returns why it could not (empty when the file is
// there or was written).
std::string completarArquivoSeFaltar(fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& pastaSalvar = {});

}  // namespace frontend
