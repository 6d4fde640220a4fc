#pragma once
// The ICMS of an exit to another state as the law sets it, in one place: the note's builder takes
// the rate and decides the destination state's share with these functions, and the business rules
// run before sending check a note against the same ones, so the two never disagree.
//
// The interstate rates are law (Senate Resolutions 22/1989 and 13/2012), the same for every shop:
// 4 % for goods of imported origin (1, 2, 3, 8); 7 % from the South and Southeast states (ES
// excepted: SP, RJ, MG, PR, SC, RS) to the North, Northeast and Centre-West states and ES; 12 % for
// every other pair.

#include <string_view>

#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"

namespace fiscal {

// Origins of an imported good or of one made here with more than 40 % imported content: 1, 2, 3, 8.
bool origemImportada(int origem);

// The interstate ICMS rate, percent (4, 7 or 12), of an exit from `ufOrigem` to `ufDestino` (the
// two letters, any case) of a good of origin `origem` (0–8). The pair is taken as two different
// states; the caller decides whether the operation is interstate.
double aliquotaInterestadual(std::string_view ufOrigem, std::string_view ufDestino, int origem);

// The groups that carry the operation's own ICMS (base, rate, value): CST 00, 10, 20, 51, 70, 90.
bool cobraIcmsProprio(TpcnCSTIcms cst);

// The issuer pays its ICMS by the normal rules: the normal regime (CRT 3) and the Simples Nacional
// over the revenue sub-limit (CRT 2), whose ICMS leaves the Simples. Such an issuer charges the
// interstate rate on an exit to another state and owes the destination state's share; an issuer of
// the Simples Nacional (CRT 1) or MEI pays its ICMS inside the Simples and does neither.
bool icmsPelasRegrasNormais(TpcnCRT crt);

// The destination state's share (EC 87/2015, ICMS Agreement 236/2021) is due, in the item's
// ICMSUFDest group, exactly on an exit (tpNF 1) to another state (idDest 2) for a final consumer
// (indFinal 1) who is no ICMS taxpayer (indIEDest 9), by an issuer that pays its ICMS by the normal
// rules (CRT 2 or 3), for an item whose CST charges its own ICMS.
bool partilhaDevida(TpcnCRT crt, TpcnTipoNFe tpNF, TpcnDestinoOperacao idDest, TpcnConsumidorFinal indFinal,
                    TpcnindIEDest indIEDest, TpcnCSTIcms cst);
// The same, read from the note's header, issuer and recipient and the item's CST: the builder asks
// it of the note it is building, the rules (694) of the note they check.
bool partilhaDevida(const nfe::NFe& nota, const nfe::DetCollectionItem& item);

// The issuer's regime code as the issuer's record keeps it (1 Simples Nacional, 2 Simples over the
// revenue sub-limit, 3 normal regime, 4 MEI); any other number reads as the Simples Nacional.
TpcnCRT crtDoCodigo(int crt);

// The destination state's percentage of the share in the year of emission (EC 87/2015, transition):
// 40 in 2016, 60 in 2017, 80 in 2018, 100 from 2019; 0 before 2016, when there was no share.
int percentualPartilhaDestino(int ano);

}  // namespace fiscal
