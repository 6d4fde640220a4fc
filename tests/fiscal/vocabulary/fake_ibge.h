#pragma once
// A stand-in for the statistics office's locality and survey service, answering on loopback from
// the municipality list under tests/fixtures/vocabulary, in the service's JSON shapes.

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_http_server.h"

namespace vocabtest {

struct MunicipioFixture {
  int codigo;
  std::string nome;
  std::string uf;
};

// The 5,570 municipalities of the fixture file.
const std::vector<MunicipioFixture>& municipiosFixture();
// The fixture's municipalities of one state.
std::vector<MunicipioFixture> municipiosDaUF(const std::string& uf);
int codigoDaUF(const std::string& uf);

// Cache lines ("CodUF|UF|Nome|CodRegiao|Regiao|Area|Populacao", then the municipalities) of the
// given states, as the look-up writes them.
std::vector<std::string> linhasCache(const std::vector<std::string>& ufs);

class FakeIbge {
 public:
  enum class Compressao { Nenhuma, GzipComCabecalho, GzipSemCabecalho };
  FakeIbge();

  std::string servidor() const;  // "http://127.0.0.1:port"
  std::vector<testsupport::FakeHttpServer::Request> requests() const { return server_.requests(); }
  std::vector<std::string> alvos() const;  // the request targets, in order

  // How replies that asked for compression come back.
  Compressao compressao = Compressao::GzipComCabecalho;
  // Replaces the service's answer to a target when set (errors, empty bodies, hanging).
  std::function<bool(const testsupport::FakeHttpServer::Request&, testsupport::FakeHttpServer::Reply&)> desvio;

 private:
  testsupport::FakeHttpServer::Reply responder(const testsupport::FakeHttpServer::Request& r);
  testsupport::FakeHttpServer server_;
};

// `tamanho` zero bytes deflated with the zlib window setting `janela` (16+15 gzip, 15 zlib, -15
// raw), fed in blocks so that the plain data never sits in memory whole: a small body that
// inflates to any size asked for.
std::string zerosCompactados(size_t tamanho, int janela);

// Area and population the fake service reports for a municipality and for a state.
double areaMunicipio(int codigo);
long populacaoMunicipio(int codigo);
double areaUF(int codUF);
long populacaoUF(int codUF);

}  // namespace vocabtest
