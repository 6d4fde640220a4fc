/*
 * Answers searches for Brazilian municipalities from lists held in memory, filling those lists
 * from a cache first and from the IBGE web service when something is missing. A search makes sure
 * its state is loaded, sorts the shared list by code or by name, finds its place by binary search
 * and copies the matches into the result list. Each state carries a flag saying that its
 * municipalities are in memory; the flag prevents repeated downloads and duplicate entries.
 * Because searches, statistics and saving all re-sort the same list, an index into it does not
 * survive a call to another method.
 */
#include "fiscal/vocabulary/fyxo_ibge.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include "fiscal/vocabulary/fyxo_ibge_exception.h"
#include "fiscal/vocabulary/fyxo_ibge_json.h"
#include "fiscal/vocabulary/remover_acentos.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "platform/atomic_file_writer.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// Municipality codes sent per statistics request. At 7 digits and a bar each, a full batch adds
// 200 characters to the URL.
constexpr size_t LoteEstatisticas = 25;

std::string doisDigitos(int n) { return texto::preencherEsquerda(std::to_string(n), 2); }

std::string comIndicadores(std::string_view modelo, int area, int populacao, std::string_view chave,
                           std::string_view valor) {
  // With the municipality indicators this gives ".../indicadores/29167|29171/resultados/...", so
  // one request brings both area and population.
  std::string url = platform::replaceAll(modelo, "{indicadores}", std::to_string(area) + "|" + std::to_string(populacao));
  return platform::replaceAll(url, chave, valor);
}

std::string juntarLinhas(const std::vector<std::string>& linhas) {
  std::string texto;
  for (const auto& l : linhas) {
    texto += l;
    texto += "\r\n";
  }
  return platform::utf8ToCp1252(texto);
}

std::vector<std::string> separarLinhas(std::string_view texto) {
  std::vector<std::string> out;
  size_t inicio = 0;
  // A final line break does not produce an extra empty line, but blank lines in the middle are
  // kept: "a\r\n\r\nb\r\n" gives "a", "" and "b".
  while (inicio < texto.size()) {
    size_t fim = texto.find('\n', inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    std::string_view linha = texto.substr(inicio, fim - inicio);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    out.emplace_back(linha);
    inicio = fim + 1;
  }
  return out;
}

void gravarArquivo(const std::filesystem::path& caminho, const std::vector<std::string>& linhas) {
  // A bare file name has an empty parent path, and then there is no folder to create.
  if (caminho.has_parent_path()) std::filesystem::create_directories(caminho.parent_path());
  platform::AtomicFileWriter w(caminho);
  w.write(juntarLinhas(linhas));
  w.commit();
}

// Whole days since the file was last written.
int64_t idadeEmDias(const std::filesystem::path& caminho) {
  const auto idade = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(caminho);
  // Both steps round down: 47 hours count as 1 day, 48 hours as 2.
  return std::chrono::duration_cast<std::chrono::hours>(idade).count() / 24;
}

}  // namespace

FyxoIBGE::FyxoIBGE() { VersaoTLS = 12; }

void FyxoIBGE::setIgnorarCaixaEAcentos(bool valor) {
  if (valor == ignorarCaixaEAcentos_) return;
  ignorarCaixaEAcentos_ = valor;
  // Makes the next ObterUFs read the cache again. The new setting must already be stored at this
  // point, because ChaveBusca reads it while the keys are rebuilt below.
  cacheLido_ = false;
  // Municipalities already in memory get their keys now: without a cache file to read again they
  // would keep keys of the other kind and never be found.
  listaCidades_.RefazerChaves([this](std::string_view nome) { return ChaveBusca(nome); });
}

// Builds both the stored keys and the key of the searched name. The two must go through this same
// function, or the comparisons in BuscarPorNome would not match.
std::string FyxoIBGE::ChaveBusca(std::string_view nome) const {
  if (!ignorarCaixaEAcentos_) return std::string(nome);
  return platform::lower(TiraAcentos(nome));
}

std::filesystem::path FyxoIBGE::CaminhoCache() const {
  const std::string nome = platform::trim(CacheArquivo);
  // A backslash marks a Windows path, and a name with only forward slashes is used as it stands. A
  // blank name would end up as the install folder itself, so SalvarCache and CarregarCache test
  // for that before calling.
  if (nome.find('\\') != std::string::npos) return platform::paths::fromWindows(nome);
  if (nome.find('/') == std::string::npos) return platform::paths::installFolder() / nome;
  return nome;
}

