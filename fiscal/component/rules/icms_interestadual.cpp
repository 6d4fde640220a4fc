/*
 * Works out the ICMS side of an exit to another state: the rate, whether the destination state's
 * share is due, and the percentage of it for a year. Each function answers from its arguments
 * alone and keeps no state. The rate looks at the origin of the good first and at the pair of
 * states second. The share is due when several tests hold together, and the overload that takes a
 * note just picks out the fields and passes them to the other.
 */
#include "fiscal/component/rules/icms_interestadual.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace fiscal {

namespace {

std::string maiusculas(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is needed: toupper is undefined for a negative char, which an
  // accented byte can be.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The two regions of the interstate rates. An exit from the first to the second pays 7 %; every
// other pair of states (within a region, or from the second to the first) pays 12 %.
constexpr std::array<std::string_view, 6> kSulSudesteSemES = {"MG", "PR", "RJ", "RS", "SC", "SP"};
constexpr std::array<std::string_view, 21> kNorteNordesteCentroOesteEES = {
    "AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MS",
    "MT", "PA", "PB", "PE", "PI", "RN", "RO", "RR", "SE", "TO"};

template <std::size_t N>
bool contem(const std::array<std::string_view, N>& lista, const std::string& uf) {
  return std::find(lista.begin(), lista.end(), uf) != lista.end();
}

}  // namespace

bool origemImportada(int origem) { return origem == 1 || origem == 2 || origem == 3 || origem == 8; }

double aliquotaInterestadual(std::string_view ufOrigem, std::string_view ufDestino, int origem) {
  if (origemImportada(origem)) return 4.0;
  // Both sides must match, so SP to BA gives 7, while BA to SP, or text that is no state, falls
  // through to 12.
  if (contem(kSulSudesteSemES, maiusculas(ufOrigem)) && contem(kNorteNordesteCentroOesteEES, maiusculas(ufDestino)))
    return 7.0;
  return 12.0;
}

bool cobraIcmsProprio(TpcnCSTIcms cst) {
  switch (cst) {
    case cst00:
    case cst10:
    case cst20:
    case cst51:
    case cst70:
    case cst90:
      return true;
    default:
      return false;
  }
}

bool icmsPelasRegrasNormais(TpcnCRT crt) { return crt == crtRegimeNormal || crt == crtSimplesExcessoReceita; }

bool partilhaDevida(TpcnCRT crt, TpcnTipoNFe tpNF, TpcnDestinoOperacao idDest, TpcnConsumidorFinal indFinal,
                    TpcnindIEDest indIEDest, TpcnCSTIcms cst) {
  return icmsPelasRegrasNormais(crt) && tpNF == tnSaida && idDest == doInterestadual && indFinal == cfConsumidorFinal &&
         indIEDest == inNaoContribuinte && cobraIcmsProprio(cst);
}

bool partilhaDevida(const nfe::NFe& n, const nfe::DetCollectionItem& item) {
  return partilhaDevida(n.Emit.CRT, n.Ide.tpNF, n.Ide.idDest, n.Ide.indFinal, n.Dest.indIEDest, item.Imposto.ICMS.CST);
}

TpcnCRT crtDoCodigo(int crt) {
  switch (crt) {
    case 2:
      return crtSimplesExcessoReceita;
    case 3:
      return crtRegimeNormal;
    case 4:
      return crtMEI;
    default:
      return crtSimplesNacional;
  }
}

int percentualPartilhaDestino(int ano) {
  if (ano < 2016) return 0;
  if (ano >= 2019) return 100;
  // Reached for 2016 to 2018 only: 2018 gives 40 + 2 * 20 = 80.
  return 40 + (ano - 2016) * 20;
}

}  // namespace fiscal
