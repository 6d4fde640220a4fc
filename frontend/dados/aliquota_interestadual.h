#pragma once
// The ICMS rates of a sale from one state to another.
//
// The interstate rates are law (Senate Resolutions 22/1989 and 13/2012), the same for every shop, so
// they live as one table of the two regions in the fiscal layer (fiscal::aliquotaInterestadual),
// which the business rules checked before sending read as well: 4 % for goods of imported origin (1, 2, 3, 8);
// 7 % from the South and Southeast states (ES excepted: SP, RJ, MG, PR, SC, RS) to the North,
// Northeast and Centre-West states and ES; 12 % for every other pair.
//
// The destination state's own rates (its general internal ICMS rate and its poverty fund, the FCP)
// change with each state's laws, so the shop keeps them in the table `aliquota_uf`, which the
// window "Alíquotas por UF" edits.

#include <optional>
#include <string>
#include <vector>

class DmDb;

namespace frontend {

// The interstate ICMS rate, percent (4, 7 or 12), of an exit from `ufOrigem` to `ufDestino` (the
// two letters, any case) of a good of origin `origem` (the item's orig, 0–8). The pair is taken as
// two different states; the caller decides whether the operation is interstate.
double aliquotaInterestadual(const std::string& ufOrigem, const std::string& ufDestino, int origem);

// The interstate rate of an entry note (tpNF 0) of the shop in `ufEmitente` whose recipient is in
// `ufDestinatario`: the goods travel from the recipient's state to the shop's, so they carry the
// rate of that direction (a purchase from MG into SP is charged 12 %, not the product's internal
// rate). A return (finNFe 4) from a recipient without state registration undoes the shop's own
// sale to that state, so it takes the rate that sale carried (`devolucaoDeNaoContribuinte`).
double aliquotaInterestadualDeEntrada(const std::string& ufEmitente, const std::string& ufDestinatario, int origem,
                                      bool devolucaoDeNaoContribuinte);

// Whether `uf` is one of the 27 states' two letters (upper case).
bool ufValida(const std::string& uf);
// The 27 states in alphabetical order, as the window lists them.
const std::vector<std::string>& ufsDoBrasil();

// One row of `aliquota_uf`: percent, two decimals.
struct AliquotaUF {
  std::string uf;
  double interna = 0, fcp = 0;
};

// The row of `uf` (any case); nothing when the table has no row for it. A query error is raised as
// the database module raises it.
std::optional<AliquotaUF> aliquotaDaUF(DmDb& db, const std::string& uf);
// Every row, in the order of the letters.
std::vector<AliquotaUF> aliquotasPorUF(DmDb& db);

// "Alíquota interna de <UF> não cadastrada: Informações da NF-e → Alíquotas por UF": the refusal of
// a note to a state whose row is missing or whose internal rate is 0.
std::string msgAliquotaNaoCadastrada(const std::string& uf);
// The row of `uf` with an internal rate above 0; otherwise throws std::runtime_error with
// msgAliquotaNaoCadastrada(uf).
AliquotaUF aliquotaCadastrada(DmDb& db, const std::string& uf);

}  // namespace frontend