void FyxoIBGE::buscaEfetuada() {
  if (OnBuscaEfetuada) OnBuscaEfetuada(*this);
}

// ---- searches ----

int FyxoIBGE::BuscarPorCodigo(int ACodMun) {
  cidades_.Clear();
  if (ACodMun == 0) throw EFyxoIBGEException("Código do Município deve ser informado");
  const std::string texto = std::to_string(ACodMun);
  // The first two digits of a municipality code are its state: 3550308 loads state 35. A prefix
  // that is no known state makes ObterCidades raise.
  ObterCidades(static_cast<int>(platform::parseInt(texto.substr(0, 2)).value_or(0)));
  listaCidades_.SortByCodigo();
  const size_t i = listaCidades_.LowerBoundCodigo(ACodMun);
  // The lower bound is the next higher code when the wanted one is absent, so equality has to be
  // checked. An unknown code in a valid state gives 0 results, not an error.
  if (i < listaCidades_.size() && listaCidades_[i].CodMunicipio == ACodMun) cidades_.Copy(listaCidades_[i]);
  buscaEfetuada();
  return static_cast<int>(cidades_.size());
}

int FyxoIBGE::BuscarPorcUF(int AcUF) {
  cidades_.Clear();
  ObterCidades(AcUF);
  listaCidades_.SortByCodigo();
  // Codes of state 35 lie from 3500000 up to, but not including, 3600000.
  const int64_t limite = (static_cast<int64_t>(AcUF) + 1) * 100000;
  for (size_t i = listaCidades_.LowerBoundCodigo(AcUF * 100000);
       i < listaCidades_.size() && listaCidades_[i].CodMunicipio < limite; ++i)
    if (listaCidades_[i].CodUF == AcUF) cidades_.Copy(listaCidades_[i]);
  buscaEfetuada();
  return static_cast<int>(cidades_.size());
}

// An unknown abbreviation becomes -1 and is then refused by ObterCidades as an invalid state code.
int FyxoIBGE::BuscarPorUF(std::string_view AUF) { return BuscarPorcUF(UFToCodUF(platform::trim(AUF))); }

int FyxoIBGE::BuscarPorNome(std::string_view ACidade, std::string_view AUF, bool Exata) {
  cidades_.Clear();
  const std::string nome = platform::trim(ACidade);
  if (nome.empty()) throw EFyxoIBGEException("Nome do Município deve ser informado");

  int codUF = 0;
  const std::string uf = platform::trim(AUF);
  if (!uf.empty()) {
    codUF = UFToCodUF(uf);
    if (codUF < 0) throw EFyxoIBGEException("UF " + std::string(AUF) + " não encontrada");
    ObterCidades(codUF);
  } else {
    ObterCidades();
  }

  const std::string chave = ChaveBusca(nome);
  listaCidades_.SortByNome();
  // In key order all names sharing a prefix stand together from the lower bound on, so the first
  // one that does not match ends the search.
  for (size_t i = listaCidades_.LowerBoundNome(chave); i < listaCidades_.size(); ++i) {
    const FyxoIBGECidade& c = listaCidades_[i];
    const bool casa = Exata ? c.MunicipioIdx == chave : c.MunicipioIdx.starts_with(chave);
    if (!casa) break;
    // A namesake in another state is passed over without stopping, so an exact search still
    // reaches the one in the requested state. With no state given, an exact search takes the first
    // namesake.
    if (codUF == 0 || c.CodUF == codUF) {
      cidades_.Copy(c);
      if (Exata) break;
    }
  }
  buscaEfetuada();
  return static_cast<int>(cidades_.size());
}

// ---- loading ----

void FyxoIBGE::ObterUFs() {
  if (!cacheLido_) CarregarCache();
  // A cache holding only some states falls short of 27, so the complete state list is still
  // downloaded.
  if (listaUFs_.size() >= static_cast<size_t>(CIBGE_UF_COUNT)) return;

  // States whose municipalities are in memory (from the cache, or kept through a state list that
  // failed to download): they stay loaded, so they are neither downloaded nor added twice.
  std::set<std::string> carregadas;
  for (const auto& uf : listaUFs_)
    if (uf.CidadesCarregadas) carregadas.insert(uf.UF);
  for (const auto& c : listaCidades_) carregadas.insert(c.UF);
  listaUFs_.Clear();
  baixarUFs();
  // Freshly downloaded states arrive without the flag, so it is restored by abbreviation. If the
  // download raised, the state list stays empty and the next call tries again.
  for (auto& uf : listaUFs_)
    if (carregadas.count(uf.UF) > 0) uf.CidadesCarregadas = true;
}

