/*
 * Starts each new note with Brazil as both parties' country.
 */
#include "fiscal/nfe/nfe.h"

namespace fiscal::nfe {

NFe::NFe() {
  infNFe.Versao = 0;
  for (Endereco* e : {&Emit.EnderEmit, &Dest.EnderDest}) {
    e->xPais = "BRASIL";
    e->cPais = 1058;
  }
}

}  // namespace fiscal::nfe
