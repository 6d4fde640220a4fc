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

// The window's GerarNFe: reads note `idnfe`, adds it to the component's notes and has the
// component generate its XML. A note without rows shows the window's message and returns false.
bool GerarNFe(DmNFE& dm, fiscal::FyxoNFe& componente, int idnfe, Ui& ui, const OpcoesMontagem& opcoes);

// "Edição da NF-e não foi iniciada Corretamente. " + line break + "Tente sair do aplicativo e
// repetir a operação."
extern const char* const kMsgEdicaoNaoIniciada;

}  // namespace frontend