void FyxoIBGE::baixarUFs() {
  LimparRequisicao();
  AdicionarCabecalho("Accept-Encoding", "deflate, gzip");
  HTTPGet(Servidor + std::string(CIBGE_URL_UF));
  for (auto& uf : ibge_json::LerUFs(RespostaTexto())) listaUFs_.Add(std::move(uf));
}

void FyxoIBGE::baixarCidades(const std::string& url) {
  LimparRequisicao();
  HTTPGet(url);
  // The whole reply is parsed before anything is added, so a failed request or an invalid reply
  // leaves the list as it was.
  auto cidades = ibge_json::LerCidades(RespostaTexto());
  for (auto& c : cidades) {
    // The parser leaves the search key empty; without this line name searches would miss the
    // municipality.
    c.MunicipioIdx = ChaveBusca(c.Municipio);
    listaCidades_.Add(std::move(c));
  }
}

void FyxoIBGE::ObterCidades() {
  ObterUFs();
  // A single missing state is enough to download the whole country again, replacing what was
  // loaded state by state.
  const bool falta = std::any_of(listaUFs_.begin(), listaUFs_.end(), [](const auto& uf) { return !uf.CidadesCarregadas; });
  if (!falta) return;
  // The list is emptied before the request: until the download has come whole, no state has its
  // municipalities in memory, so a failure does not leave states that answer "not found".
  listaCidades_.Clear();
  for (auto& uf : listaUFs_) uf.CidadesCarregadas = false;
  baixarCidades(Servidor + std::string(CIBGE_URL_MUN));
  // Set before SalvarCache, so a cache that cannot be written does not cause the same download
  // again.
  for (auto& uf : listaUFs_) uf.CidadesCarregadas = true;
  SalvarCache();
}

void FyxoIBGE::ObterCidades(int ACodUF) {
  ObterUFs();
  const FyxoIBGEUF* uf = listaUFs_.Find(ACodUF);
  if (!uf) throw EFyxoIBGEException("Código da UF: " + std::to_string(ACodUF) + " inválido");
  // baixarCidades only appends, so loading a state twice would duplicate its municipalities.
  if (uf->CidadesCarregadas) return;
  baixarCidades(Servidor + platform::replaceAll(CIBGE_URL_MUN_UF, "{idUF}", doisDigitos(ACodUF)));
  listaUFs_.Find(ACodUF)->CidadesCarregadas = true;
  SalvarCache();
}

void FyxoIBGE::ObterCidades(std::string_view AUF) {
  if (listaUFs_.empty()) ObterUFs();
  const int codigo = UFToCodUF(AUF);
  if (codigo <= 0) throw EFyxoIBGEException("UF: " + std::string(AUF) + " inválida");
  ObterCidades(codigo);
}

int FyxoIBGE::UFToCodUF(std::string_view AUF) {
  if (listaUFs_.empty()) ObterUFs();
  // Letter case is levelled but blanks are not removed; the searches trim the abbreviation before
  // calling.
  const std::string sigla = platform::upper(AUF);
  for (const auto& uf : listaUFs_)
    if (uf.UF == sigla) return uf.CodUF;
  return -1;
}

// ---- statistics ----

void FyxoIBGE::ObterEstatisticasUF() {
  std::string ids;
  // Asks only for states already in memory, so ObterUFs has to run first. The figures stay in
  // memory, as this method does not write the cache itself.
  for (const auto& uf : listaUFs_) ids += doisDigitos(uf.CodUF) + "|";
  LimparRequisicao();
  AdicionarCabecalho("Accept-Encoding", "deflate, gzip");
  HTTPGet(Servidor + comIndicadores(CIBGE_URL_EST_UF, CIBGE_IND_UF_AREA, CIBGE_IND_UF_POPULACAO, "{idUF}", ids));
  for (const auto& e : ibge_json::LerEstatisticas(RespostaTexto())) {
    FyxoIBGEUF* uf = listaUFs_.Find(static_cast<int>(e.localidade));
    // A result for a state that is not in the list is ignored.
    if (!uf) continue;
    if (e.indicador == CIBGE_IND_UF_AREA) uf->Area = e.valor;
    if (e.indicador == CIBGE_IND_UF_POPULACAO) uf->Populacao = static_cast<int64_t>(e.valor);
  }
}

