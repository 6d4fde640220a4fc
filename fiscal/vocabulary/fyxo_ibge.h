#pragma once
// IBGE codes of Brazilian states and municipalities: the municipality of a code, the code of a
// name in a state, the municipalities of a state, and area and population statistics.
//
// The lists come from the statistics office's public data service as JSON and are mirrored in a
// local cache file ("FyxoIBGE.txt" in the install folder by default), so later runs work without
// the service. A search loads only what it needs: the cache once, the state list when fewer than
// the 27 states are known, then the municipalities of one state (or of all). Every download of
// municipalities rewrites the cache. The file holds only the states whose municipalities were
// loaded: each state's line followed by its municipalities, in code order, Windows-1252, CR LF.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/vocabulary/fyxo_http.h"
#include "fiscal/vocabulary/fyxo_ibge_cidade.h"
#include "fiscal/vocabulary/fyxo_ibge_uf.h"

namespace fiscal {

inline constexpr int CIBGE_UF_COUNT = 27;
inline constexpr std::string_view CIBGE_URL_UF = "/api/v1/localidades/estados/";
inline constexpr std::string_view CIBGE_URL_MUN = "/api/v1/localidades/municipios";
inline constexpr std::string_view CIBGE_URL_MUN_UF = "/api/v1/localidades/estados/{idUF}/municipios";
inline constexpr std::string_view CIBGE_URL_EST_MUN =
    "/api/v1/pesquisas/indicadores/{indicadores}/resultados/{idMunicipio}";
inline constexpr std::string_view CIBGE_URL_EST_UF =
    "/api/v1/pesquisas/indicadores/{indicadores}/resultados/{idUF}";
inline constexpr int CIBGE_IND_MUN_AREA = 29167;
inline constexpr int CIBGE_IND_MUN_POPULACAO = 29171;
inline constexpr int CIBGE_IND_UF_AREA = 48980;
inline constexpr int CIBGE_IND_UF_POPULACAO = 48985;
inline constexpr std::string_view CIBGE_SERVIDOR = "https://servicodados.ibge.gov.br";

// Cache lines on their way to or from the file; setting Tratado skips the file.
using TFyxoIBGELerGravarCache = std::function<void(std::vector<std::string>& ConteudoCache, bool& Tratado)>;

class FyxoIBGE : public FyxoHTTP {
 public:
  FyxoIBGE();

  // Cache file; a bare name goes into the install folder, a Windows path is mapped to this machine.
  std::string CacheArquivo = "FyxoIBGE.txt";
  // Maximum age of the cache file in whole days; 0 keeps it forever.
  int CacheDiasValidade = 0;
  // Scheme and host of the data service (the paths above follow it).
  std::string Servidor = std::string(CIBGE_SERVIDOR);

  // Name searches ignore letter case and accents. Changing it rebuilds the search keys.
  bool IgnorarCaixaEAcentos() const { return ignorarCaixaEAcentos_; }
  void setIgnorarCaixaEAcentos(bool valor);

  std::function<void(FyxoIBGE&)> OnBuscaEfetuada;
  TFyxoIBGELerGravarCache OnGravarCache;
  TFyxoIBGELerGravarCache OnLerCache;

  const FyxoIBGEUFs& ListaUFs() const { return listaUFs_; }
  const FyxoIBGECidades& ListaCidades() const { return listaCidades_; }
  // The result of the last search.
  const FyxoIBGECidades& Cidades() const { return cidades_; }

  // Searches: each clears Cidades, loads what it needs, fills Cidades with copies, calls
  // OnBuscaEfetuada and returns how many it found.
  int BuscarPorCodigo(int ACodMun);
  int BuscarPorcUF(int AcUF);
  int BuscarPorUF(std::string_view AUF);
  // Exata: the first municipality whose name equals ACidade; otherwise every one whose name
  // begins with it, in name order. An empty AUF searches every state.
  int BuscarPorNome(std::string_view ACidade, std::string_view AUF = {}, bool Exata = false);

  void ObterUFs();
  void ObterCidades();
  void ObterCidades(int ACodUF);
  void ObterCidades(std::string_view AUF);
  // The code of a state abbreviation (any letter case); -1 when unknown.
  int UFToCodUF(std::string_view AUF);

  void ObterEstatisticasUF();
  void ObterEstatisticasCidade(int ACodMunicipio);
  // ListaMunicipios: municipality codes, each followed by "|".
  void ObterEstatisticasCidades(std::string_view ListaMunicipios);
  void ObterEstatisticasCidadesUF(int ACodUF);
  void ObterEstatisticasCidadesUF(std::string_view AUF);

  void SalvarCache();
  void CarregarCache();
  void SalvarCidades(std::vector<std::string>& linhas);
  void SalvarCidades(std::ostream& saida);
  void SalvarCidades(std::string_view NomeArquivo, bool Sobrescrever);

  // Where CacheArquivo points on this machine.
  std::filesystem::path CaminhoCache() const;

 private:
  std::string ChaveBusca(std::string_view nome) const;
  void carregarEstatisticasCidades(std::string_view ListaMunicipios);
  void baixarUFs();
  void baixarCidades(const std::string& url);
  void buscaEfetuada();
  std::vector<std::string> linhasCache();

  bool ignorarCaixaEAcentos_ = false;
  bool cacheLido_ = false;
  FyxoIBGEUFs listaUFs_;
  FyxoIBGECidades listaCidades_;
  FyxoIBGECidades cidades_;
};

}  // namespace fiscal
