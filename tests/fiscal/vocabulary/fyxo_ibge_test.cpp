/*
 * Drives the municipality look-up against a fake HTTP service and a cache file in a temporary
 * folder, checking both the answers and the exact requests made to get them. A typical test builds
 * a Cenario, optionally fills the cache or installs a `desvio` handler that replaces chosen
 * replies, then searches and compares `Cidades()`, the lists in memory and the service's request
 * log. That log is cumulative, so a search answered from memory or cache shows up as no new entry.
 * The JSON readers are also called directly with extreme input. The last test works on a shared
 * look-up instead of a fresh one, so it has to undo its change of server.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "fake_ibge.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_http_exception.h"
#include "fiscal/vocabulary/fyxo_ibge.h"
#include "fiscal/vocabulary/fyxo_ibge_exception.h"
#include "fiscal/vocabulary/fyxo_ibge_json.h"
#include "fiscal/vocabulary/municipios_dfe.h"
#include "fiscal/vocabulary/state_table.h"
#include "platform/codepage.h"
#include "platform/net/http_client.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waits.h"

namespace fiscal {
namespace {

using testsupport::FakeHttpServer;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using vocabtest::FakeIbge;

// Handlers compare a request's target with this for equality, so a path such as
// ".../estados/33/municipios", which merely begins with it, is not caught.
constexpr const char* kEstados = "/api/v1/localidades/estados/";

// Builds the bytes of a cache file from UTF-8 lines. The last line gets its CR LF too, so the
// number of '\n' in such a file equals its number of lines.
std::string textoCache(const std::vector<std::string>& linhas) {
  std::string t;
  for (const auto& l : linhas) t += l + "\r\n";
  return platform::utf8ToCp1252(t);
}

// A look-up pointed at the fake service with its cache in a folder of the test's own.
struct Cenario {
  // A look-up made by novo() depends on this server and folder, so the tests declare the Cenario
  // before the look-up and it is destroyed after it.
  FakeIbge servico;
  TempDir pasta;
  // Returns a component with nothing in memory yet. A second call on the same Cenario shares the
  // server and the cache path but not the first component's lists, which is how a later run of the
  // program is imitated.
  std::unique_ptr<FyxoIBGE> novo() {
    auto ibge = std::make_unique<FyxoIBGE>();
    ibge->Servidor = servico.servidor();
    ibge->CacheArquivo = cache().string();
    ibge->TimeOut = testsupport::kWaitMs;
    return ibge;
  }
  std::filesystem::path cache() const { return pasta / "FyxoIBGE.txt"; }
};

// Turns a raised exception into its text so that a test can compare messages with EXPECT_EQ. The
// fixed text for "no exception" matches no expected message, so a call that wrongly succeeds fails
// the comparison visibly. Anything not derived from std::exception passes through.
template <typename F>
std::string mensagemDe(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// The state comes from the first two digits of the seven-digit code: 3550308 belongs to state 35.
// With no cache the search therefore needs two requests, the state list and then state 35's
// municipalities.
TEST(FyxoIBGE, FirstSearchDownloadsStatesAndOneStateAndWritesTheCache) {
  Cenario c;
  auto ibge = c.novo();
  int eventos = 0;
  ibge->OnBuscaEfetuada = [&](FyxoIBGE&) { ++eventos; };

  // ASSERT rather than EXPECT, because the next line indexes the result and must not run on an
  // empty list.
  ASSERT_EQ(ibge->BuscarPorCodigo(3550308), 1);
  const auto& sp = ibge->Cidades()[0];
  EXPECT_EQ(sp.Municipio, "São Paulo");
  EXPECT_EQ(sp.UF, "SP");
  EXPECT_EQ(sp.CodUF, 35);
  EXPECT_EQ(eventos, 1);

  const auto reqs = c.servico.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, kEstados);
  EXPECT_EQ(reqs[0].header("Accept-Encoding"), "deflate, gzip");  // compressed reply asked for
  EXPECT_EQ(reqs[1].target, "/api/v1/localidades/estados/35/municipios");
  // The request for municipalities must not carry the same header value as the request for the
  // state list.
  EXPECT_NE(reqs[1].header("Accept-Encoding"), "deflate, gzip");
  EXPECT_EQ(ibge->ListaUFs().size(), 27u);
  EXPECT_EQ(ibge->ListaCidades().size(), 645u);

  // The cache: SP's line, then its municipalities in code order, Windows-1252 and CR LF.
  const std::string arquivo = readFile(c.cache());
  // rfind with position 0 returning 0 is a "starts with" test. The two trailing zeros are area and
  // population, which stay 0 until statistics are asked for.
  EXPECT_EQ(arquivo.rfind("35|SP|S\xE3o Paulo|SE|Sudeste|0|0\r\n3500105|Adamantina|35|SP|0|0\r\n", 0), 0u);
  EXPECT_NE(arquivo.find("\r\n3550308|S\xE3o Paulo|35|SP|0|0\r\n"), std::string::npos);
  // One state line plus 645 municipalities. The other 26 states are in memory too but get no line,
  // because their municipalities were not loaded.
  EXPECT_EQ(std::count(arquivo.begin(), arquivo.end(), '\n'), 646);
}

// Follows the cache through a partial hit, a miss that adds a state, and a reading by another
// component.
TEST(FyxoIBGE, CachedStateNeedsOnlyTheStateListAndAnotherStateRewritesTheCache) {
  Cenario c;
  writeFile(c.cache(), textoCache(vocabtest::linhasCache({"SP"})));
  auto ibge = c.novo();

  EXPECT_EQ(ibge->BuscarPorCodigo(3509502), 1);
  EXPECT_EQ(ibge->Cidades()[0].Municipio, "Campinas");
  EXPECT_EQ(c.servico.alvos(), std::vector<std::string>{kEstados});  // one state cached: list again
  EXPECT_EQ(ibge->ListaUFs().size(), 27u);

  EXPECT_EQ(ibge->BuscarPorCodigo(3304557), 1);
  EXPECT_EQ(ibge->Cidades()[0].Municipio, "Rio de Janeiro");
  // The log still starts with the earlier state list request. It is not repeated for the second
  // search, since the 27 states are already in memory.
  EXPECT_EQ(c.servico.alvos(), (std::vector<std::string>{kEstados, "/api/v1/localidades/estados/33/municipios"}));

  const std::string arquivo = readFile(c.cache());
  // RJ was loaded last yet comes first in the file, because state 33 sorts before 35.
  EXPECT_EQ(arquivo.rfind("33|RJ|", 0), 0u);
  EXPECT_NE(arquivo.find("\r\n35|SP|S\xE3o Paulo|"), std::string::npos);
  // Two state lines, 645 municipalities of SP and 92 of RJ, 739 lines in all.
  EXPECT_EQ(std::count(arquivo.begin(), arquivo.end(), '\n'), 2 + 645 + 92);

  // A second component finds both states in the cache.
  auto outro = c.novo();
  // The abbreviation is accepted with surrounding spaces and in lower case.
  EXPECT_EQ(outro->BuscarPorUF(" rj "), 92);
  EXPECT_EQ(c.servico.alvos().size(), 3u);  // only the state list again (two of 27 cached)
}

// With the states complete in the cache, not even the state list is requested, unlike the case
// where a single state is cached.
TEST(FyxoIBGE, FullCacheAnswersWithoutTheService) {
  std::vector<std::string> ufs;
  for (const auto& uf : DFeUF) ufs.emplace_back(uf);
  Cenario c;
  writeFile(c.cache(), textoCache(vocabtest::linhasCache(ufs)));
  auto ibge = c.novo();
  EXPECT_EQ(ibge->BuscarPorCodigo(5300108), 1);
  EXPECT_EQ(ibge->Cidades()[0].Municipio, "Brasília");
  // A name search without the exact flag matches beginnings of names and here spans the states,
  // hence three results and not one.
  EXPECT_EQ(ibge->BuscarPorNome("Campinas"), 3);
  EXPECT_EQ(ibge->BuscarPorcUF(42), 295);
  EXPECT_EQ(ibge->UFToCodUF("sp"), 35);
  EXPECT_TRUE(c.servico.requests().empty());

  // Lines handed over by OnLerCache stand for the file, which is not read.
  Cenario d;
  // Content that could not answer the search: if the file were used in place of the handler's
  // lines, the look-up would have to turn to the service and the last check would fail.
  writeFile(d.cache(), "garbage");
  auto lido = d.novo();
  lido->OnLerCache = [&](std::vector<std::string>& linhas, bool& tratado) {
    linhas = vocabtest::linhasCache(ufs);
    // Setting the flag tells the look-up that the handler has supplied the lines.
    tratado = true;
  };
  EXPECT_EQ(lido->BuscarPorCodigo(1200401), 1);
  EXPECT_EQ(lido->Cidades()[0].Municipio, "Rio Branco");
  EXPECT_TRUE(d.servico.requests().empty());
}

// Separates the two kinds of miss: a code whose state exists but whose municipality does not gives
// 0 results, while a missing code or an unknown state raises.
TEST(FyxoIBGE, CodeSearchFailures) {
  Cenario c;
  auto ibge = c.novo();
  EXPECT_EQ(mensagemDe([&] { ibge->BuscarPorCodigo(0); }), "Código do Município deve ser informado");
  EXPECT_EQ(ibge->BuscarPorCodigo(3599999), 0);
  // 9912345 leads to state 99, which is not in the state list.
  EXPECT_EQ(mensagemDe([&] { ibge->BuscarPorCodigo(9912345); }), "Código da UF: 99 inválido");
  // ObterCidades takes either a state code or an abbreviation; the explicit string_view selects
  // the abbreviation form.
  EXPECT_EQ(mensagemDe([&] { ibge->ObterCidades(std::string_view("XX")); }), "UF: XX inválida");
  // BuscarPorUF first turns the abbreviation into a code, and an unknown one becomes -1. That is
  // why the message speaks of a code here and of the abbreviation in the check above.
  EXPECT_EQ(mensagemDe([&] { ibge->BuscarPorUF("XX"); }), "Código da UF: -1 inválido");
}

// Covers searches by beginning of name, exact searches through the third argument, and the option
// that ignores case and accents.
TEST(FyxoIBGE, NameSearches) {
  Cenario c;
  auto ibge = c.novo();
  EXPECT_EQ(mensagemDe([&] { ibge->BuscarPorNome("  "); }), "Nome do Município deve ser informado");
  EXPECT_EQ(mensagemDe([&] { ibge->BuscarPorNome("Santos", "XX"); }), "UF XX não encontrada");

  ASSERT_EQ(ibge->BuscarPorNome("Santa", "SC"), 6);
  std::vector<std::string> nomes;
  for (const auto& cidade : ibge->Cidades()) nomes.push_back(cidade.Municipio);
  // Results come back ordered by name, and is_sorted compares them byte by byte.
  EXPECT_TRUE(std::is_sorted(nomes.begin(), nomes.end()));
  for (const auto& n : nomes) EXPECT_EQ(n.rfind("Santa", 0), 0u) << n;
  EXPECT_EQ(ibge->BuscarPorNome("Zzz", "SC"), 0);

  EXPECT_EQ(ibge->BuscarPorNome("Santa Cecília", "SC", true), 1);
  EXPECT_EQ(ibge->BuscarPorNome("Santa", "SC", true), 0);

  // With the option off, case and accents count even though the municipality is already there to
  // be found.
  EXPECT_EQ(ibge->BuscarPorNome("sao paulo", "SP", true), 0);
  ibge->setIgnorarCaixaEAcentos(true);
  ASSERT_EQ(ibge->BuscarPorNome("sao paulo", "SP", true), 1);
  EXPECT_EQ(ibge->Cidades()[0].CodMunicipio, 3550308);
  EXPECT_EQ(ibge->Cidades()[0].Municipio, "São Paulo");
  EXPECT_EQ(ibge->Cidades()[0].MunicipioIdx, "");  // results are copies without the key

  // Without a state: every state's municipalities are loaded once.
  EXPECT_EQ(ibge->BuscarPorNome("campinas"), 3);
  // Only SC and SP were loaded so far, so a search without a state fetches the whole country in a
  // single request instead of asking state by state.
  EXPECT_EQ(c.servico.alvos().back(), "/api/v1/localidades/municipios");
  EXPECT_EQ(ibge->ListaCidades().size(), 5570u);
}

// Switching the option after the municipalities are in memory, with no cache file to read again,
// rebuilds the keys at once.
TEST(FyxoIBGE, CaseAndAccentOptionAppliesToMunicipalitiesAlreadyLoaded) {
  Cenario c;
  auto ibge = c.novo();
  ibge->CacheArquivo = "";
  EXPECT_EQ(ibge->BuscarPorNome("São Paulo", "SP", true), 1);
  ibge->setIgnorarCaixaEAcentos(true);
  EXPECT_EQ(ibge->BuscarPorNome("SAO PAULO", "SP", true), 1);
  // Switching back must rebuild the keys as well. With keys left over from the option, "SAO PAULO"
  // would still match and the accented spelling might not.
  ibge->setIgnorarCaixaEAcentos(false);
  EXPECT_EQ(ibge->BuscarPorNome("SAO PAULO", "SP", true), 0);
  EXPECT_EQ(ibge->BuscarPorNome("São Paulo", "SP", true), 1);
}

TEST(FyxoIBGE, ExpiredCacheIsDeletedAndDownloadedAgain) {
  // The two ages sit on either side of the 30-day validity. The extra hour keeps the case clear of
  // a whole-day boundary: 29 days give 697 hours and 31 give 745, against a limit of 720.
  for (int dias : {29, 31}) {
    SCOPED_TRACE(dias);
    Cenario c;
    writeFile(c.cache(), textoCache(vocabtest::linhasCache({"SP"})));
    // Must come after writing the file, since writing sets the time to now, and before the look-up
    // reads it.
    std::filesystem::last_write_time(c.cache(), std::filesystem::file_time_type::clock::now() -
                                                    std::chrono::hours(24 * dias + 1));
    auto ibge = c.novo();
    ibge->CacheDiasValidade = 30;
    EXPECT_EQ(ibge->BuscarPorCodigo(3550308), 1);
    if (dias == 31) {
      EXPECT_EQ(c.servico.alvos(), (std::vector<std::string>{kEstados, "/api/v1/localidades/estados/35/municipios"}));
      EXPECT_TRUE(std::filesystem::exists(c.cache()));  // written again from the new download
      // Existence alone would also hold for the old file left in place; a time within the last
      // hour shows that it was written anew.
      EXPECT_GT(std::filesystem::last_write_time(c.cache()),
                std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    } else {
      // Still valid: the municipalities come from the file, and the state list is requested
      // because the file holds one state of 27.
      EXPECT_EQ(c.servico.alvos(), std::vector<std::string>{kEstados});
    }
  }
}

TEST(FyxoIBGE, CacheLinesParseOrAreSkipped) {
  FyxoIBGEUF uf;
  // A decimal comma is accepted on reading, while AsString writes a point, so a line can change
  // its form on a round trip without changing its value.
  uf.setAsString("35|SP|São Paulo|SE|Sudeste|248219,481|46289333");
  EXPECT_EQ(uf.CodUF, 35);
  EXPECT_DOUBLE_EQ(uf.Area, 248219.481);
  EXPECT_EQ(uf.AsString(), "35|SP|São Paulo|SE|Sudeste|248219.481|46289333");
  // Six fields where a state line has seven. The next check has the right number of fields but an
  // area that is not a number.
  EXPECT_EQ(mensagemDe([] { FyxoIBGEUF u; u.setAsString("35|SP|São Paulo|SE|Sudeste|0"); }),
            "Linha de UF inválida: 35|SP|São Paulo|SE|Sudeste|0");
  EXPECT_EQ(mensagemDe([] { FyxoIBGEUF u; u.setAsString("35|SP|São Paulo|SE|Sudeste|x|0"); }),
            "Linha de UF inválida: 35|SP|São Paulo|SE|Sudeste|x|0");
  FyxoIBGECidade cid;
  cid.setAsString("3550308|São Paulo|35|SP|1521.11|11451245");
  EXPECT_EQ(cid.AsString(), "3550308|São Paulo|35|SP|1521.11|11451245");
  // A municipality line has six fields; this one has five.
  EXPECT_EQ(mensagemDe([] { FyxoIBGECidade x; x.setAsString("3550308|São Paulo|35|SP|1"); }),
            "Linha de Cidade inválida: 3550308|São Paulo|35|SP|1");

  // In the file, a bad line is left out and the rest loads.
  Cenario c;
  auto linhas = vocabtest::linhasCache({"SP"});
  linhas.insert(linhas.begin() + 1, "35|SP|São Paulo|SE|Sudeste|0");
  // Index 3 counts the line inserted just before, so this one lands after the original second
  // line, with good lines on both sides. The reader has to carry on past a bad line, not stop
  // there.
  linhas.insert(linhas.begin() + 3, "3500999|Sem campos");
  writeFile(c.cache(), textoCache(linhas));
  auto ibge = c.novo();
  // Reads the file without running a search, so the single state counted below comes from the
  // cache and not from a downloaded list of 27.
  ibge->CarregarCache();
  EXPECT_EQ(ibge->ListaUFs().size(), 1u);
  EXPECT_EQ(ibge->ListaCidades().size(), 645u);
}

TEST(FyxoIBGE, StatisticsOfAStateGoInBatchesOf25AndSaveTheCacheOnce) {
  Cenario c;
  auto ibge = c.novo();
  int gravacoes = 0;
  // Counts saves and leaves the flag alone, so the file is still written and can be read further
  // down.
  ibge->OnGravarCache = [&](std::vector<std::string>&, bool&) { ++gravacoes; };
  ibge->ObterCidades(std::string_view("RR"));  // 15 municipalities
  ibge->ObterCidades(14 /* RR */);
  ibge->ObterCidades(std::string_view("AC"));  // 22
  ibge->ObterCidades(std::string_view("AP"));  // 16
  // Taken after the first three states are loaded, so what follows is measured against these two
  // counts.
  const int antes = gravacoes;
  const size_t pedidos = c.servico.requests().size();

  ibge->ObterEstatisticasCidadesUF("TO");  // 139 municipalities: 5 batches of 25 and one of 14
  EXPECT_EQ(gravacoes, antes + 2);           // the state's download, then once after the batches
  const auto reqs = c.servico.requests();
  const auto alvos = c.servico.alvos();
  // One request for TO's municipalities, then six batches: 5 x 25 = 125, and the remaining 14 of
  // the 139.
  ASSERT_EQ(alvos.size(), pedidos + 1 + 6);
  auto to = vocabtest::municipiosDaUF("TO");
  // The batches follow code order, so the expected lists are built from a sorted copy.
  std::sort(to.begin(), to.end(), [](auto& a, auto& b) { return a.codigo < b.codigo; });
  std::string lote;
  // Every code is followed by "|", the last one of a batch included. Index `pedidos` is the
  // state's download, so the first batch is at `pedidos + 1`.
  for (int i = 0; i < 25; ++i) lote += std::to_string(to[static_cast<size_t>(i)].codigo) + "|";
  EXPECT_EQ(alvos[pedidos + 1], "/api/v1/pesquisas/indicadores/29167|29171/resultados/" + lote);
  EXPECT_EQ(reqs[pedidos + 1].header("Accept-Encoding"), "deflate, gzip");
  std::string ultimo;
  // Starts at 125, after the five full batches.
  for (size_t i = 125; i < to.size(); ++i) ultimo += std::to_string(to[i].codigo) + "|";
  EXPECT_EQ(alvos.back(), "/api/v1/pesquisas/indicadores/29167|29171/resultados/" + ultimo);

  ASSERT_EQ(ibge->BuscarPorcUF(17), 139);
  for (const auto& m : ibge->Cidades()) {
    EXPECT_DOUBLE_EQ(m.Area, vocabtest::areaMunicipio(m.CodMunicipio)) << m.CodMunicipio;
    EXPECT_EQ(m.Populacao, vocabtest::populacaoMunicipio(m.CodMunicipio)) << m.CodMunicipio;
  }
  EXPECT_EQ(ibge->BuscarPorcUF(14), 15);
  EXPECT_EQ(ibge->Cidades()[0].Populacao, 0);  // other states untouched

  ibge->ObterEstatisticasCidade(1400100);
  // The request for a single municipality carries its code without the trailing "|".
  EXPECT_EQ(c.servico.alvos().back(), "/api/v1/pesquisas/indicadores/29167|29171/resultados/1400100");
  // Repeats the search because the results are copies: the ones from before would not show the new
  // statistics.
  ibge->BuscarPorCodigo(1400100);
  EXPECT_EQ(ibge->Cidades()[0].Populacao, vocabtest::populacaoMunicipio(1400100));
  EXPECT_NE(readFile(c.cache()).find("1400100|Boa Vista|14|RR|"), std::string::npos);

  ibge->ObterEstatisticasUF();
  std::string ids;
  // The ids are joined in the order of ListaUFs, and the 27 states go in one request, unlike the
  // municipalities.
  for (const auto& uf : ibge->ListaUFs()) ids += std::to_string(uf.CodUF) + "|";
  EXPECT_EQ(c.servico.alvos().back(), "/api/v1/pesquisas/indicadores/48980|48985/resultados/" + ids);
  for (const auto& uf : ibge->ListaUFs()) {
    EXPECT_DOUBLE_EQ(uf.Area, vocabtest::areaUF(uf.CodUF));
    EXPECT_EQ(uf.Populacao, vocabtest::populacaoUF(uf.CodUF));
  }
}