void FyxoIBGE::ObterEstatisticasCidade(int ACodMunicipio) {
  ObterEstatisticasCidades(std::to_string(ACodMunicipio));
}

void FyxoIBGE::ObterEstatisticasCidades(std::string_view ListaMunicipios) {
  carregarEstatisticasCidades(ListaMunicipios);
  SalvarCache();
}

// Kept apart from SalvarCache so that ObterEstatisticasCidadesUF can run many batches and write
// the cache once. Figures are stored only for municipalities already in memory.
void FyxoIBGE::carregarEstatisticasCidades(std::string_view ListaMunicipios) {
  LimparRequisicao();
  AdicionarCabecalho("Accept-Encoding", "deflate, gzip");
  HTTPGet(Servidor + comIndicadores(CIBGE_URL_EST_MUN, CIBGE_IND_MUN_AREA, CIBGE_IND_MUN_POPULACAO, "{idMunicipio}",
                                    ListaMunicipios));
  const auto estatisticas = ibge_json::LerEstatisticas(RespostaTexto());
  listaCidades_.SortByCodigo();
  for (const auto& e : estatisticas) {
    // "localidade" is the municipality code without its check digit.
    const int64_t minimo = e.localidade * 10;
    // LowerBoundCodigo takes an int, so a product outside that range is skipped before the cast.
    if (minimo > std::numeric_limits<int>::max() || minimo < 0) continue;
    // For 355030 the search starts at 3550300 and lands on 3550308; dividing that by 10 gives
    // 355030 again and confirms the match. Any other neighbour fails the division test.
    const size_t i = listaCidades_.LowerBoundCodigo(static_cast<int>(minimo));
    if (i >= listaCidades_.size() || listaCidades_[i].CodMunicipio / 10 != e.localidade) continue;
    if (e.indicador == CIBGE_IND_MUN_AREA) listaCidades_[i].Area = e.valor;
    if (e.indicador == CIBGE_IND_MUN_POPULACAO) listaCidades_[i].Populacao = static_cast<int64_t>(e.valor);
  }
}

void FyxoIBGE::ObterEstatisticasCidadesUF(int ACodUF) {
  ObterCidades(ACodUF);
  listaCidades_.SortByCodigo();
  std::vector<int> codigos;
  for (const auto& c : listaCidades_)
    if (c.CodUF == ACodUF) codigos.push_back(c.CodMunicipio);
  // 60 municipalities go out as batches of 25, 25 and 10.
  for (size_t inicio = 0; inicio < codigos.size(); inicio += LoteEstatisticas) {
    std::string lote;
    for (size_t i = inicio; i < std::min(codigos.size(), inicio + LoteEstatisticas); ++i)
      lote += std::to_string(codigos[i]) + "|";
    carregarEstatisticasCidades(lote);
  }
  // If a batch raises, this is not reached: the figures of earlier batches remain in memory but
  // are not saved here.
  SalvarCache();
}

void FyxoIBGE::ObterEstatisticasCidadesUF(std::string_view AUF) {
  const int codigo = UFToCodUF(AUF);
  // An unknown abbreviation is silently ignored here, whereas ObterCidades raises for it.
  if (codigo > 0) ObterEstatisticasCidadesUF(codigo);
}

// ---- cache ----

std::vector<std::string> FyxoIBGE::linhasCache() {
  std::vector<std::string> linhas;
  // Code order puts the municipalities of a state side by side, so a change of CodUF below marks
  // where the next state line belongs. The shared list stays in this order afterwards.
  listaCidades_.SortByCodigo();
  int ufAnterior = -1;
  for (const auto& c : listaCidades_) {
    if (c.CodUF != ufAnterior) {
      if (const FyxoIBGEUF* uf = listaUFs_.Find(c.CodUF)) linhas.push_back(uf->AsString());
      ufAnterior = c.CodUF;
    }
    linhas.push_back(c.AsString());
  }
  return linhas;
}

