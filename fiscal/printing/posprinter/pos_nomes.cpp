/*
 * Translates status and model enumeration values to their names, and model names back to values.
 * Both tables are indexed by the enumeration's ordinal, so a member added or moved in the
 * enumeration needs the same change here.
 */
#include "fiscal/printing/posprinter/pos_nomes.h"

#include "platform/text.h"

namespace fiscal::printing {

namespace {

// Same order as FyxoPosTipoStatus, from stErro to stBOF; a row out of place would give a status
// another's name.
constexpr std::string_view kStatus[] = {"stErro",   "stApenasEscrita", "stPoucoPapel",  "stSemPapel",
                                        "stGavetaAberta", "stImprimindo", "stOffLine", "stTampaAberta",
                                        "stErroLeitura",  "stSlip",     "stMICR",    "stAguardandoSlip",
                                        "stTOF",          "stBOF"};

struct NomesModelo {
  std::string_view membro;
  std::string_view modeloStr;
};
// Row i belongs to the model with ordinal i. ModeloPorNome turns the row index back into the
// model.
constexpr NomesModelo kModelos[] = {
    {"ppTexto", "Texto"},           {"ppEscPosEpson", "EscPosEpson"}, {"ppEscBematech", "EscBematech"},
    {"ppEscDaruma", "EscDaruma"},   {"ppEscVox", "EscElgin"},         {"ppEscDiebold", "EscDiebold"},
    {"ppEscEpsonP2", "EscEpsonP2"}, {"ppCustomPos", "EscCustomPos"},  {"ppEscPosStar", "EscPosStar"},
    {"ppEscZJiang", "EscZJiang"},   {"ppEscGPrinter", "EscGPrinter"}, {"ppEscDatecs", "EscDatecs"},
    {"ppEscSunmi", "EscSunmi"},     {"ppExterno", ""},
};

}  // namespace

std::string_view NomeStatus(FyxoPosTipoStatus status) { return kStatus[status]; }

std::string NomesStatus(FyxoPosPrinterStatus status) {
  std::string out;
  for (int i = stErro; i <= stBOF; ++i)
    if (status.contains(static_cast<FyxoPosTipoStatus>(i))) (out += kStatus[i]) += ", ";
  return out;
}

std::string_view NomeModelo(FyxoPosPrinterModelo modelo) { return kModelos[modelo].membro; }
std::string_view ModeloStrDe(FyxoPosPrinterModelo modelo) { return kModelos[modelo].modeloStr; }

std::optional<FyxoPosPrinterModelo> ModeloPorNome(std::string_view nome) {
  const std::string_view n = platform::trimmed(nome);
  for (int i = ppTexto; i <= ppExterno; ++i) {
    const auto& m = kModelos[i];
    // Without the empty check, a blank name would match a model that has no display name.
    if (platform::equalsIgnoreCase(n, m.membro) || (!m.modeloStr.empty() && platform::equalsIgnoreCase(n, m.modeloStr)))
      return static_cast<FyxoPosPrinterModelo>(i);
  }
  return std::nullopt;
}

}  // namespace fiscal::printing