// The reply must be read the same way plain, compressed with its header, and compressed without
// one, where just the body itself can reveal the compression.
TEST(FyxoIBGE, RepliesCompressedWithOrWithoutSayingSo) {
  for (auto modo : {FakeIbge::Compressao::Nenhuma, FakeIbge::Compressao::GzipComCabecalho,
                    FakeIbge::Compressao::GzipSemCabecalho}) {
    Cenario c;
    c.servico.compressao = modo;
    auto ibge = c.novo();
    // Asking for the code of an abbreviation loads the state list as a side effect.
    EXPECT_EQ(ibge->UFToCodUF("to"), 17);
    EXPECT_EQ(ibge->ListaUFs().size(), 27u);
    // Index 24 is São Paulo's place among the 27 states in name order; by code it would be at 19.
    // The accent also shows that the text survived inflation.
    EXPECT_EQ(ibge->ListaUFs()[24].Nome, "São Paulo");
  }
}

TEST(FyxoIBGE, ServiceFailures) {
  // The state list fails: the error reaches the caller and the list stays empty.
  Cenario c;
  // A handler that returns false leaves the request to the fake's normal answer; returning true
  // sends the reply it filled in.
  c.servico.desvio = [](const FakeHttpServer::Request& r, FakeHttpServer::Reply& reply) {
    if (r.target != kEstados) return false;
    reply = {500, {{"Content-Type", "text/plain"}}, "indisponivel"};
    return true;
  };
  auto ibge = c.novo();
  try {
    ibge->BuscarPorCodigo(3550308);
    // Reached only if the search did not raise.
    FAIL();
  } catch (const EFyxoHTTPException& e) {
    EXPECT_EQ(e.ResultCode(), 500);
    EXPECT_EQ(std::string(e.what()), "Erro HTTP: 500\nindisponivel");
  }
  EXPECT_TRUE(ibge->ListaUFs().empty());

  // One state's municipalities fail: what was loaded stays.
  Cenario d;
  writeFile(d.cache(), textoCache(vocabtest::linhasCache({"SP"})));
  d.servico.desvio = [](const FakeHttpServer::Request& r, FakeHttpServer::Reply& reply) {
    // Picks out the municipalities of state 33, so the state list is still served.
    if (r.target.find("/33/") == std::string::npos) return false;
    // Status 200 with no body: a successful transfer must still be rejected when its content is
    // not a usable reply.
    reply = {200, {{"Content-Type", "application/json"}}, ""};  // empty body
    return true;
  };
  auto outro = d.novo();
  EXPECT_EQ(outro->BuscarPorCodigo(3550308), 1);
  EXPECT_EQ(mensagemDe([&] { outro->BuscarPorCodigo(3304557); }).rfind("Resposta inválida do serviço do IBGE", 0), 0u);
  // SP's 645 municipalities from the cache and the 27 states remain; the failed load of RJ took
  // nothing away and added nothing.
  EXPECT_EQ(outro->ListaCidades().size(), 645u);
  EXPECT_EQ(outro->ListaUFs().size(), 27u);

  // No answer at all.
  Cenario e;
  e.servico.desvio = [](const FakeHttpServer::Request&, FakeHttpServer::Reply& reply) {
    reply.hang = true;
    return true;
  };
  auto parado = e.novo();
  // Shortens the wait set by novo(), since this server never answers and the test lasts as long as
  // the time-out.
  parado->TimeOut = 300;
  EXPECT_THROW(parado->BuscarPorCodigo(3550308), EFyxoHTTPException);
}