void FyxoIBGE::SalvarCache() {
  const bool temArquivo = !platform::trim(CacheArquivo).empty();
  if (!temArquivo && !OnGravarCache) return;
  // Raising on empty lists also keeps an existing cache file from being overwritten with nothing.
  if (listaUFs_.empty()) throw EFyxoIBGEException("Tabelas de UF não está na memória");
  if (listaCidades_.empty()) throw EFyxoIBGEException("Tabelas de Cidades não está na memória");
  auto linhas = linhasCache();
  bool tratado = false;
  // The handler receives the lines by reference: if it edits them and leaves tratado false, the
  // edited lines are what the file gets.
  if (OnGravarCache) OnGravarCache(linhas, tratado);
  if (!tratado && temArquivo) gravarArquivo(CaminhoCache(), linhas);
}

void FyxoIBGE::CarregarCache() {
  // Set before reading, so ObterUFs does not try again after a missing or unreadable cache. A
  // direct call still reads it anew.
  cacheLido_ = true;
  const bool temArquivo = !platform::trim(CacheArquivo).empty();
  if (!temArquivo && !OnLerCache) return;

  std::vector<std::string> linhas;
  bool tratado = false;
  if (OnLerCache) OnLerCache(linhas, tratado);
  // Unless the handler sets tratado, an existing file replaces the lines it supplied; they are
  // used only when there is no file.
  if (!tratado && temArquivo) {
    const auto caminho = CaminhoCache();
    if (std::filesystem::exists(caminho)) {
      // With a validity of 7, a file 7 whole days old is still read; from 8 days on it is deleted
      // and the data comes from the service again.
      if (CacheDiasValidade > 0 && idadeEmDias(caminho) > CacheDiasValidade) {
        std::filesystem::remove(caminho);
        linhas.clear();
      } else {
        std::ifstream in(caminho, std::ios::binary);
        std::stringstream conteudo;
        conteudo << in.rdbuf();
        linhas = separarLinhas(platform::cp1252ToUtf8(conteudo.str()));
      }
    }
  }
  // Nothing read means the lists in memory stay as they are; otherwise they are replaced, not
  // merged.
  if (linhas.empty()) return;

  listaUFs_.Clear();
  listaCidades_.Clear();
  for (const auto& linha : linhas) {
    // A cache line that does not parse is left out; the service fills the gap.
    try {
      // A state line starts with a two-digit code, so its first bar is at index 2 ("35|"); in a
      // municipality line such as "3550308|" it is at index 7.
      if (linha.find('|') == 2) {
        FyxoIBGEUF uf;
        uf.setAsString(linha);
        // linhasCache writes a state line only together with municipalities of that state, so its
        // presence stands for a loaded state.
        uf.CidadesCarregadas = true;
        listaUFs_.Add(std::move(uf));
      } else {
        FyxoIBGECidade c;
        c.setAsString(linha);
        // The key is not part of the cache line and is rebuilt under the current case and accent
        // setting.
        c.MunicipioIdx = ChaveBusca(c.Municipio);
        listaCidades_.Add(std::move(c));
      }
    } catch (const EFyxoIBGEException&) {
    }
  }
}

void FyxoIBGE::SalvarCidades(std::vector<std::string>& linhas) {
  // Appends to what the caller's vector already holds.
  for (auto& l : linhasCache()) linhas.push_back(std::move(l));
}

// The bytes are already Windows-1252 with CR LF, so on Windows a file stream must be binary to
// keep the line ends unchanged.
void FyxoIBGE::SalvarCidades(std::ostream& saida) { saida << juntarLinhas(linhasCache()); }

void FyxoIBGE::SalvarCidades(std::string_view NomeArquivo, bool Sobrescrever) {
  const std::string nome = platform::trim(NomeArquivo);
  if (nome.empty()) throw EFyxoIBGEException("Nome do Arquivo não informado");
  const auto caminho = platform::paths::fromWindows(nome);
  // Refused before anything is written. This method loads nothing itself: the file receives only
  // the municipalities currently in memory, and is empty when there are none.
  if (std::filesystem::exists(caminho) && !Sobrescrever)
    throw EFyxoIBGEException("Arquivo " + nome + " já existente");
  gravarArquivo(caminho, linhasCache());
}

}  // namespace fiscal
