#pragma once
// The one document builder: the rows of the fiscal data module's qryNfeEnvia (one per item,
// header, issuer, recipient and totals repeated on each) become one note tree, an NF-e (model 55,
// with the note's freight row) or the NFC-e of a sale (model 65, with the sale's payment rows).
// Database codes become layout values here and nowhere else; issuer, items, taxes and totals are
// read the same way for both models, and only what the consumer note itself fixes differs (its
// model, receipt print, final consumer in person, recipient without registration, no transport
// volume, its payments).
//
// Each item's value is valorDoItem over the row's quantity, price and line discount; its PIS and
// COFINS come from the row's situation and rate through calcularPis/calcularCofins over its net
// value; its CFOP is the row's; its CEST the product's (prod_cest, none when empty); its vTotTrib
// the issuer's approximate rates (trib_fed, trib_est) over its value in the document
// (tributosAproximados), none when both rates are 0, and the total their sum. The series is the
// note row's, which the windows copy from the issuer's numbering row and under which the number
// was taken (1 when it holds none).
//
// What the authority re-adds must add up: the note's freight, insurance and other expenses are
// spread over the items in proportion to their product value (ratearDespesas, the one spreading
// the window's figures use too), the totals are the sums of what the items carry, and vNF follows the layout's formula.

#include <QSqlRecord>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fiscal/nfe/nfe.h"
#include "frontend/dados/operacao_da_nota.h"
#include "platform/datetime.h"

namespace frontend {

// One payment of a sale (a row of nfe_pagamento): the payment type's id, which is its layout code,
// and the amount.
struct PagamentoNota {
  int NFE_TIPOPAG_ID = 0;
  double VALOR = 0;
};

// An NF-e's invoice (its nfe_fatura row) and the invoice's instalments (its nfe_duplicata rows),
// in due-date order.
struct DuplicataNota {
  platform::Date vencimento;
  double valor = 0;
};
struct FaturaNota {
  std::string numero;  // NUM_FATURA
  double valorOriginal = 0, desconto = 0;
  std::vector<DuplicataNota> duplicatas;
};

constexpr int kModeloNFe = 55, kModeloNFCe = 65;

struct OpcoesMontagem {
  // The document's emission and exit date and time: the instant this machine's clock reads (its
  // wall-clock time in the machine's zone), written as the issuer's state's wall clock shows it,
  // with that state's offset.
  platform::DateTime agora;
  // Draws the numeric code (GerarCodigoDFe's draw); empty: the routine's own random draw.
  std::function<int(int limite)> sorteio;
  int modelo = kModeloNFe;  // kModeloNFe or kModeloNFCe
  // The NFC-e's payments, one entry each, in their order (the build from the database reads the
  // note's own when empty).
  std::vector<PagamentoNota> pagamentos{};
  // The NF-e's invoice with its instalments (the build from the database reads the note's own). A
  // note sold in instalments carries them in cobr (fat: nFat, vOrig, vDesc, vLiq = vOrig − vDesc;
  // one dup per instalment numbered 001, 002, … with its due date and value in cents), and its
  // payment is a sale on credit (detPag/indPag 1) of the note's whole value. Without instalments
  // there is no cobr.
  std::optional<FaturaNota> fatura{};
  // `agora` already is the issuer's wall-clock time (a stored emission date read back), so it is
  // only given the state's offset, not moved.
  bool agoraNaZonaDoEmitente = false;
  // The note went out already and is read back for the books: an item row without a PIS/COFINS
  // situation reads as the document carried it (01), where a note about to be sent is refused.
  bool notaEmitida = false;
};

// The instant `agora` of this machine's clock as the wall clock of the issuer's state `uf` shows
// it, with that state's offset: what the notes carry as dhEmi and dhSaiEnt, and what the
// authority's time checks compare them with.
fiscal::DataHoraFuso momentoDoEmitente(const platform::DateTime& agora, const std::string& uf);

// Fills `nota` (a fresh tree) from the rows of one note; `frete` is the note's freight row when
// it has one (an NFC-e carries none). The NF-e's indFinal is the row's ind_final, a return's as a
// sale's, and 1 for a recipient without state registration within the country; an item due the
// destination state's share (partilhaDevida) carries its ICMSUFDest group at the rates the rows
// join from aliquota_uf (dest_aliq_interna, dest_aliq_fcp), and the totals its sums. Throws EdicaoNaoIniciada when `linhas` is empty, and
// std::runtime_error with a clear text for an issuer postal code without its 8 digits, for a
// stored amount past the money range (naming its field), for a tax record that cannot be read
// (TributoInvalido, naming the product and the code) and with msgAliquotaNaoCadastrada when a share is
// due to a state whose internal rate is not in the table (or is 0).
void montarNFe(const std::vector<QSqlRecord>& linhas, const std::optional<QSqlRecord>& frete,
               fiscal::nfe::NFe& nota, const OpcoesMontagem& opcoes);

// Whether a build of the note from `linhas` at `opcoes.agora` makes the key `chave` (its parts:
// issuer, state, model, series, number, year and month of emission, emission type, as they are
// now on the rows, with the key's own numeric code).
bool montagemMantemChave(const std::vector<QSqlRecord>& linhas, const std::string& chave, const OpcoesMontagem& opcoes);

// The recipient's state registration (inscricaoDestinatario) is the operation's rule, in
// frontend/dados/operacao_da_nota.h.

// "Edição da NF-e não foi iniciada Corretamente. " + line break + "Tente sair do aplicativo e
// repetir a operação."
extern const char* const kMsgEdicaoNaoIniciada;
// What montarNFe throws for a note without rows, with kMsgEdicaoNaoIniciada: the windows tell it
// as it is, before anything else.
class EdicaoNaoIniciada : public std::runtime_error {
 public:
  EdicaoNaoIniciada() : std::runtime_error(kMsgEdicaoNaoIniciada) {}
};

}  // namespace frontend
