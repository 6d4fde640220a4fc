#pragma once
// The recording of an issued note from its XML: one `nfe_dados` row with status 'S' and one
// `nfe_produto_nota` row per item, in document order; for an NFC-e of the shop's till, the sale's
// payments, receivables and stock movements too, as F9 writes them (Opcoes::lancarVenda). The
// import of issued NFC-e files, the NFC-e browser's duplicity repair and the NF-e redirect all
// record through here; what differs between them travels in Opcoes. Each recording is one
// transaction (the duplicate check, the rows and the issuer's last number together), so a failure
// leaves nothing of the note behind.
//
// The item rows are written by the item rows' one writer (frontend/dados/gravacao_item.h), whole:
// discount, taxes and codes as the issuing windows keep them (CST 20 as 2, CSOSN 102 as "2"); the
// header keeps environment, emission type and purpose as their ordinals, as the issuing windows do.
// Quantities and unit values keep every decimal the note carries.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QVariant>

#include "fiscal/nfe/nfe.h"
#include "frontend/dados/item_nota.h"

class DmDb;
namespace fiscal {
class FyxoNFe;
}

namespace frontend {

// Which rows holding the note's key make it count as already recorded.
enum class PresencaNota {
  Ignorar,         // no check: the note is recorded every time
  QualquerStatus,  // any row with the key
  Autorizada,      // only a row with status 'S'
};

// A note whose key the archive already holds under another authorised document: "A NFC-e de chave
// <chave> já tem outro XML autorizado guardado no banco de dados; este arquivo não foi registrado."
class DocumentoAutorizadoDiferente : public std::runtime_error {
 public:
  explicit DocumentoAutorizadoDiferente(const std::string& chave);
};

class RegistroNotaEmitida {
 public:
  static constexpr const char* kMsgJaExiste = "essa NFC-e já existe no sistema";

  struct Opcoes {
    PresencaNota presenca = PresencaNota::QualquerStatus;
    // The header's id; 0: the database's own, given at the insert.
    int nfeDadosId = 0;
    int cadastroId = 1;  // CADASTRO_ID (1: the default customer)
    int emitenteId = 1;  // NFE_EMITENTE_ID (1: the issuing company)
    // The direction stored whatever the note says (the redirect records an entry).
    std::optional<int> tipoNF;
    // Raise the issuer's last NFC-e number (its `nfe_info` row of model 65) to the note's number
    // when it is below it, in the same transaction; never lowered.
    bool avancarNumeroNFCe = false;
    // The authority's authorisation protocol stored with the header; none when empty.
    std::string protocolo;
    // The header's status: 'S' for a note the authority authorised; 'N' for a note recorded with
    // its key before it is sent, its outcome settled afterwards.
    std::string emitida = "S";
    // The note's authorised document (its nfeProc, byte for byte as its file holds it), stored in
    // the shop's archive with the rows, in the same transaction; none when empty. A key whose
    // archive already holds another authorised document records nothing (DocumentoAutorizadoDiferente).
    std::string documentoAutorizado;
    // The sale's other rows as F9 writes them (frontend/dados/gravacao_venda.h), in the same
    // transaction: one `nfe_pagamento` per detPag (its tPag as the payment type, vPag as the
    // value), one receivable per payment ("NFC-e <nNF>", received in full on the day of dhEmi)
    // and each item's stock movement as the till's "Incrementa o Estoque" writes it, on that day;
    // the header's IND_PAG the first payment's type. Only an NFC-e (model 65) is a sale of the
    // till: a note of another model gets its rows and nothing else (an NF-e's receivables come
    // from its invoice, in the NF-e window).
    bool lancarVenda = false;
    int usuarioId = 0;  // the receivables' USUARIO_ID: the user recording the note
    // Called for each item, in document order, before its row is written, with the item as the
    // note gives it (the product found by its code); may write rows of its own and change the
    // item's values.
    std::function<void(const fiscal::nfe::DetCollectionItem&, ItemNota&)> item;
  };

  explicit RegistroNotaEmitida(DmDb& db) : db_(db) {}

  // Records the note; its new NFE_DADOS_ID, or nothing when `presenca` found it already there
  // (nothing is written then, the number included). Throws with a clear message for a note
  // without an access key or with a CFOP that is no number, and with the database's message;
  // nothing of the note stays written then.
  std::optional<int> gravar(const fiscal::nfe::NFe& nota, const Opcoes& opcoes);

  // The 44 digits of the note's Id; throws when the Id holds no access key.
  static std::string chaveDaNota(const fiscal::nfe::NFe& nota);
  // The product whose code is `cProd` (the lowest id of those holding it); 0 when none.
  int getProduto(const std::string& cProd);
  // Whether a row of `nfe_dados` holds the key (with status 'S' when `presenca` asks for it).
  bool notaImportada(const std::string& chavenfe, PresencaNota presenca);

 private:
  int gravarCabecalho(const fiscal::nfe::NFe& nota, const std::string& chave, const Opcoes& opcoes,
                      const std::vector<std::pair<int, double>>& pagamentos);
  // The product of each item's code, as getProduto finds it, in a few queries.
  std::map<std::string, int> produtosDosItens(const fiscal::nfe::NFe& nota);
  // The item as its row keeps it, with its product, the caller's changes made.
  ItemNota itemDaNota(const fiscal::nfe::DetCollectionItem& det, int produto, const Opcoes& opcoes);

  DmDb& db_;
};

// Why a note read from its file may not be recorded as an authorised NFC-e; empty when it may. Only
// what the authority authorised is recorded: the file must be of model 65 ("Este arquivo é uma NF-e
// modelo <mod>: aqui só se registram NFC-e (modelo 65).") and carry a protNFe with status 100 or
// 150 whose chNFe is the note's key ("Esta NFC-e não tem protocolo de autorização: não pode ser
// registrada como autorizada.").
std::string motivoParaNaoRegistrarNFCe(const fiscal::nfe::NFe& nota);

// Records a processed NFC-e read from its file (one `motivoParaNaoRegistrarNFCe` allows) as
// authorised and whole: its rows with the protocol, the sale's payments, receivables (the user
// `usuarioId`'s) and stock movements, the issuer's last NFC-e number raised to its number, and the
// file's bytes (`documento`, when given) as the note's authorised document in the archive, in one
// transaction. Nothing, and nothing written, when a row of any status holds its key already: the
// note is there, sent or not, and two stations recording it at once record it once. `protocolo`:
// the authorisation's number as the authority gave it; empty: the note's own.
std::optional<int> registrarNFCeAutorizada(DmDb& db, const fiscal::nfe::NFe& nota, int usuarioId,
                                           const std::string& documento = {}, const std::string& protocolo = {});

// Clears the component's notes and reads the XML file (a bare note, one with its protocol, or one
// whose elements carry a prefix) into it; the first note. Throws the reader's message for a file
// that holds no NF-e.
const fiscal::nfe::NFe& carregarNota(fiscal::FyxoNFe& componente, const std::string& arquivo);

}  // namespace frontend
