/*
 * Answers locality and survey requests over HTTP from a built-in state table and a municipality
 * list read once from a fixture. The server hands each request to responder(), which first lets
 * desvio replace the answer, then picks the route by the request target and last compresses the
 * body as compressao says. Areas and populations are computed from the codes, so a test can work
 * out the value it expects without another table. linhasCache() builds the expected cache lines
 * from the same data.
 */
#include "fake_ibge.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "fiscal/vocabulary/state_table.h"

namespace vocabtest {

namespace {

using nlohmann::ordered_json;
using testsupport::FakeHttpServer;

struct Estado {
  const char* uf;
  const char* nome;
  const char* regiao;
};

// The numeric code is not stored here but looked up through codigoDaUF(). The states reply lists
// the entries in this order.
const Estado kEstados[] = {
    {"AC", "Acre", "N"},         {"AL", "Alagoas", "NE"},          {"AP", "Amapá", "N"},
    {"AM", "Amazonas", "N"},     {"BA", "Bahia", "NE"},            {"CE", "Ceará", "NE"},
    {"DF", "Distrito Federal", "CO"}, {"ES", "Espírito Santo", "SE"}, {"GO", "Goiás", "CO"},
    {"MA", "Maranhão", "NE"},    {"MT", "Mato Grosso", "CO"},      {"MS", "Mato Grosso do Sul", "CO"},
    {"MG", "Minas Gerais", "SE"}, {"PA", "Pará", "N"},              {"PB", "Paraíba", "NE"},
    {"PR", "Paraná", "S"},       {"PE", "Pernambuco", "NE"},       {"PI", "Piauí", "NE"},
    {"RJ", "Rio de Janeiro", "SE"}, {"RN", "Rio Grande do Norte", "NE"}, {"RS", "Rio Grande do Sul", "S"},
    {"RO", "Rondônia", "N"},     {"RR", "Roraima", "N"},           {"SC", "Santa Catarina", "S"},
    {"SP", "São Paulo", "SE"},   {"SE", "Sergipe", "NE"},          {"TO", "Tocantins", "N"},
};

// An unknown region raises through at(), so an error in the table above cannot pass unnoticed.
std::string nomeRegiao(const std::string& sigla) {
  static const std::map<std::string, std::string> nomes = {
      {"N", "Norte"}, {"NE", "Nordeste"}, {"SE", "Sudeste"}, {"S", "Sul"}, {"CO", "Centro-Oeste"}};
  return nomes.at(sigla);
}

// Raises for an unknown state. The reference stays valid for the whole run because it points into
// the static table.
const Estado& estado(const std::string& uf) {
  for (const auto& e : kEstados)
    if (uf == e.uf) return e;
  throw std::runtime_error("estado " + uf);
}

// The state sits four levels down, inside the two nested regions. Their ids are cut from the code:
// 3550308 gives 3550 and 355. The region id is 1 for every entry, so nothing can be told from it.
ordered_json jsonMunicipio(const MunicipioFixture& m) {
  return {{"id", m.codigo},
          {"nome", m.nome},
          {"microrregiao",
           {{"id", m.codigo / 1000},
            {"nome", "Micro"},
            {"mesorregiao",
             {{"id", m.codigo / 10000},
              {"nome", "Meso"},
              {"UF",
               {{"id", codigoDaUF(m.uf)},
                {"sigla", m.uf},
                {"nome", estado(m.uf).nome},
                {"regiao", {{"id", 1}, {"sigla", estado(m.uf).regiao}, {"nome", nomeRegiao(estado(m.uf).regiao)}}}}}}}}}};
}

// Empty parts are dropped, so "a||b" gives two parts. The loop ends because the last part sets fim
// to the length, and inicio then moves past it.
std::vector<std::string> dividir(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t inicio = 0;
  while (inicio <= s.size()) {
    size_t fim = s.find(sep, inicio);
    if (fim == std::string::npos) fim = s.size();
    if (fim > inicio) out.push_back(s.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return out;
}

// "%7C" as curl may send the bar.
std::string semEscape(std::string s) {
  // Each pass replaces one "%7C" and searches again from the start. Only the upper-case escape is
  // recognised.
  for (size_t p; (p = s.find("%7C")) != std::string::npos;) s.replace(p, 3, "|");
  return s;
}

}  // namespace

std::string zerosCompactados(size_t tamanho, int janela) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, janela, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // One block of 64 KiB of zeros is fed again and again as input.
  static const std::string zeros(1 << 16, '\0');
  std::string saida;
  char bloco[1 << 16];
  size_t restante = tamanho;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // For 100000 bytes the first pass takes 65536 and the second the remaining 34464. The second
    // leaves nothing, so it is the one sent with Z_FINISH. A size of 0 finishes at once.
    const size_t n = std::min(restante, zeros.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(n);
    restante -= n;
    const int flush = restante == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A full output block means that more output may be waiting, so deflate is called again until
    // it leaves room.
    do {
      z.next_out = reinterpret_cast<Bytef*>(bloco);
      z.avail_out = sizeof bloco;
      rc = deflate(&z, flush);
      saida.append(bloco, sizeof bloco - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return saida;
}

// For code 3550308 these give 100 + 308 / 8 = 138.5 and 1000 + 50308 = 51308. For state 35 they
// give 35017.5 and 3500000. Fractions of eighths and halves are exact in a double, so printing
// them adds no rounding.
double areaMunicipio(int codigo) { return 100.0 + (codigo % 1000) / 8.0; }
long populacaoMunicipio(int codigo) { return 1000 + codigo % 100000; }
double areaUF(int codUF) { return 1000.5 * codUF; }
long populacaoUF(int codUF) { return 100000L * codUF; }

const std::vector<MunicipioFixture>& municipiosFixture() {
  // The list is loaded on the first call and shared afterwards. A file that cannot be opened gives
  // an empty list, not an error.
  static const std::vector<MunicipioFixture> lista = [] {
    std::vector<MunicipioFixture> out;
    std::ifstream in(std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/vocabulary/municipios-ibge.tsv");
    std::string linha;
    // The first line holds the column titles and is skipped.
    std::getline(in, linha);
    while (std::getline(in, linha)) {
      // Two tabs separate code, name and state. A code that is not a number raises in stoi.
      const auto t1 = linha.find('\t');
      const auto t2 = linha.find('\t', t1 + 1);
      out.push_back({std::stoi(linha.substr(0, t1)), linha.substr(t1 + 1, t2 - t1 - 1), linha.substr(t2 + 1)});
    }
    return out;
  }();
  return lista;
}

std::vector<MunicipioFixture> municipiosDaUF(const std::string& uf) {
  std::vector<MunicipioFixture> out;
  for (const auto& m : municipiosFixture())
    if (m.uf == uf) out.push_back(m);
  return out;
}

int codigoDaUF(const std::string& uf) { return fiscal::UFtoCUF(uf); }

std::vector<std::string> linhasCache(const std::vector<std::string>& ufs) {
  std::vector<std::string> linhas;
  std::vector<std::pair<int, std::string>> ordem;
  for (const auto& uf : ufs) ordem.emplace_back(codigoDaUF(uf), uf);
  // States come out in order of their numeric code whatever the order asked for, so AC (12)
  // precedes SP (35). Each state line is followed by its municipalities in fixture order.
  std::sort(ordem.begin(), ordem.end());
  for (const auto& [cod, uf] : ordem) {
    const Estado& e = estado(uf);
    linhas.push_back(std::to_string(cod) + "|" + uf + "|" + e.nome + "|" + e.regiao + "|" + nomeRegiao(e.regiao) + "|0|0");
    for (const auto& m : municipiosDaUF(uf))
      linhas.push_back(std::to_string(m.codigo) + "|" + m.nome + "|" + std::to_string(cod) + "|" + uf + "|0|0");
  }
  return linhas;
}

// The handler keeps this, so the object must stay where it was built. server_ is the last member
// declared, so compressao and desvio exist before it starts and outlive it.
FakeIbge::FakeIbge() : server_([this](const FakeHttpServer::Request& r) { return responder(r); }) {}

std::string FakeIbge::servidor() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

std::vector<std::string> FakeIbge::alvos() const {
  std::vector<std::string> out;
  for (const auto& r : server_.requests()) out.push_back(semEscape(r.target));
  return out;
}

FakeHttpServer::Reply FakeIbge::responder(const FakeHttpServer::Request& r) {
  FakeHttpServer::Reply reply;
  // desvio sees the target as it was sent. If it returns false the normal answer goes on with the
  // same reply object, so headers it added are kept.
  if (desvio && desvio(r, reply)) return reply;

  const std::string alvo = semEscape(r.target);
  ordered_json corpo = ordered_json::array();
  const std::string estados = "/api/v1/localidades/estados/";
  const std::string pesquisas = "/api/v1/pesquisas/indicadores/";
  if (alvo == estados) {
    for (const auto& e : kEstados)
      corpo.push_back({{"id", codigoDaUF(e.uf)},
                       {"sigla", e.uf},
                       {"nome", e.nome},
                       {"regiao", {{"id", 1}, {"sigla", e.regiao}, {"nome", nomeRegiao(e.regiao)}}}});
  } else if (alvo == "/api/v1/localidades/municipios") {
    for (const auto& m : municipiosFixture()) corpo.push_back(jsonMunicipio(m));
  } else if (alvo.rfind(estados, 0) == 0 && alvo.size() == estados.size() + 13 &&
             alvo.substr(estados.size() + 2) == "/municipios") {
    // The length check above allows exactly two digits plus the 11 characters of "/municipios", so
    // the two characters read here are the state code.
    const int cod = std::stoi(alvo.substr(estados.size(), 2));
    for (const auto& m : municipiosFixture())
      if (codigoDaUF(m.uf) == cod) corpo.push_back(jsonMunicipio(m));
  } else if (alvo.rfind(pesquisas, 0) == 0) {
    const auto partes = dividir(alvo.substr(pesquisas.size()), '/');  // indicadores, "resultados", lugares
    if (partes.size() != 3) return {404, {}, "{}"};
    for (const auto& ind : dividir(partes[0], '|')) {
      const int id = std::stoi(ind);
      ordered_json res = ordered_json::array();
      for (const auto& lugar : dividir(partes[2], '|')) {
        const int cod = std::stoi(lugar);
        // An indicator with no case below keeps an empty value.
        std::string valor;
        // The survey service names municipalities by their first six digits.
        if (id == 29167) valor = std::to_string(areaMunicipio(cod));
        if (id == 29171) valor = std::to_string(populacaoMunicipio(cod));
        if (id == 48980) valor = std::to_string(areaUF(cod));
        if (id == 48985) valor = std::to_string(populacaoUF(cod));
        // Indicator ids below 40000 are the municipal ones, so 3550308 is reported as 355030.
        // State codes are left whole.
        const std::string localidade = id < 40000 ? std::to_string(cod / 10) : std::to_string(cod);
        // Two years are given, and the older always holds "1", so a reader that picks the wrong
        // year gets a visibly wrong figure.
        res.push_back({{"localidade", localidade}, {"res", {{"2010", "1"}, {"2021", valor}}}});
      }
      corpo.push_back({{"id", id}, {"res", res}});
    }
  } else {
    return {404, {}, "Not Found"};
  }

  reply.body = corpo.dump();
  reply.headers.emplace_back("Content-Type", "application/json;charset=UTF-8");
  // Compression needs this exact header value. With GzipSemCabecalho the body is compressed but
  // not labelled, so the client has to recognise it from the bytes.
  if (r.header("Accept-Encoding") == "deflate, gzip" && compressao != Compressao::Nenhuma) {
    reply.body = testsupport::gzipCompress(reply.body);
    if (compressao == Compressao::GzipComCabecalho) reply.headers.emplace_back("Content-Encoding", "gzip");
  }
  return reply;
}

}  // namespace vocabtest
