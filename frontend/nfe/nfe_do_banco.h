#pragma once
// The NF-e built from the database: the rows of the fiscal data module's qryNfeEnvia (one per
// item, header, issuer, recipient and totals repeated on each) and the note's freight row become
// one note tree. Database codes become layout values here and nowhere else.
//
// What the authority re-adds must add up: the note's freight, insurance and other expenses are
// spread over the items in proportion to their product value (the last item taking the cents
// left), the totals are the sums of what the items carry, and vNF follows the layout's formula.

#include <QSqlRecord>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/nfe/nfe.h"
#include "platform/datetime.h"

class DmNFE;
class Ui;

namespace fiscal {
class FyxoNFe;
}

namespace frontend {

struct OpcoesMontagem {
  platform::DateTime agora;  // the document's emission and exit date and time
  // Draws the numeric code (GerarCodigoDFe's draw); empty: the routine's own random draw.
  std::function<int(int limite)> sorteio;
};

// Fills `nota` (a fresh tree) from the rows of one note; `frete` is the note's freight row when
// it has one. `linhas` must not be empty.
void montarNFe(const std::vector<QSqlRecord>& linhas, const std::optional<QSqlRecord>& frete,
               fiscal::nfe::NFe& nota, const OpcoesMontagem& opcoes);

// Whether a build of the note from `linhas` at `opcoes.agora` makes the key `chave` (its parts:
// issuer, state, model, series, number, year and month of emission, emission type, as they are
// now on the rows, with the key's own numeric code).
bool montagemMantemChave(const std::vector<QSqlRecord>& linhas, const std::string& chave, const OpcoesMontagem& opcoes);

// The recipient's state registration (indIEDest and IE): the person's INSCEST; RG only when INSCEST
// is empty and RG holds a registration valid for `uf` or "ISENTO". A company with a registration is
// a taxpayer with its digits; without one, or "ISENTO", exempt; a natural person or a foreign
// recipient is no taxpayer. Throws std::runtime_error "Inscrição estadual de NOME: …" (the
// validator's message) for an INSCEST that is not valid for `uf`.
struct InscricaoDestinatario {
  fiscal::TpcnindIEDest indIEDest = fiscal::inNaoContribuinte;
  std::string IE;
};
InscricaoDestinatario inscricaoDestinatario(int tipoPessoa, const std::string& inscest, const std::string& rg,
                                            const std::string& uf, const std::string& nome);

// The window's GerarNFe: reads note `idnfe`, adds it to the component's notes and has the
// component generate its XML. A note without rows shows the window's message and returns false.
bool GerarNFe(DmNFE& dm, fiscal::FyxoNFe& componente, int idnfe, Ui& ui, const OpcoesMontagem& opcoes);

// "Edição da NF-e não foi iniciada Corretamente. " + line break + "Tente sair do aplicativo e
// repetir a operação."
extern const char* const kMsgEdicaoNaoIniciada;

}  // namespace frontend