// The service's replies cross a network that is not trusted. A reply nested far past any real one
// (which took the process down when a value was read back as text), a number beyond a double, or
// a code, area or population out of the range of the field that keeps it (which was converted
// with undefined behaviour) is refused as an invalid reply.
TEST(FyxoIBGE, HostileRepliesAreRefusedAsInvalid) {
  // Brackets that match, so this is well-formed JSON whose one fault is its depth of 100000.
  const std::string fundo = std::string(100000, '[') + std::string(100000, ']');
  const std::string invalida = "Resposta inválida do serviço do IBGE: ";
  const std::string aninhado = invalida + "JSON com mais de 64 níveis de aninhamento";
  const auto fora = [&](const char* membro) { return invalida + "número fora do intervalo em \"" + membro + "\""; };
  struct Caso {
    const char* nome;
    // Gives the three readers one signature so that they fit in a table. Their results are dropped
    // because these cases are about the error.
    std::function<void(std::string_view)> ler;
    std::string resposta;
    std::string mensagem;  // a prefix: the parser's own words may follow
  };
  const auto ufs = [](std::string_view t) { ibge_json::LerUFs(t); };
  const auto cidades = [](std::string_view t) { ibge_json::LerCidades(t); };
  const auto estatisticas = [](std::string_view t) { ibge_json::LerEstatisticas(t); };
  // The cases stop at different stages. 1e999 does not fit a double and fails in the JSON parser;
  // 1e300 parses but does not fit the field; 2147483648 is 2^31, the first value past a 32-bit
  // int. Numbers inside strings escape the parser's own check, so "1e999", "inf" and "nan" have to
  // be caught on conversion. For the reply cut short, the depth error must come before the syntax
  // error.
  const Caso casos[] = {
      {"state name nested without end", ufs, R"([{"id":35,"sigla":"SP","nome":)" + fundo + "}]", aninhado},
      {"state list nested without end", ufs, fundo, aninhado},
      {"nested and cut short", cidades, R"([{"id":3550308,"nome":)" + std::string(100000, '['), aninhado},
      {"number beyond a double", ufs, R"([{"id":1e999,"sigla":"SP"}])", invalida + "[json.exception.out_of_range.406]"},
      {"state code beyond an int", ufs, R"([{"id":1e300,"sigla":"SP"}])", fora("id")},
      {"state code one past an int", ufs, R"([{"id":2147483648,"sigla":"SP"}])", fora("id")},
      {"state code far below an int", ufs, R"([{"id":-1e19,"sigla":"SP"}])", fora("id")},
      {"municipality code in a string beyond a double", cidades, R"([{"id":"1e999","nome":"X"}])", fora("id")},
      {"municipality code infinite", cidades, R"([{"id":"inf","nome":"X"}])", fora("id")},
      {"municipality code not a number", cidades, R"([{"id":"nan","nome":"X"}])", fora("id")},
      {"state of a municipality beyond an int", cidades,
       R"([{"id":3550308,"microrregiao":{"mesorregiao":{"UF":{"id":18446744073709551615}}}}])", fora("id")},
      {"indicator beyond an int", estatisticas, R"([{"id":1e300,"res":[]}])", fora("id")},
      {"place beyond an int", estatisticas, R"([{"id":29167,"res":[{"localidade":"99999999999","res":{}}]}])",
       fora("localidade")},
      {"population beyond an int64", estatisticas,
       R"([{"id":29171,"res":[{"localidade":"355030","res":{"2010":"1","2021":"1e300"}}]}])", fora("res")},
      {"area infinite", estatisticas, R"([{"id":29167,"res":[{"localidade":"355030","res":{"2021":"-inf"}}]}])",
       fora("res")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string msg = mensagemDe([&] {
      // Only the look-up's own exception type keeps its message. Another one, such as a raw parser
      // error, is renamed so that it cannot match the expected beginning.
      try {
        c.ler(c.resposta);
      } catch (const EFyxoIBGEException&) {
        throw;
      } catch (const std::exception& e) {
        throw std::runtime_error(std::string("not the look-up's error: ") + e.what());
      }
    });
    EXPECT_EQ(msg.substr(0, c.mensagem.size()), c.mensagem) << msg;
  }

  // 64 levels, the outer array and object included, are read; one more is refused.
  const auto aninhar = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // 62 brackets plus the outer array and object make exactly 64 levels; 63 make 65. The accepted
  // entry is kept even though its name is not a text.
  EXPECT_EQ(ibge_json::LerUFs(R"([{"id":35,"nome":)" + aninhar(62) + "}]").size(), 1u);
  EXPECT_EQ(mensagemDe([&] { ibge_json::LerUFs(R"([{"id":35,"nome":)" + aninhar(63) + "}]"); }), aninhado);

  // Through the look-up: the error reaches the caller and nothing is loaded.
  Cenario l;
  l.servico.desvio = [&](const FakeHttpServer::Request&, FakeHttpServer::Reply& reply) {
    reply = {200, {{"Content-Type", "application/json"}}, R"([{"id":35,"sigla":)" + fundo + "}]"};
    return true;
  };
  auto ibge = l.novo();
  EXPECT_EQ(mensagemDe([&] { ibge->BuscarPorCodigo(3550308); }), aninhado);
  EXPECT_TRUE(ibge->ListaUFs().empty());
}

// Texts read from the service are strings or numbers; any other value where a text should be is
// read as empty, not as its JSON text. The largest values that fit are still read.
TEST(FyxoIBGE, RepliesReadOnlyStringsAndNumbersAsTexts) {
  // Wrong types are spread over different fields so that the empty ones can be told apart. In the
  // first state the array, the object and the boolean become empty while "Sudeste" stays, which
  // gives "35||||Sudeste|0|0".
  const auto ufs = ibge_json::LerUFs(
      R"([{"id":35,"sigla":["SP"],"nome":{"a":"São Paulo"},"regiao":{"sigla":true,"nome":"Sudeste"}},
          {"id":-2147483648,"sigla":33,"nome":null,"regiao":[]},
          {"id":2147483647.9,"sigla":"XX"}])");
  ASSERT_EQ(ufs.size(), 3u);
  EXPECT_EQ(ufs[0].AsString(), "35||||Sudeste|0|0");
  EXPECT_EQ(ufs[1].AsString(), "-2147483648|33||||0|0");
  // The fraction is cut off before the range is judged: 2147483647.9 becomes the largest int and
  // is not refused.
  EXPECT_EQ(ufs[2].CodUF, 2147483647);

  const auto est = ibge_json::LerEstatisticas(
      R"([{"id":29171,"res":[{"localidade":355030,"res":{"2021":9.2e18}},{"localidade":"1","res":{"2021":[1]}}]}])");
  ASSERT_EQ(est.size(), 2u);
  // The place is accepted as a number here and as a string in the second entry.
  EXPECT_EQ(est[0].localidade, 355030);
  // 9.2e18 lies just under 2^63, about 9.223e18, so it still fits an int64.
  EXPECT_EQ(est[0].valor, 9.2e18);
  // An array is no text, so it reads as empty and counts as 0 instead of raising.
  EXPECT_EQ(est[1].valor, 0);
}

