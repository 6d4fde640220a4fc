#pragma once
// The authority's business rules run on a built note before anything is numbered for good or sent:
// the point of sale's F9, the NF-e window's "&Gravar e Enviar" and every resend from the notes'
// lists. The refusal is told in the clerk's words, one line per fault.

#include <string>
#include <vector>

#include "fiscal/component/rules/validador_regras.h"
#include "frontend/dados/item_nota.h"
#include "fiscal/nfe/nfe.h"
#include "platform/datetime.h"

class DmNFE;

namespace frontend {

// What the rules read of the issuer, taken from the note itself: its state, environment and
// emission type; the authority is taken to receive it five minutes after `montagem` (the build's
// time, the note's emission time), on the note's own clock: `montagem`, this machine's clock
// reading, is moved to the offset the note's dhEmi carries (the issuer's state's).
fiscal::regras::ParametrosRegras parametrosDasRegras(const fiscal::nfe::NFe& nota, const platform::DateTime& montagem);
// The same with a zoned time (the note's own dhEmi), moved from its own offset.
fiscal::regras::ParametrosRegras parametrosDasRegras(const fiscal::nfe::NFe& nota,
                                                     const fiscal::DataHoraFuso& montagem);

// Empty when every rule passes; otherwise "A nota não pode ser enviada: a SEFAZ a recusaria." and
// one line per fault: "Item 1 (PRODUTO X): 777 - Obrigatória a informação do NCM completo" for an
// item's rule, "NNN - text" for the note's.
// `aviso`, when given, gets the rules' warnings, which refuse nothing (kMsgAvisoPelasRegras and one
// line per warning, "Item 1 (PRODUTO X): 806 - Operação com ICMS-ST sem informação do CEST"; empty
// when there is none): the window shows it and sends the note.
std::string recusaPelasRegras(const fiscal::nfe::NFe& nota, const fiscal::regras::ParametrosRegras& parametros,
                              std::string* aviso = nullptr);

// The validator's own text (its header line and one "NNN-Rejeição: text [nItem: N]" line per
// fault) in the clerk's words, the items named by their description.
std::string textoDaRecusa(const fiscal::nfe::NFe& nota, const std::string& erros);

extern const char* const kMsgRecusaPelasRegras;  // "A nota não pode ser enviada: a SEFAZ a recusaria."
extern const char* const kMsgAvisoPelasRegras;   // "A nota será enviada, mas confira:"

// Before a note is numbered or sent (the point of sale's F9, the NF-e window's "&Gravar e
// Enviar"), each item's product as it is recorded now, read as every sale road reads it
// (lerTributosProduto, the one rule of a sellable record) under the issuer's regime `crt`: empty
// when every product can be sold as recorded (a product that no longer exists is the item's own
// affair); otherwise the first refusal as the sale roads tell it ("O produto DESCRICAO não pode ser
// vendido como está cadastrado: <the editor's text> Corrija o cadastro do produto."). Items saved
// before the record went wrong, or before the rule existed, meet it here.
std::string recusaDosCadastros(DmNFE& dm, const std::vector<ItemNota>& itens, int crt);

}  // namespace frontend
