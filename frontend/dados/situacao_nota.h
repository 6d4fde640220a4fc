#pragma once
// The state of a note (nfe_dados.EMITIDA) and the one door through which it changes. Every window
// and road moves a note by one of the functions below, each writing its state in one statement
// guarded by the states it may leave (the table of transicaoPermitida); the authorisation goes
// through the server's settling routine (vondrel_autorizar_nota), which alone stores the note's
// authorised document. A letter read from a row that this list does not know (an older
// version's, another program's) is shown as stored and never rewritten.
//
//   G  Gerada       recorded, not yet sent
//   N  Enviando     its key recorded and sent (or about to be): the authority's answer pending
//   E  Recusada     refused by the authority
//   S  Autorizada   authorised, its protocol recorded
//   C  Cancelada    its cancellation registered by the authority
//   I  Inutilizada  its number voided

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class DmDb;

enum class SituacaoNota { Gerada, Enviando, Recusada, Autorizada, Cancelada, Inutilizada };

inline constexpr SituacaoNota kSituacoesNota[] = {SituacaoNota::Gerada,     SituacaoNota::Enviando,
                                                   SituacaoNota::Recusada,   SituacaoNota::Autorizada,
                                                   SituacaoNota::Cancelada,  SituacaoNota::Inutilizada};

// The column's letter of a state.
constexpr char letraDaSituacao(SituacaoNota s) {
  switch (s) {
    case SituacaoNota::Gerada: return 'G';
    case SituacaoNota::Enviando: return 'N';
    case SituacaoNota::Recusada: return 'E';
    case SituacaoNota::Autorizada: return 'S';
    case SituacaoNota::Cancelada: return 'C';
    case SituacaoNota::Inutilizada: return 'I';
  }
  return '?';
}
// The letter as text ("S").
inline std::string textoDaSituacao(SituacaoNota s) { return std::string(1, letraDaSituacao(s)); }
// The letter quoted for a statement ("'S'"), so a query names the state by the enumeration.
inline std::string sqlDaSituacao(SituacaoNota s) { return std::string("'") + letraDaSituacao(s) + "'"; }

// The states quoted as a list for `in` ("('S', 'C')").
inline std::string sqlDasSituacoes(std::initializer_list<SituacaoNota> lista) {
  std::string r = "(";
  for (const SituacaoNota s : lista) r += (r.size() > 1 ? ", " : "") + sqlDaSituacao(s);
  return r + ")";
}
// A statement's expression naming the state of `coluna` in words, as nomeDaSituacao does.
std::string sqlNomeDaSituacao(const std::string& coluna);

// The state a stored text names, exactly as stored (no blanks trimmed, letter case kept); none for
// an empty column or a text this list does not know.
inline std::optional<SituacaoNota> situacaoDaLetra(std::string_view texto) {
  for (const SituacaoNota s : kSituacoesNota)
    if (texto.size() == 1 && texto[0] == letraDaSituacao(s)) return s;
  return std::nullopt;
}
// Whether the stored text is state `s`.
inline bool ehSituacao(std::string_view texto, SituacaoNota s) { return situacaoDaLetra(texto) == s; }
// Authorised or cancelled: a note whose document the authority holds, its fiscal columns fixed.
inline bool emitidaPelaSefaz(std::string_view texto) {
  const auto s = situacaoDaLetra(texto);
  return s == SituacaoNota::Autorizada || s == SituacaoNota::Cancelada;
}
// How a list shows a state: its name, or the stored text for a letter this list does not know.
std::string nomeDaSituacao(std::string_view texto);

// What each road does to a note.
enum class TransicaoNota {
  Gerar,       // marcarGerada
  Enviar,      // marcarEnviando
  Autorizar,   // marcarAutorizada (also the recovery of a note recorded later from its file)
  Recusar,     // marcarRecusada
  Cancelar,    // marcarCancelada
  Inutilizar,  // marcarInutilizada
  Renumerar,   // renumerar
};

// Whether a note in state `de` (none: an empty column or an unknown letter) may take transition
// `t`. An authorised, cancelled or voided note leaves its state only by the cancellation (S to C).
bool transicaoPermitida(TransicaoNota t, std::optional<SituacaoNota> de);

// Each function writes the row `id` in one statement, inside the caller's transaction when one is
// open, only from the states transicaoPermitida lets it leave; it returns whether the row changed
// (false: the row is in another state, or gone).
// Numbered, not sent.
bool marcarGerada(DmDb& db, long long id);
// Its key recorded before sending ('N'); `protocolo`, when given, recorded with it.
bool marcarEnviando(DmDb& db, long long id, const std::string& chave, const std::string* protocolo = nullptr);
// Refused by the authority ('E').
bool marcarRecusada(DmDb& db, long long id);
// Cancelled ('C', cancelada 'S'): the note of key `chave`, authorised.
bool marcarCancelada(DmDb& db, const std::string& chave);
// Voided ('I', cancelada 'S').
bool marcarInutilizada(DmDb& db, long long id);
// Takes number `numero` (a note not yet authorised), and its sale's receivables the text
// "NFC-e <numero>".
bool renumerar(DmDb& db, long long id, long long numero);

// The authorised document of a note, as the settling stores it.
struct DocumentoAutorizado {
  std::string chave;      // 44 digits
  std::string protocolo;  // the authority's nProt
  std::string digest;     // the DigestValue of the note's signature (the protocol's digVal)
  std::string xml;        // the nfeProc
};

// What the settling found in the archive's slot of the key.
enum class Assentamento {
  Guardado,  // the document stored now
  Ligado,    // the slot held this very document already (the same bytes, or the same protocol and digest)
};

// The server refused the settling: the archive holds another authorised document for the key.
// "O banco guarda outro documento autorizado para a chave <chave>; a nota não foi registrada como
// autorizada." (the server's text).
class OutroDocumentoAutorizado : public std::runtime_error {
 public:
  explicit OutroDocumentoAutorizado(const std::string& chave);
  const std::string& chave() const { return chave_; }

 private:
  std::string chave_;
};
std::string mensagemOutroDocumento(const std::string& chave);

// The server refused the settling because the note is authorised, cancelled or voided already
// (another station settled it, or a query of a settled note): the note keeps its state.
class NotaJaEmitida : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Authorised ('S'), through the server's settling routine: the note `id` holding `d.chave`, not
// yet authorised, cancelled or voided, takes the protocol and its document takes the archive's
// slot, in one statement. Throws OutroDocumentoAutorizado when the slot holds another document
// (nothing changed), NotaJaEmitida for a note already authorised, cancelled or voided (nothing
// changed), DbError for any other refusal, std::invalid_argument for a document the
// archive cannot keep.
Assentamento marcarAutorizada(DmDb& db, long long id, const DocumentoAutorizado& d);
// Authorised without a document to keep (a note whose signed version this station no longer
// has): the row alone, from a state not yet authorised.
bool marcarAutorizadaSemDocumento(DmDb& db, long long id, const std::string& chave, const std::string& protocolo);