// A body that arrives compressed without saying so is inflated after the transfer, held to the
// same limit as a body the transport inflates.
TEST(FyxoIBGE, CompressedReplyThatInflatesPastTheLimitIsAnError) {
  const size_t limite = platform::net::kMaxDecodedBodyBytes;
  // One byte over the limit once inflated. Adding 16 to the window bits makes zlib write a gzip
  // wrapper.
  const std::string bomba = vocabtest::zerosCompactados(limite + 1, 16 + MAX_WBITS);
  Cenario c;
  c.servico.desvio = [&](const FakeHttpServer::Request&, FakeHttpServer::Reply& reply) {
    reply = {200, {{"Content-Type", "application/json"}}, bomba};  // no Content-Encoding
    return true;
  };
  auto ibge = c.novo();
  try {
    ibge->ObterUFs();
    // Records the failure without leaving the test, so the check on the state list still runs.
    ADD_FAILURE() << "the reply was read";
  } catch (const EFyxoHTTPException& e) {
    EXPECT_EQ(std::string(e.what()), "Resposta maior que o limite de " + std::to_string(limite) + " bytes");
  }
  EXPECT_TRUE(ibge->ListaUFs().empty());
}

// A download of every municipality that fails has emptied the list: the states cached before
// no longer have their municipalities in memory and are downloaded again when asked for, rather
// than answering "not found" for the rest of the run.
TEST(FyxoIBGE, FailedDownloadOfEveryMunicipalityLeavesNoStateMarkedLoaded) {
  Cenario c;
  writeFile(c.cache(), textoCache(vocabtest::linhasCache({"SP"})));
  // Captured by reference, so the service can be made to recover without installing another
  // handler.
  bool falhar = true;
  c.servico.desvio = [&](const FakeHttpServer::Request& r, FakeHttpServer::Reply& reply) {
    if (!falhar || r.target != "/api/v1/localidades/municipios") return false;
    reply = {503, {}, ""};
    return true;
  };
  auto ibge = c.novo();
  // A name without a state needs every municipality, which is the request the handler fails.
  EXPECT_THROW(ibge->BuscarPorNome("Campinas"), EFyxoHTTPException);
  EXPECT_TRUE(ibge->ListaCidades().empty());

  falhar = false;
  // If SP were still marked as loaded, this would search an emptied list and return 0.
  ASSERT_EQ(ibge->BuscarPorCodigo(3509502), 1);
  EXPECT_EQ(ibge->Cidades()[0].Municipio, "Campinas");
  EXPECT_EQ(c.servico.alvos().back(), "/api/v1/localidades/estados/35/municipios");
}

