#pragma once
// The voiding of document numbers at the tax authority, one road for both browsers: the NF-e's
// (model 55, the issuer's NF-e numbering) and the NFC-e's (model 65, the tills' numbering). The
// dialog "Inutilizar Numeração" takes the range and the justification, the range is checked under
// the lock of the issuer's numbering of the model, the operator is asked, the request goes out,
// and only after the authority's 102 do the range's refused or never sent rows turn 'I' (cancelled
// too), their stock and receivables given back, the log row written and the processed voiding
// kept in the shop's archive, in one transaction.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/window_args.h"
#include "frontend/vis/numeracao_livre.h"
#include "platform/datetime.h"

struct AppContext;
class DmNFE;
class Ui;
namespace fiscal {
class FyxoNFe;
}

namespace frontend::vis {

inline constexpr int kModeloNFe = 55;
inline constexpr int kModeloNFCe = 65;
// The issuer's numbering row (NFE_INFO.TIPOIMPRESSAO) of a model: 1 for the NF-e, 4 for the NFC-e.
inline int tipoDaNumeracao(int modelo) { return modelo == kModeloNFCe ? 4 : 1; }
// "NF-e" or "NFC-e", as the refusals name the documents.
inline const char* nomeDoModelo(int modelo) { return modelo == kModeloNFCe ? "NFC-e" : "NF-e"; }

// What a browser asks to void: whose numbers and what the dialog proposes.
struct PedidoInutilizacao {
  int emitente = 1;
  int modelo = kModeloNFCe;
  std::string cnpj;  // the issuer's, as the request carries it
  int ano = 0;       // the year the request names
  int serie = 1;     // proposed in the dialog
  long long de = 0, ate = 0;
};

// Where the browser keeps and shows the authority's reply: its memo and its reply viewer.
struct MemoDaJanela {
  std::function<void()> limpar;
  std::function<void(const std::string&)> adicionarLinha;
  std::function<void(const std::string&)> mostrarResposta;  // the browser's LoadXML
  std::function<std::string()> texto;                       // the whole memo, for the log row
};

struct ResultadoInutilizacao {
  // Why the dialog's range or justification was refused (nothing sent); empty when it was not.
  std::string recusa;
  bool enviada = false;      // the request went out (and the authority answered)
  bool inutilizada = false;  // the authority answered 102
};

// The rows of [de, ate] of the issuer's model and series that a voiding turns 'I': refused ('E')
// or never sent ('G').
std::vector<long long> linhasInutilizaveis(AppContext& ctx, int emitente, int modelo, int serie, long long de,
                                           long long ate);

// The whole voiding as the browsers' "Inutilizar Numeração" runs it (the level and the station
// checked by the caller). Errors of the service other than the authority's refusal are raised.
ResultadoInutilizacao inutilizarNumeracao(AppContext& ctx, DmNFE& dm, Ui& ui, fiscal::FyxoNFe& nfe,
                                          const PedidoInutilizacao& pedido, const MemoDaJanela& memo);

// "Numeração não utilizada" of either browser: the period's unused numbers of the model, kept in
// `faixas`, listed in their window ("Não há numeração não utilizada de <início> a <fim>." when there
// are none). The range the operator picks there, as a voiding to ask for (the range proposed,
// the issuer's CNPJ, the year of the period's end), when the user may void numbers (`acao`, the
// browser's act of niveis_acesso: otherwise the program's level text is shown); nothing when the
// window was closed or the voiding refused.
std::optional<PedidoInutilizacao> escolherFaixaLivre(AppContext& ctx, Ui& ui, int modelo, const platform::Date& inicio,
                                                     const platform::Date& fim, std::vector<FaixaLivre>& faixas,
                                                     const char* acao);

}  // namespace frontend::vis
