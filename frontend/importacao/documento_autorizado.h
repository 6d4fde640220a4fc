#pragma once
// The one rule that decides whether a file becomes a fiscal document of the shop: "Resgatar xml",
// the NFC-e list's duplicity repair, the station import at login (and `arquivo importar`), the
// readers' repair of a reprint and `arquivo reparar` all ask it, so a file gets the same verdict
// whichever road brings it.
//
// A file says whatever its maker wrote, and every till holds the shop's certificate: a signature
// proves only that someone with that certificate signed it. An authorised note (nfeProc) is taken
// when, in this order:
//   (a) it is within the archive's size cap, declares no DTD or entity (refused before any parsing)
//       and the hardened reader reads it;
//   (b) its key is of one of the shop's issuers, and its protocol names that key with cStat 100/150;
//   (c) its signature and digest hold, the protocol's digVal is that digest, and the certificate is
//       the issuer's (emit/CNPJ), from an authority the program trusts, valid at dhEmi;
//   (e) the shop's own records vouch for it: a row of the key authorised or cancelled under the same
//       protocol number, and a signed version of the key in the archive with the same digest. Such a
//       file needs no query (a station's history imported at login asks the authority nothing);
//   (d) otherwise the authority decides: its protocol query must authorise the key with the file's
//       digest and protocol number. The file is then stored as it is when its own protNFe is, by
//       the matching rule below (mesmoDocumento), the authority's authorisation: the authority's
//       reply time differs at every query, the document does not. Otherwise what is stored is the
//       file's NFe element byte for byte with the authority's own protNFe.
// The authority unreachable, only a vouched file is taken; any other is "a conferir" (kept out, to be
// tried again). A signed note (NFe), an event (procEventoNFe) and a voiding (procInutNFe) pass (a),
// the issuer and the same signature and certificate step ((c), the certificate valid at the
// event's or the voiding's date), and for the last two the authority's outcome in the file.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/dados/arquivo_xml.h"

class DmDb;
namespace fiscal {
class FyxoNFe;
}

namespace frontend {

class FabricaComponenteFiscal;
struct ComponenteDaJanela;

namespace documento_autorizado {

// The issuers and trust a run checks against, read once.
struct Emitentes {
  std::vector<std::string> cnpjs;  // the shop's issuers (CPF_CNPJ of emitente), digits only
  std::string cnpjPrincipal;       // the issuer whose certificate signs the notes
  std::string arquivoCA;           // CA file trusted besides the system's store
};
Emitentes emitentesDoBanco(DmDb& db, const std::string& arquivoCA);

// The authority's answer to the protocol query of one key.
struct RespostaSefaz {
  int cStat = 0;  // the query's (100, 150, 101, 217 ...)
  std::string xMotivo;
  int cStatProtocolo = 0;  // the authorisation protocol's, when the answer carries one
  std::string chNFe, nProt, digVal;  // digVal as the authority wrote it (Base64)
  std::string xmlProtNFe;            // the protNFe element as the authority wrote it
};

// The protocol query of `chave` through a fiscal component's services, by the key alone: the
// component's notes are cleared first, so nothing of a file is joined to the answer. Throws
// std::exception when the authority cannot be reached or its answer cannot be read.
RespostaSefaz consultarPelaChave(fiscal::FyxoNFe& nfe, const std::string& chave);

// The protocol query. `consultar` throws std::exception when the authority cannot be reached or its
// answer cannot be read.
class Autoridade {
 public:
  virtual ~Autoridade() = default;
  virtual RespostaSefaz consultar(const std::string& chave) = 0;
};

// The query through the station's fiscal settings: the NFC-e list's component for a key of model
// 65, the NF-e list's for 55, each made on its first use. Once the authority could not be reached,
// every later query fails at once with the same reason.
class AutoridadeDaEstacao : public Autoridade {
 public:
  explicit AutoridadeDaEstacao(FabricaComponenteFiscal& fabrica);
  ~AutoridadeDaEstacao() override;
  RespostaSefaz consultar(const std::string& chave) override;