// After a failed download of the state list the municipalities read from the cache are still in
// memory: once the list comes, their state counts as loaded and they are not added a second time.
TEST(FyxoIBGE, FailedStateListKeepsCachedMunicipalitiesWithoutDuplicates) {
  Cenario c;
  writeFile(c.cache(), textoCache(vocabtest::linhasCache({"SP"})));
  bool falhar = true;
  c.servico.desvio = [&](const FakeHttpServer::Request& r, FakeHttpServer::Reply& reply) {
    if (!falhar || r.target != kEstados) return false;
    reply = {500, {}, ""};
    return true;
  };
  auto ibge = c.novo();
  // The cache is read first, then the state list is requested because only SP is cached, and that
  // request fails with SP's municipalities already in memory.
  EXPECT_THROW(ibge->BuscarPorCodigo(3509502), EFyxoHTTPException);

  falhar = false;
  EXPECT_EQ(ibge->BuscarPorCodigo(3509502), 1);
  EXPECT_EQ(ibge->BuscarPorNome("Campinas", "SP"), 1);
  // A second load of SP would give 1290.
  EXPECT_EQ(ibge->ListaCidades().size(), 645u);
  // The failed list request and the successful one, with no request for SP's municipalities.
  EXPECT_EQ(c.servico.alvos(), (std::vector<std::string>{kEstados, kEstados}));
}

