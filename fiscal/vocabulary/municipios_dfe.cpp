/*
 * Finds municipality names and codes through one FyxoIBGE object that the whole process shares.
 * Both look-ups first call GetFyxoIBGE, which also resets the folder of the cache file, then
 * search and read the first entry of Cidades() only when the search reports more than zero.
 */
#include "fiscal/vocabulary/municipios_dfe.h"

#include <exception>
#include <memory>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fiscal {

namespace {

std::string nomeDoArquivo(std::string_view caminho) {
  const size_t barra = caminho.find_last_of("\\/");
  return std::string(barra == std::string_view::npos ? caminho : caminho.substr(barra + 1));
}

}  // namespace

FyxoIBGE& GetFyxoIBGE(std::string_view APathArqMun) {
  static std::unique_ptr<FyxoIBGE> compartilhado;
  if (!compartilhado) compartilhado = std::make_unique<FyxoIBGE>();
  // Only the file name survives from the current path, so repeated calls replace the folder
  // instead of stacking folders: "C:\x\cid.txt" gives "cid.txt".
  std::string arquivo = nomeDoArquivo(platform::trim(compartilhado->CacheArquivo));
  if (arquivo.empty()) arquivo = "FyxoIBGE.txt";
  const std::string pasta = platform::trim(APathArqMun);
  const auto destino = pasta.empty() ? platform::paths::installFolder() : platform::paths::fromWindows(pasta);
  // Set at every call, so a later call without a folder moves the shared object back to the
  // install folder.
  compartilhado->CacheArquivo = (destino / arquivo).string();
  return *compartilhado;
}

std::string ObterNomeMunicipio(int AcMun, std::string& AxUF, std::string_view APathArqMun, bool AGerarException) {
  AxUF.clear();
  const std::string codigo = std::to_string(AcMun);
  // The state is checked before the look-up is touched: 3550308 gives "35", the code of SP.
  if (!ValidarCodigoUF(static_cast<int>(platform::parseInt(codigo.substr(0, 2)).value_or(0)))) return {};
  try {
    FyxoIBGE& ibge = GetFyxoIBGE(APathArqMun);
    if (ibge.BuscarPorCodigo(AcMun) > 0) {
      AxUF = ibge.Cidades()[0].UF;
      return ibge.Cidades()[0].Municipio;
    }
  } catch (const std::exception& e) {
    // The XML writer asks for a missing name and lives without it; only a caller that asks for
    // the error gets it.
    if (AGerarException) throw EFyxoDFeException(e.what());
  }
  return {};
}

int ObterCodigoMunicipio(std::string_view AxMun, std::string_view AxUF, std::string_view APathArqMun) {
  FyxoIBGE& ibge = GetFyxoIBGE(APathArqMun);
  if (ibge.BuscarPorNome(AxMun, AxUF, false) > 0) return ibge.Cidades()[0].CodMunicipio;
  return 0;
}

}  // namespace fiscal