 private:
  RespostaSefaz consultarNaSefaz(const std::string& chave);
  FabricaComponenteFiscal& fabrica_;
  std::map<int, std::unique_ptr<ComponenteDaJanela>> componentes_;
  std::string inacessivel_;  // why the authority could not be reached, once it could not
};

enum class Veredito { Aceito, AConferir, Recusado };

struct Resultado {
  Veredito veredito = Veredito::Recusado;
  // Why not (the operator's text); empty when accepted.
  std::string motivo;
  // A conferir: the reason the authority could not be asked, for a caller's own sentence.
  std::string motivoConsulta;
  // What to store when accepted (its kind, key, protocol, digest and bytes); set as far as the
  // file was read otherwise. An authorised note confirmed by the authority carries the authority's
  // protNFe in its bytes and protocol.
  arquivo::Documento documento;
  bool consultada = false;  // the authority was asked
  // A voiding's model, series and range.
  int modelo = 0, serie = 0, nNFIni = 0, nNFFin = 0;
};

Resultado conferir(DmDb& db, const Emitentes& e, const std::string& xml, Autoridade* autoridade);

// What makes an authorised note the document it is, read from its nfeProc or from the authority's
// answer: the key, the DigestValue of the note's signature and of the authorisation (digVal, both
// decoded from Base64), the protocol number and the authorisation's status.
struct Autorizacao {
  std::string chave;          // 44 digits (infNFe's Id; the answer's chNFe)
  std::string chaveProtocolo;  // protNFe/infProt/chNFe
  std::string digest;          // the signature's DigestValue (the answer's digVal)
  std::string digVal;          // protNFe/infProt/digVal
  std::string nProt;
  int cStat = 0;
};
// Empty fields for whatever the text lacks or cannot be read.
Autorizacao autorizacaoDe(const std::string& xml);
Autorizacao autorizacaoDe(const RespostaSefaz& resposta);

// Whether two authorised documents are the same document: both carry the same key (in the note and
// in its authorisation), the same DigestValue (the signature's and digVal), the same protocol
// number, and each an authorisation with cStat 100 or 150. The authority's reply time (dhRecbto),
// xMotivo, verAplic, the infProt Id and the text around the NFe do not count: two queries of one
// authorised note answer them differently. The bytes are never compared. The signature itself is
// the acceptance rule's to check (conferir): this rule only tells one authorised note from another.
bool mesmaAutorizacao(const Autorizacao& a, const Autorizacao& b);
bool mesmoDocumento(const std::string& a, const std::string& b);

// Step (c) alone, for a note whose protocol came from the authority just now (the duplicity
// repair's query): its signature and digest hold and its certificate is the main issuer's, trusted
// and valid at dhEmi. Empty when so, else the operator's text.
std::string assinaturaDaNota(const Emitentes& e, const std::string& xml);

// Whether the text declares a DTD or an entity anywhere (no document of the authority does).
bool declaraDtd(const std::string& xml);

// The operator's texts.
std::string mensagemSefazNaoConfirma(int cStat, const std::string& xMotivo);
// "Resgatar xml"'s own, when the authority could not be asked: "Não foi possível consultar a SEFAZ:
// <motivo>. A nota não foi resgatada."
std::string mensagemSefazInacessivel(const std::string& motivo);
inline constexpr const char* kMsgResgateDtd =
    "O arquivo declara um DTD ou entidades, o que nenhum XML da SEFAZ faz: a nota não foi resgatada.";
std::string mensagemOutroConteudo(const std::string& chave);
std::string mensagemOutroProtocolo(const std::string& chave, const std::string& daSefaz, const std::string& doArquivo);
std::string mensagemAConferir(const std::string& motivoConsulta);
inline constexpr const char* kMsgDtd = "o arquivo declara um DTD ou entidades";

}  // namespace documento_autorizado
}  // namespace frontend