TEST(FyxoIBGE, SavingNeedsTheListsAndRefusesToOverwrite) {
  Cenario c;
  auto ibge = c.novo();
  // The state list is checked before the municipalities, so the message changes as each one is
  // loaded.
  EXPECT_EQ(mensagemDe([&] { ibge->SalvarCache(); }), "Tabelas de UF não está na memória");
  ibge->ObterUFs();
  EXPECT_EQ(mensagemDe([&] { ibge->SalvarCache(); }), "Tabelas de Cidades não está na memória");
  ibge->ObterCidades(std::string_view("RR"));

  // Captured by reference, so the same handler can first claim the save and then decline it.
  bool tratado = false;
  ibge->OnGravarCache = [&](std::vector<std::string>& linhas, bool& t) {
    // Roraima's own line and its 15 municipalities.
    EXPECT_EQ(linhas.size(), 16u);
    t = tratado;
  };
  // Loading RR has already written the cache, so the file is removed first; otherwise its presence
  // would say nothing about SalvarCache.
  std::filesystem::remove(c.cache());
  tratado = true;
  ibge->SalvarCache();
  EXPECT_FALSE(std::filesystem::exists(c.cache()));  // the handler took care of it
  tratado = false;
  ibge->SalvarCache();
  EXPECT_TRUE(std::filesystem::exists(c.cache()));

  EXPECT_EQ(mensagemDe([&] { ibge->SalvarCidades("  ", false); }), "Nome do Arquivo não informado");
  const std::string destino = (c.pasta / "cidades.txt").string();
  ibge->SalvarCidades(destino, false);
  // An export holds the same bytes as the cache file.
  EXPECT_EQ(readFile(destino), readFile(c.cache()));
  // The second argument permits overwriting; without it an existing file is refused.
  EXPECT_EQ(mensagemDe([&] { ibge->SalvarCidades(destino, false); }), "Arquivo " + destino + " já existente");
  ibge->SalvarCidades(destino, true);
  std::vector<std::string> linhas;
  ibge->SalvarCidades(linhas);
  EXPECT_EQ(linhas.front().rfind("14|RR|Roraima|N|Norte|", 0), 0u);
}

