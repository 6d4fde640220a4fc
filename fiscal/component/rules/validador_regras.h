#pragma once
// The tax authority's business rules applied to one note before it is sent: every rule that fails
// adds its rejection message, in the authority's own wording, as one line of a text, so the
// operator can correct the note before any exchange with the authority. The rules read the note's
// tree and a few of its component's settings; they change nothing and never raise.

#include <string>

#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/datetime.h"

namespace fiscal::regras {

// What the rules read besides the note.
struct ParametrosRegras {
  TpcnTipoEmissao FormaEmissao = teNormal;  // Configuracoes.Geral.FormaEmissao
  TpcnTipoAmbiente Ambiente = taHomologacao;  // Configuracoes.WebServices.Ambiente
  int UFCodigo = 0;                          // Configuracoes.WebServices.UFCodigo
  // The moment the authority is taken to receive the note: the component's current time in its
  // web-service time zone plus five minutes.
  platform::DateTime R;
};

// The failed rules' messages, each ended by CR LF, behind the header line naming the note's
// number; empty when every rule passed. A rule the authority applies only to some goods, states
// or dates refuses nothing where the program cannot tell: its line goes to `avisos` instead
// ("806 - Operação com ICMS-ST sem informação do CEST [nItem: 1]", each ended by CR LF, no header;
// empty when there is none), and the note passes.
std::string ValidarRegrasdeNegocios(const nfe::NFe& nota, const ParametrosRegras& parametros,
                                    std::string* avisos = nullptr);

// True when the access key in infNFe.ID agrees with the note's fields (state, year and month of
// emission, issuer, model, series, number, emission type, numeric code); the check digit is left
// to ValidarChave.
bool ValidarConcatChave(const nfe::NFe& nota);

}  // namespace fiscal::regras