// Only the path is worked out here, so no server or folder is set up.
TEST(FyxoIBGE, BareCacheNameLivesInTheInstallFolder) {
  FyxoIBGE ibge;
  EXPECT_EQ(ibge.CaminhoCache(), platform::paths::installFolder() / "FyxoIBGE.txt");
  ibge.CacheArquivo = "C:\\Corvanex\\Dados\\cidades.txt";
  // An absolute path does not stay as given: it resolves beneath the install folder, keeping its
  // last folder and its file name.
  EXPECT_EQ(ibge.CaminhoCache(), platform::paths::installFolder() / "Dados" / "cidades.txt");
}

TEST(MunicipiosDFe, NameAndCodeThroughTheSharedLookup) {
  FakeIbge servico;
  TempDir pasta;
  // A shared instance: asking again with the same folder returns the same object, so the server
  // set here also serves the free functions called below.
  FyxoIBGE& ibge = GetFyxoIBGE(pasta.path().string());
  ibge.Servidor = servico.servidor();
  EXPECT_EQ(ibge.CaminhoCache(), pasta / "FyxoIBGE.txt");
  EXPECT_EQ(&GetFyxoIBGE(pasta.path().string()), &ibge);

  // Starts with a wrong value to show that a failed look-up clears it instead of leaving it alone.
  std::string uf = "XX";
  EXPECT_EQ(ObterNomeMunicipio(9999999, uf, pasta.path().string()), "");
  EXPECT_EQ(uf, "");
  EXPECT_TRUE(servico.requests().empty());  // 99 is no state code: nothing asked

  EXPECT_EQ(ObterNomeMunicipio(3550308, uf, pasta.path().string()), "São Paulo");
  EXPECT_EQ(uf, "SP");
  EXPECT_EQ(ObterCodigoMunicipio("Campinas", "SP", pasta.path().string()), 3509502);
  EXPECT_EQ(ObterCodigoMunicipio("Nenhuma", "SP", pasta.path().string()), 0);
  // State 35 is valid but has no such municipality, so the answer is empty and no error is raised.
  EXPECT_EQ(ObterNomeMunicipio(3599999, uf, pasta.path().string()), "");
  EXPECT_TRUE(std::filesystem::exists(pasta / "FyxoIBGE.txt"));

  // A failing look-up: swallowed, or raised on request with its message.
  servico.desvio = [](const FakeHttpServer::Request&, FakeHttpServer::Reply& reply) {
    reply = {503, {}, ""};
    return true;
  };
  EXPECT_EQ(ObterNomeMunicipio(3304557, uf, pasta.path().string()), "");
  EXPECT_EQ(mensagemDe([&] { ObterNomeMunicipio(3304557, uf, pasta.path().string(), true); }), "Erro HTTP: 503");
  // On request the name look-up raises EFyxoDFeException, while the code look-up below lets
  // EFyxoHTTPException out without being asked.
  EXPECT_THROW(ObterNomeMunicipio(3304557, uf, pasta.path().string(), true), EFyxoDFeException);
  EXPECT_THROW(ObterCodigoMunicipio("Niterói", "RJ", pasta.path().string()), EFyxoHTTPException);
  // The shared look-up outlives this test but the fake server does not, so its address must not
  // stay behind.
  ibge.Servidor = std::string(CIBGE_SERVIDOR);
}

}  // namespace
}  // namespace fiscal
