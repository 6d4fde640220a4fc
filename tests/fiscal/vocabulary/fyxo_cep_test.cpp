/*
 * Runs the postal code look-up against an HTTP server on loopback and checks both sides of each
 * exchange: the request a provider sends and the addresses it reads from the reply. A Cenario
 * joins the server, a component pointed at it and a counter of finished searches. A test sets the
 * reply, calls one of the two searches, then looks at the return value, Enderecos() and the event
 * count. The table in casosCEP() covers the plain search of each provider, and the later tests
 * cover street searches, missing input, empty results, malformed replies and service errors.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fake_ibge.h"
#include "fiscal/vocabulary/fyxo_cep.h"
#include "fiscal/vocabulary/fyxo_cep_exception.h"
#include "fiscal/vocabulary/fyxo_http_exception.h"
#include "platform/codepage.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/waits.h"

namespace fiscal {
namespace {

using testsupport::FakeHttpServer;

// A provider's service on loopback answering every request with `resposta`.
struct ServicoFalso {
  // Guards resposta, which the server's handler copies while a test may be replacing it.
  std::mutex m;
  FakeHttpServer::Reply resposta{200, {{"Content-Type", "text/plain; charset=utf-8"}}, ""};
  // Declared after m and resposta, because its handler uses both: they exist before the server can
  // answer and are destroyed after it.
  FakeHttpServer server{[this](const FakeHttpServer::Request&) {
    std::lock_guard<std::mutex> l(m);
    return resposta;
  }};
  // The whole reply is replaced, so a header set for an earlier reply does not stay behind.
  void responder(std::string corpo, std::string tipo = "text/plain; charset=utf-8", int status = 200) {
    std::lock_guard<std::mutex> l(m);
    resposta = {status, {{"Content-Type", std::move(tipo)}}, std::move(corpo)};
  }
  std::string servidor() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
  std::vector<FakeHttpServer::Request> requests() const { return server.requests(); }
};

// servico comes before cep, so its port is known when the constructor points the component at it,
// and the server is still there when the component is destroyed. The event handler keeps this, so
// a Cenario must not be copied.
struct Cenario {
  ServicoFalso servico;
  FyxoCEP cep;
  int eventos = 0;
  std::string remetente;
  explicit Cenario(TFyxoCEPWebService ws) {
    cep.setWebService(ws);
    // The server address is set per provider, so it has to name the same one that was just chosen.
    // Otherwise the search would go to the provider's public address.
    cep.setServidor(ws, servico.servidor());
    cep.TimeOut = testsupport::kWaitMs;
    cep.OnBuscaEfetuada = [this](FyxoCEPWSClass& s) {
      ++eventos;
      remetente = s.ClassName();
    };
  }
  // EXPECT is used because ASSERT cannot appear in a function that returns a value. With no
  // request an empty one is returned, so the caller's comparisons fail normally and front() is
  // never called on an empty list.
  FakeHttpServer::Request unico() const {
    const auto r = servico.requests();
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? FakeHttpServer::Request{} : r.front();
  }
};

// Returns a copy of the message, since the exception is gone once the handler ends. The fixed text
// at the end makes a missing error show up as a plain mismatch. The type is not checked here, so
// tests that care about it use their own catch.
template <typename F>
std::string mensagemDe(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// The fields of an address in one line, for comparing whole addresses.
std::string linha(const FyxoCEPEndereco& e) {
  // Eleven fields give ten bars, so an empty field still shows its position and a value read into
  // the wrong field is noticed.
  return e.CEP + "|" + e.Tipo_Logradouro + "|" + e.Logradouro + "|" + e.Complemento + "|" + e.Bairro + "|" +
         e.Municipio + "|" + e.UF + "|" + e.IBGE_Municipio + "|" + e.Altitude + "|" + e.Latitude + "|" + e.Longitude;
}

std::vector<std::string> linhas(const FyxoCEP& cep) {
  std::vector<std::string> out;
  for (size_t i = 0; i < cep.Enderecos().size(); ++i) out.push_back(linha(cep.Enderecos()[i]));
  return out;
}

TEST(FyxoCEP, ChecksTheCepAndChoosesProviders) {
  FyxoCEP cep;
  // With no provider chosen, the base class is in place and refuses both searches with a message
  // naming the class and the method.
  EXPECT_EQ(cep.WebService(), wsNenhum);
  EXPECT_TRUE(cep.PesquisarIBGE);
  EXPECT_EQ(mensagemDe([&] { cep.BuscarPorCEP("01310-100"); }),
            "WebService FyxoCEPWSClass não implementa o método: BuscarPorCEP");
  EXPECT_EQ(mensagemDe([&] { cep.BuscarPorLogradouro("a", "", "b", "SP", ""); }),
            "WebService FyxoCEPWSClass não implementa o método: BuscarPorLogradouro");
  EXPECT_THROW(cep.BuscarPorCEP("01310100"), EFyxoCEPException);

  cep.setWebService(wsViaCep);
  // "abc" has no digits, so it counts as no CEP at all.
  EXPECT_EQ(mensagemDe([&] { cep.BuscarPorCEP("abc"); }), "CEP é obrigatório e deve ser informado!");
  EXPECT_TRUE(cep.Enderecos().empty());
  // Choosing the current provider again must keep the same object, so the address is compared and
  // not just the class.
  FyxoCEPWSClass* antes = &cep.Provedor();
  cep.setWebService(wsViaCep);
  EXPECT_EQ(&cep.Provedor(), antes);
  EXPECT_EQ(cep.URL(), "http://viacep.com.br/ws/");

  cep.setWebService(wsCorreios);
  // Both constants for the postal service have to lead to the same class.
  const std::string correios = cep.Provedor().ClassName();
  cep.setWebService(wsCorreiosSIGEP);
  EXPECT_EQ(cep.Provedor().ClassName(), correios);
  EXPECT_EQ(correios, "FyxoWSCorreiosSIGEP");

  // This provider searches by CEP only. The message carries its own class name, so the refusal
  // comes from the inherited method.
  cep.setWebService(wsOpenCep);
  EXPECT_EQ(mensagemDe([&] { cep.BuscarPorLogradouro("São Paulo", "", "Paulista", "SP", ""); }),
            "WebService FyxoWSOpenCEP não implementa o método: BuscarPorLogradouro");

  FyxoCEPEndereco e;
  // The state code is the first two digits of the municipality code, 35 for 3550308, and is empty
  // while that code is empty.
  EXPECT_EQ(e.IBGE_UF(), "");
  e.IBGE_Municipio = "3550308";
  EXPECT_EQ(e.IBGE_UF(), "35");
}

// One search by CEP per provider: the exact request and the address read from a recorded-style
// reply.
struct CasoCEP {
  const char* nome;
  TFyxoCEPWebService ws;
  const char* metodo;
  std::string alvo;
  std::vector<std::pair<std::string, std::string>> cabecalhos;  // that must be there
  std::string corpoPedido;                                      // of a POST
  std::string tipo;
  std::string resposta;
  // Written in the format of linha(), one text for each address.
  std::vector<std::string> enderecos;
};

// The access key "K&1" has to arrive as "K&amp;1". Unescaped, it would break the XML of the
// request. The body is compared as a whole, so attribute order matters too.
const std::string kSoapBases4you =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\">"
    "<SOAP-ENV:Body><mns:ConsultaCEP xmlns:mns=\"urn:cepwsdl\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<userkey xsi:type=\"xsd:string\">K&amp;1</userkey><cep xsi:type=\"xsd:string\">01310100</cep>"
    "</mns:ConsultaCEP></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Shows two things about the typed login: the spaces around the user name are gone, and the "<" of
// the password is escaped.
const std::string kSoapSigep =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:cli=\"http://cliente.bean.master.sigep.bsb.correios.com.br/\"><soapenv:Header/><soapenv:Body>"
    "<cli:consultaCEP><cep>01310100</cep><usuario>fulano</usuario><senha>s&lt;1</senha></cli:consultaCEP>"
    "</soapenv:Body></soapenv:Envelope>";

// Shared by the two providers whose replies write the CEP with a dash: the address keeps the CEP
// as the service wrote it.
const std::string kPaulista = "01310-100||Avenida Paulista|de 612 a 1510 - lado par|Bela Vista|São Paulo|SP|3550308|||";

std::vector<CasoCEP> casosCEP() {
  // Shared by two providers that answer in the same format. The byte E3 is "ã" in ISO-8859-1, so
  // the city comes out right only if the declared encoding is respected.
  const std::string xmlRV =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<webservicecep>\n  <uf>SP</uf>\n  <cidade>S\xE3o Paulo</cidade>\n"
      "  <bairro>Bela Vista</bairro>\n  <tipo_logradouro>Avenida</tipo_logradouro>\n  <logradouro>Paulista</logradouro>\n"
      "  <resultado>1</resultado>\n  <resultado_txt>sucesso - cep completo</resultado_txt>\n</webservicecep>";
  // The key "K&1" appears as K%261 in the URLs. CEPLivre wants the CEP with its dash. ByJG sends
  // the address as one text, so "Avenida Paulista - de 612 a 1510" must be split into type, street
  // and complement. The replies of OpenCEP and BrasilAPI contain HTML references that have to be
  // decoded. Bases4you expects no address.
  return {
      {"ViaCEP", wsViaCep, "GET", "/ws/01310100/json", {}, "", "application/json; charset=utf-8",
       R"({"cep": "01310-100", "logradouro": "Avenida Paulista", "complemento": "de 612 a 1510 - lado par",
           "bairro": "Bela Vista", "localidade": "São Paulo", "uf": "SP", "ibge": "3550308", "gia": "1004"})",
       {kPaulista}},
      {"BuscarCEP", wsBuscarCep, "GET", "/?cep=01310100&formato=string&chave=K%261", {}, "",
       "text/plain; charset=iso-8859-1",
       "&cep=01310100&uf=SP&cidade=S\xE3o Paulo&bairro=Bela Vista&tipo_logradouro=Avenida&logradouro=Paulista"
       "&complemento=&ibge_municipio_verificador=3550308&resultado=1&resultado_txt=sucesso",
       {"01310100|Avenida|Paulista||Bela Vista|São Paulo|SP|3550308|||"}},
      {"CEPLivre", wsCepLivre, "GET", "/consultar/cep/K%261/01310-100/csv", {}, "", "text/csv; charset=utf-8",
       "\"Avenida\",\"Avenida Paulista\",\"Paulista\",\"Bela Vista\",\"São Paulo\",\"SP\",\"-23.56\",\"3550308\","
       "\"01310100\"\n",
       {"01310100|Avenida|Paulista||Bela Vista|São Paulo|SP|3550308|||"}},
      {"RepublicaVirtual", wsRepublicaVirtual, "GET", "/web_cep.php?cep=01310100&formato=xml", {}, "",
       "text/xml; charset=iso-8859-1", xmlRV, {"01310100|Avenida|Paulista||Bela Vista|São Paulo|SP||||"}},
      {"KingHost", wsKingHost, "GET", "/web_cep.php?auth=K%261&formato=xml&cep=01310100", {}, "",
       "text/xml; charset=iso-8859-1", xmlRV, {"01310100|Avenida|Paulista||Bela Vista|São Paulo|SP||||"}},
      {"Bases4you", wsBases4you, "POST", "/wscep.php",
       {{"SoapAction", "\"urn:cepwsdl#ConsultaCEP\""}, {"Content-Type", "text/xml; charset=utf-8"}}, kSoapBases4you,
       "text/xml", "<resposta/>", {}},
      {"RNSolucoes", wsRNSolucoes, "POST",
       "/wsRN.php?type=xml&userkey=K%261&method=RetornaInfoCEP&orig=FYXO&cep=01310100", {}, "", "text/xml; charset=utf-8",
       "<dados>\n<dado><cep>01310100</cep><endereco>Avenida Paulista</endereco><complemento>lado par</complemento>"
       "<bairro>Bela Vista</bairro><cidade>São Paulo</cidade><uf>SP</uf></dado>\n</dados>",
       {"01310100||Avenida Paulista|lado par|Bela Vista|São Paulo|SP||||"}},
      {"ByJG", wsByJG, "GET",
       "/site/webservice.php/ws/cep?httpmethod=obterlogradouroauth&cep=01310100&usuario=fulano&senha=s%3C1", {}, "",
       "text/plain; charset=utf-8", "OK|Avenida Paulista - de 612 a 1510, Bela Vista, São Paulo, SP, 3550308",
       {"01310100|Avenida|Paulista|de 612 a 1510|Bela Vista|São Paulo|SP|3550308|||"}},
      {"DevMedia", wsDevMedia, "GET", "/api/cep/service/?cep=01310100&chave=K%261&formato=xml", {}, "",
       "text/xml; charset=utf-8",
       "<?xml version=\"1.0\"?><cep><resultado_txt>sucesso</resultado_txt><tipo_logradouro>Avenida</tipo_logradouro>"
       "<logradouro>Paulista</logradouro><complemento/><bairro>Bela Vista</bairro><cidade>São Paulo</cidade>"
       "<uf>SP</uf><codigomunicipio>3550308</codigomunicipio></cep>",
       {"01310100|Avenida|Paulista||Bela Vista|São Paulo|SP|3550308|||"}},
      {"CorreiosSIGEP", wsCorreiosSIGEP, "POST", "/SigepMasterJPA/AtendeClienteService/AtendeCliente?wsdl",
       {{"Content-Type", "text/xml; charset=utf-8"}}, kSoapSigep, "text/xml;charset=utf-8",
       "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
       "<ns2:consultaCEPResponse xmlns:ns2=\"http://cliente.bean.master.sigep.bsb.correios.com.br/\">\n<return>\n"
       "<bairro>Bela Vista</bairro><cep>01310100</cep><cidade>São Paulo</cidade><complemento2>- de 612 a 1510 - lado par"
       "</complemento2><end>Avenida Paulista</end><uf>SP</uf></return></ns2:consultaCEPResponse></soap:Body>"
       "</soap:Envelope>",
       {"01310100||Avenida Paulista|- de 612 a 1510 - lado par|Bela Vista|São Paulo|SP||||"}},
      {"CEPAberto", wsCepAberto, "GET", "/api/v3/cep?cep=01310100", {{"Authorization", "Token token=\"K&1\""}}, "",
       "application/json; charset=utf-8",
       R"({"altitude": 760.0, "cep": "01310100", "latitude": "-23.5617", "longitude": "-46.6559",
           "logradouro": "Avenida Paulista", "bairro": "Bela Vista",
           "cidade": {"ddd": 11, "ibge": "3550308", "nome": "São Paulo"}, "estado": {"sigla": "SP"}})",
       {"01310100||Avenida Paulista||Bela Vista|São Paulo|SP|3550308|760.0|-23.5617|-46.6559"}},
      {"WSCEP", wsWSCep, "GET", "/cep?key=K%261&val=01310100", {}, "", "text/xml; charset=utf-8",
       "<cep>\n<cep>01310100</cep>\n<logradouro>Avenida Paulista</logradouro><bairro>Bela Vista</bairro>"
       "<cidade>São Paulo</cidade><uf>SP</uf><cod_ibge_municipio>3550308</cod_ibge_municipio><alt>760</alt>"
       "<lat>-23.56</lat><lng>-46.65</lng></cep>",
       {"01310100||Avenida Paulista||Bela Vista|São Paulo|SP|3550308|760|-23.56|-46.65"}},
      {"OpenCEP", wsOpenCep, "GET", "/v1/01310100", {}, "", "application/json",
       R"({"cep":"01310-100","logradouro":"Avenida Paulista","complemento":"de 612 a 1510 - lado par",
           "bairro":"Bela Vista","localidade":"S&atilde;o Paulo","uf":"SP","ibge":"3550308"})",
       {kPaulista}},
      {"BrasilAPI", wsBrasilAPI, "GET", "/api/cep/v2/01310100", {}, "", "application/json; charset=utf-8",
       R"({"cep":"01310100","state":"SP","city":"S&#227;o Paulo","neighborhood":"Bela Vista",
           "street":"Avenida Paulista","service":"open-cep",
           "location":{"type":"Point","coordinates":{"longitude":"-46.65","latitude":"-23.56"}}})",
       {"01310100||Avenida Paulista||Bela Vista|São Paulo|SP|||-23.56|-46.65"}},
  };
}

TEST(FyxoCEPProvedores, EachProviderSendsItsRequestAndReadsItsReply) {
  for (const auto& c : casosCEP()) {
    SCOPED_TRACE(c.nome);
    Cenario s(c.ws);
    // The key and the password contain characters that need escaping in a URL or in XML, and the
    // user name has spaces to trim. A provider that forgets either fails on its request line or
    // body.
    s.cep.ChaveAcesso = "K&1";
    s.cep.Usuario = " fulano ";
    s.cep.Senha = "s<1";
    // Several replies carry no city code. With the option on, the component would then ask the
    // IBGE service, which is not faked here.
    s.cep.PesquisarIBGE = false;
    s.servico.responder(c.resposta, c.tipo);

    const int n = s.cep.BuscarPorCEP("01310-100");
    // unico() also checks that the search sent exactly one request.
    const auto r = s.unico();
    EXPECT_EQ(r.method, c.metodo);
    EXPECT_EQ(r.target, c.alvo);
    for (const auto& [nome, valor] : c.cabecalhos) EXPECT_EQ(r.header(nome), valor) << nome;
    if (c.metodo == std::string("POST")) {
      EXPECT_EQ(r.body, c.corpoPedido);
    }
    EXPECT_EQ(linhas(s.cep), c.enderecos);
    // The return value has to agree with the list, including zero for a reply that is not read.
    EXPECT_EQ(n, static_cast<int>(c.enderecos.size()));
    // Every provider but Bases4you, whose reply is not read, tells that it searched.
    EXPECT_EQ(s.eventos, c.ws == wsBases4you ? 0 : 1);
    if (s.eventos) {
      EXPECT_EQ(s.remetente, s.cep.Provedor().ClassName());
    }
  }
}

TEST(FyxoCEPProvedores, StreetSearchRequests) {
  struct Caso {
    const char* nome;
    TFyxoCEPWebService ws;
    const char* metodo;
    std::string alvo;
  };
  // ViaCEP gets lower-case text without accents, while the others get single-byte escapes such as
  // %E7 for "ç" and %E3 for "ã". CEPLivre sends only the street, with no city or state. ByJG puts
  // the type in front of the street, so "Praça" appears twice when the street already begins with
  // it.
  const Caso casos[] = {
      {"ViaCEP", wsViaCep, "GET", "/ws/sp/sao%20paulo/praca%20da%20se/json"},
      {"BuscarCEP", wsBuscarCep, "GET",
       "/?logradouro=Pra%E7a%20da%20S%E9&cidade=S%E3o%20Paulo&uf=SP&tipo_logradouro=Pra%E7a&bairro=S%E9%20%26%20Centro"
       "&formato=string&chave=K1"},
      {"CEPLivre", wsCepLivre, "GET", "/consultar/logradouro/K1/Pra%E7a%20da%20S%E9/csv"},
      {"RNSolucoes", wsRNSolucoes, "POST",
       "/wsRN.php?type=xml&userkey=K1&method=RetornaInfoEndereco&orig=FYXO&uf=SP&cidade=S%E3o%20Paulo"
       "&endereco=Pra%E7a%20da%20S%E9"},
      {"ByJG", wsByJG, "GET",
       "/site/webservice.php/ws/cep?httpmethod=obterCEPAuth&logradouro=Pra%E7a%20Pra%E7a%20da%20S%E9"
       "&localidade=S%E3o%20Paulo&UF=SP&usuario=u&senha=p"},
      {"CEPAberto", wsCepAberto, "GET",
       "/api/v3/address?estado=SP&cidade=S%E3o%20Paulo&bairro=S%E9%20%26%20Centro&logradouro=Pra%E7a%20da%20S%E9"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Cenario s(c.ws);
    s.cep.ChaveAcesso = "K1";
    s.cep.Usuario = "u";
    s.cep.Senha = "p";
    // The two JSON providers need a body that parses, or the search would raise before the request
    // could be examined. The others accept an empty one.
    s.servico.responder(c.ws == wsViaCep || c.ws == wsCepAberto ? "{}" : "", "text/plain; charset=utf-8");
    s.cep.BuscarPorLogradouro(" São Paulo ", "Praça", "Praça da Sé", "SP", "Sé & Centro");
    const auto r = s.unico();
    EXPECT_EQ(r.method, c.metodo);
    EXPECT_EQ(r.target, c.alvo);
    if (c.ws == wsCepAberto) {
      EXPECT_EQ(r.header("Authorization"), "Token token=\"K1\"");
    }
  }
}

// The typed values are path segments of ViaCEP's address: a "#", "?", "/" or "%" in them is
// sent as part of the value, not read as the start of a fragment, a query or another segment.
TEST(FyxoCEPProvedores, ViaCepStreetSearchEncodesEachTypedValueWhole) {
  Cenario s(wsViaCep);
  // An empty list is valid JSON with no address, so only the request matters here.
  s.servico.responder("[]", "application/json");
  // Each awkward character has its own escape in the expected target: %27 for the apostrophe, %23
  // for "#", %2F for "/", %3F for "?" and %25 for "%".
  s.cep.BuscarPorLogradouro("Santa Bárbara d'Oeste", "", "Rua 7 #2 / Fundos ?x 100%", "SP", "");
  EXPECT_EQ(s.unico().target,
            "/ws/sp/santa%20barbara%20d%27oeste/rua%207%20%232%20%2F%20fundos%20%3Fx%20100%25/json");
}

TEST(FyxoCEPProvedores, MissingKeyUserOrStreetDataStopsBeforeAnyRequest) {
  struct Caso {
    TFyxoCEPWebService ws;
    bool porRua;
    std::string chave, usuario, senha;
    std::string cidade, logradouro, uf;
    std::string mensagem;
  };
  const std::string semChave = "Chave de Autenticação é obrigatório e deve ser informado!";
  const std::string semRua = "Logradouro, Cidade e UF é obrigatório e deve ser informado!";
  // The ViaCEP rows fix the order of its checks: city first, then street, then state. CEPAberto
  // asks for the state before the city. A field with only a space counts as missing. The last row
  // is a provider without street search, which refuses even complete data.
  const Caso casos[] = {
      {wsBuscarCep, false, "", "", "", "", "", "", semChave},
      {wsCepLivre, false, "", "", "", "", "", "", semChave},
      {wsDevMedia, false, "", "", "", "", "", "", semChave},
      {wsCepAberto, false, "", "", "", "", "", "", semChave},
      {wsWSCep, false, "", "", "", "", "", "", semChave},
      {wsByJG, false, "", "", "p", "", "", "", "Usuario é obrigatório e deve ser informado!"},
      {wsByJG, false, "", "u", "", "", "", "", "Senha é obrigatório e deve ser informado!"},
      {wsBuscarCep, true, "", "", "", "Recife", "Rua A", "PE", semChave},
      {wsBuscarCep, true, "K", "", "", "Recife", "Rua A", " ", semRua},
      {wsCepLivre, true, "K", "", "", "Recife", "", "PE", semRua},
      {wsByJG, true, "", "u", "p", "", "Rua A", "PE", semRua},
      {wsViaCep, true, "", "", "", "", "", "", "Município é obrigatório e deve ser informado!"},
      {wsViaCep, true, "", "", "", "Recife", " ", "", "Logradouro é obrigatório e deve ser informado!"},
      {wsViaCep, true, "", "", "", "Recife", "Rua A", "", "UF é obrigatório e deve ser informado!"},
      {wsCepAberto, true, "K", "", "", "", "", "", "UF é obrigatório e deve ser informado!"},
      {wsCepAberto, true, "K", "", "", "", "", "PE", "Município é obrigatório e deve ser informado!"},
      {wsRepublicaVirtual, true, "", "", "", "Recife", "Rua A", "PE",
       "WebService FyxoWSRepublicaVirtual não implementa o método: BuscarPorLogradouro"},
  };
  for (const auto& c : casos) {
    // The trace shows the expected message, because several rows use the same provider.
    SCOPED_TRACE(c.mensagem);
    Cenario s(c.ws);
    s.cep.ChaveAcesso = c.chave;
    s.cep.Usuario = c.usuario;
    s.cep.Senha = c.senha;
    const std::string msg = mensagemDe([&] {
      if (c.porRua)
        s.cep.BuscarPorLogradouro(c.cidade, "", c.logradouro, c.uf, "");
      else
        s.cep.BuscarPorCEP("50030-230");
    });
    EXPECT_EQ(msg, c.mensagem);
    // Stopping early means that nothing was sent and no search was announced.
    EXPECT_TRUE(s.servico.requests().empty());
    EXPECT_EQ(s.eventos, 0);
  }
}

// An unknown CEP used to come back as one address with every field empty, which the person editor
// copied over the address already typed.
TEST(FyxoCEPProvedores, NotFoundRepliesYieldNoAddress) {
  struct Caso {
    TFyxoCEPWebService ws;
    std::string resposta;
  };
  // The services say "not found" in many ways: a flag that is a boolean or a string, an empty list
  // or object, an error object, a zero result, or a record whose CEP is empty. Each of them must
  // end as zero addresses, not as one blank address.
  const Caso casos[] = {
      {wsViaCep, R"({"erro": true})"},
      {wsViaCep, R"({"erro": "true"})"},
      {wsViaCep, R"([])"},
      {wsOpenCep, R"({})"},
      {wsBrasilAPI, R"({"name":"CepPromiseError","message":"Todos os serviços de CEP retornaram erro.","errors":[]})"},
      {wsCepAberto, R"({})"},
      {wsRepublicaVirtual, "<webservicecep><resultado>0</resultado><resultado_txt>cep não encontrado</resultado_txt></webservicecep>"},
      {wsWSCep, "<cep><cep></cep></cep>"},
      {wsBuscarCep, "&cep=99999999&resultado=0&resultado_txt=cep nao encontrado"},
      {wsByJG, "OK|Cep 99999999 não encontrado"},
      {wsRNSolucoes, "<dados><dado><cep></cep><endereco></endereco></dado></dados>"},
  };
  for (const auto& c : casos) {
    Cenario s(c.ws);
    s.cep.ChaveAcesso = "K";
    s.cep.Usuario = "u";
    s.cep.Senha = "p";
    s.servico.responder(c.resposta, "application/json; charset=utf-8");
    EXPECT_EQ(s.cep.BuscarPorCEP("99999-999"), 0) << s.cep.Provedor().ClassName() << " " << c.resposta;
    // A search that finds nothing has still been carried out, so the event fires.
    EXPECT_EQ(s.eventos, 1);
  }
}

TEST(FyxoCEPProvedores, ViaCepRepliesOneOrManyCompressedOrNot) {
  Cenario s(wsViaCep);
  s.servico.responder(R"([{"cep":"01001-000","logradouro":"Praça da Sé","uf":"SP"},
                          {"cep":"01001-001","logradouro":"Praça da Sé","uf":"SP"},
                          {"cep":"01001-002","logradouro":"Praça da Sé","uf":"SP"}])",
                      "application/json");
  EXPECT_EQ(s.cep.BuscarPorLogradouro("São Paulo", "", "Praça da Sé", "SP", ""), 3);
  // The third address is checked to show that the order of the reply is kept.
  EXPECT_EQ(s.cep.Enderecos()[2].CEP, "01001-002");

  // Always read as UTF-8, whatever the reply says; gzip with or without the header.
  const std::string corpo = R"({"cep":"01001-000","localidade":"São Paulo"})";
  for (bool cabecalho : {true, false}) {
    // Set directly because responder() has no way to add a Content-Encoding header. The content
    // type names the wrong encoding on purpose.
    s.servico.resposta = {200, {{"Content-Type", "application/json; charset=iso-8859-1"}},
                          testsupport::gzipCompress(corpo)};
    if (cabecalho) s.servico.resposta.headers.emplace_back("Content-Encoding", "gzip");
    ASSERT_EQ(s.cep.BuscarPorCEP("01001000"), 1);
    EXPECT_EQ(s.cep.Enderecos()[0].Municipio, "São Paulo");
  }

  // A reply that is not JSON: the parser's error, the event all the same, no address left.
  s.servico.responder("<html>erro</html>", "text/html");
  // The earlier searches have already raised the counter, so only the difference counts.
  const int antes = s.eventos;
  EXPECT_THROW(s.cep.BuscarPorCEP("01001000"), EFyxoCEPException);
  EXPECT_EQ(s.eventos, antes + 1);
  EXPECT_TRUE(s.cep.Enderecos().empty());
}

// A shop's network and a provider's server are not to be trusted: a value nested far past any
// reply (which took the process down when it was read back as text), a number no double holds,
// or no JSON at all come back from every JSON provider as the look-up's own error, with no
// address.
TEST(FyxoCEPProvedores, HostileJsonRepliesRaiseTheLookupsOwnError) {
  // 100000 opening and 100000 closing brackets: correct JSON apart from its depth.
  const std::string fundo = std::string(100000, '[') + std::string(100000, ']');
  // The case that is cut short expects this message too, so the depth limit has to be noticed
  // before the missing end.
  const std::string aninhado = "JSON com mais de 64 níveis de aninhamento";
  struct Caso {
    const char* nome;
    std::string resposta;
    std::string mensagem;  // "" for the parser's own message
  };
  // "cep" is read by every provider.
  const Caso casos[] = {
      {"street nested without end", R"({"cep":"01310-100","logradouro":)" + fundo + "}", aninhado},
      {"CEP nested without end", R"({"cep":)" + fundo + "}", aninhado},
      {"objects nested without end", R"({"cep":)" + [] {
         // Builds the same depth out of objects, so that the limit is not applied to arrays alone.
         std::string t;
         for (int i = 0; i < 100000; ++i) t += R"({"a":)";
         return t + "1" + std::string(100000, '}');
       }() + "}",
       aninhado},
      {"nested and cut short", R"({"cep":"01310-100","logradouro":)" + std::string(100000, '['), aninhado},
      {"number beyond a double", R"({"cep":"01310-100","ibge":1e999,"altitude":1e999})", ""},
      {"not JSON", "<html>erro</html>", ""},
  };
  // The same bodies go to each JSON provider, with a new Cenario every time, so no address can be
  // left over from the previous case.
  for (const auto ws : {wsViaCep, wsCepAberto, wsOpenCep, wsBrasilAPI}) {
    for (const auto& c : casos) {
      Cenario s(ws);
      SCOPED_TRACE(s.cep.Provedor().ClassName() + ": " + c.nome);
      s.cep.ChaveAcesso = "K";
      s.servico.responder(c.resposta, "application/json");
      try {
        s.cep.BuscarPorCEP("01310100");
        // FAIL() would return from the test here and leave the remaining cases unrun.
        ADD_FAILURE() << "no error";
      } catch (const EFyxoCEPException& e) {
        // The parser's wording is not fixed by these tests, only that there is some text.
        if (!c.mensagem.empty()) {
          EXPECT_EQ(e.what(), c.mensagem);
        } else {
          EXPECT_STRNE(e.what(), "");
        }
      }
      EXPECT_TRUE(s.cep.Enderecos().empty());
    }
  }
}

// Only strings and numbers are values of an address: an array, an object, true or null where a
// value should be reads as empty rather than as its JSON text.
TEST(FyxoCEPProvedores, JsonValuesOtherThanStringsAndNumbersReadAsEmpty) {
  Cenario v(wsViaCep);
  v.servico.responder(R"({"cep":"01310-100","logradouro":[["Avenida Paulista"]],"complemento":true,
                          "bairro":{"nome":"Bela Vista"},"localidade":null,"uf":"SP","ibge":3550308})",
                      "application/json");
  ASSERT_EQ(v.cep.BuscarPorCEP("01310100"), 1);
  // The numeric "ibge" becomes text, while the list, the object, true and null leave their fields
  // empty. The search still counts as a find because the CEP is usable.
  EXPECT_EQ(linha(v.cep.Enderecos()[0]), "01310-100||||||SP|3550308|||");

  Cenario a(wsCepAberto);
  a.cep.ChaveAcesso = "K";
  a.servico.responder(R"({"cep":"01310100","logradouro":false,"altitude":760.5,"latitude":-23.5,
                          "longitude":[-46.6],"cidade":{"nome":{"x":"São Paulo"},"ibge":3550308},
                          "estado":{"sigla":["SP"]}})",
                      "application/json");
  ASSERT_EQ(a.cep.BuscarPorCEP("01310100"), 1);
  // Numbers keep their short form, 760.5 and -23.5. The street, city, state and longitude have the
  // wrong kind of value and read as empty.
  EXPECT_EQ(linha(a.cep.Enderecos()[0]), "01310100|||||||3550308|760.5|-23.5|");

  // A "cep" that is no text is no CEP: CEP Aberto reads no address at all.
  a.servico.responder(R"({"cep":{"numero":"01310100"},"logradouro":"Avenida Paulista"})", "application/json");
  EXPECT_EQ(a.cep.BuscarPorCEP("01310100"), 0);
}

// An HTML reference is at most a few characters long: a value made of millions of "&" is read in
// one pass, not searched to its end once for each of them.
TEST(FyxoCEPProvedores, ValueOfManyAmpersandsIsDecodedInOnePass) {
  // Four million "&" are followed by "eacute;" in the reply, so only the last one begins a
  // reference. It becomes "é", and the other 3999999 must stay as they are.
  const std::string muitos(4000000, '&');
  Cenario s(wsViaCep);
  s.servico.responder(R"({"cep":"01310-100","logradouro":")" + muitos + R"(eacute;"})", "application/json");
  ASSERT_EQ(s.cep.BuscarPorCEP("01310100"), 1);
  EXPECT_EQ(s.cep.Enderecos()[0].Logradouro, std::string(muitos.size() - 1, '&') + "é");
}

// Services that escape their values as HTML escape quotes and backslashes too: the references are
// decoded in the values read, so a decoded quote cannot end a JSON string early.
TEST(FyxoCEPProvedores, HtmlReferencesInJsonValuesAreDecodedAfterParsing) {
  struct Caso {
    TFyxoCEPWebService ws;
    std::string resposta;
  };
  // "&#92;" stands for a backslash and "&quot;" for a quote. Decoded before parsing, either would
  // change the structure of the JSON. ViaCEP, OpenCEP and BrasilAPI use different names for the
  // fields, so BrasilAPI needs its own body.
  const Caso casos[] = {
      {wsViaCep, R"({"cep":"01001-000","logradouro":"Rua &quot;Nova&quot; &#92; B","localidade":"S&atilde;o Paulo"})"},
      {wsOpenCep, R"({"cep":"01001-000","logradouro":"Rua &quot;Nova&quot; &#92; B","localidade":"S&atilde;o Paulo"})"},
      {wsBrasilAPI, R"({"cep":"01001-000","street":"Rua &quot;Nova&quot; &#92; B","city":"S&atilde;o Paulo"})"},
  };
  for (const auto& c : casos) {
    Cenario s(c.ws);
    SCOPED_TRACE(s.cep.Provedor().ClassName());
    s.servico.responder(c.resposta, "application/json; charset=utf-8");
    ASSERT_EQ(s.cep.BuscarPorCEP("01001-000"), 1);
    EXPECT_EQ(s.cep.Enderecos()[0].Logradouro, "Rua \"Nova\" \\ B");
    EXPECT_EQ(s.cep.Enderecos()[0].Municipio, "São Paulo");
  }
}

// Services that say UTF-8 and send Windows-1252 bytes: the text is read in the single-byte code
// page, so no broken UTF-8 reaches an address (and the XML reply is not thrown away).
TEST(FyxoCEPProvedores, ReplySaidToBeUtf8ButNotIsReadAsWindows1252) {
  struct Caso {
    TFyxoCEPWebService ws;
    std::string resposta;
  };
  // The literals are split after \xE7 because the "a" that follows is a hexadecimal digit and
  // would become part of the escape. In "S\xE3o" no split is needed. The byte E3 followed by "o"
  // is not valid UTF-8, and that is what gives the wrong label away.
  const Caso casos[] = {
      {wsBuscarCep, "&cep=01001000&uf=SP&cidade=S\xE3o Paulo&logradouro=Pra\xE7" "a da S\xE9&resultado=1"},
      {wsRNSolucoes, "<dados><dado><cep>01001000</cep><endereco>Pra\xE7" "a da S\xE9</endereco>"
                     "<cidade>S\xE3o Paulo</cidade><uf>SP</uf></dado></dados>"},
      {wsViaCep, "{\"cep\":\"01001-000\",\"logradouro\":\"Pra\xE7" "a da S\xE9\",\"localidade\":\"S\xE3o Paulo\"}"},
  };
  for (const auto& c : casos) {
    Cenario s(c.ws);
    SCOPED_TRACE(s.cep.Provedor().ClassName());
    s.cep.ChaveAcesso = "K";
    s.servico.responder(c.resposta, "text/plain; charset=utf-8");
    ASSERT_EQ(s.cep.BuscarPorCEP("01001000"), 1);
    EXPECT_EQ(s.cep.Enderecos()[0].Municipio, "São Paulo");
    EXPECT_EQ(s.cep.Enderecos()[0].Logradouro, "Praça da Sé");
  }
}

TEST(FyxoCEPProvedores, TextRepliesKeepOnlyGoodRecords) {
  Cenario b(wsBuscarCep);
  b.cep.ChaveAcesso = "K";
  // Each "&cep=" starts a new record. The second one has resultado=0 and is dropped.
  b.servico.responder(
      "&cep=01001000&uf=SP&cidade=Sao Paulo&logradouro=da Se&resultado=1"
      "&cep=01001999&uf=SP&cidade=Sao Paulo&logradouro=Nenhuma&resultado=0",
      "text/plain");
  EXPECT_EQ(b.cep.BuscarPorCEP("01001000"), 1);
  EXPECT_EQ(b.cep.Enderecos()[0].Logradouro, "da Se");

  Cenario l(wsCepLivre);
  l.cep.ChaveAcesso = "K";
  // The second row has a CEP of seven digits and is dropped, and so is the last, with too few
  // fields. The rows for C and D have no line break between them and still have to come out as
  // two, which makes three addresses in all.
  l.servico.responder(
      "\"Rua\",\"Rua A\",\"A\",\"Centro\",\"Recife\",\"PE\",\"\",\"2611606\",\"50030230\"\r\n"
      "\"Rua\",\"Rua B\",\"B\",\"Centro\",\"Recife\",\"PE\",\"\",\"2611606\",\"5003023\"\r\n"
      "\"Rua\",\"Rua C\",\"C\",\"Boa Vista\",\"Recife\",\"PE\",\"-8.05\",\"2611606\",\"50050000\""
      "\"Rua\",\"Rua D\",\"D\",\"Boa Vista\",\"Recife\",\"PE\",\"-8.05\",\"2611606\",\"50050001\"\r\n"
      "\"curto\",\"x\"\r\n",
      "text/csv; charset=utf-8");
  ASSERT_EQ(l.cep.BuscarPorLogradouro("Recife", "", "Rua", "PE", ""), 3);
  // The street comes from the third column, "A", and not from the second, which repeats the type
  // in "Rua A".
  EXPECT_EQ(linha(l.cep.Enderecos()[0]), "50030230|Rua|A||Centro|Recife|PE|2611606|||");
  EXPECT_EQ(l.cep.Enderecos()[1].Logradouro, "C");
  EXPECT_EQ(l.cep.Enderecos()[2].Logradouro, "D");

  Cenario j(wsByJG);
  j.cep.Usuario = "u";
  j.cep.Senha = "p";
  // The 2 after "OK" is the number of records, and the entry with CEP 00000000 marks the end of
  // the list. Neither may become an address. "Praça da Sé - lado par" is split into type, street
  // and complement.
  j.servico.responder(
      "OK|2|01001000, Praça da Sé - lado ímpar, Sé, São Paulo, SP, 3550308|01001001, Praça da Sé - lado par, Sé, "
      "São Paulo, SP, 3550308|00000000, Fim",
      "text/plain; charset=utf-8");
  ASSERT_EQ(j.cep.BuscarPorLogradouro("São Paulo", "Praça", "da Sé", "SP", ""), 2);
  EXPECT_EQ(linha(j.cep.Enderecos()[1]), "01001001|Praça|da Sé|lado par|Sé|São Paulo|SP|3550308|||");
  j.servico.responder("OK|0|Logradouro não encontrado", "text/plain; charset=utf-8");
  EXPECT_EQ(j.cep.BuscarPorLogradouro("São Paulo", "Praça", "da Sé", "SP", ""), 0);
  // The reply begins with "OK" although it is a refusal, so the first word alone does not prove
  // that an address follows.
  j.servico.responder("OK|CEP NÃO ESTÁ NO FORMATO 00000-000 OU 00000000", "text/plain; charset=utf-8");
  EXPECT_EQ(j.cep.BuscarPorCEP("123"), 0);
  // Apostrophes are removed from the text before it is split, so "'Rua' D'Ávila" gives the type
  // "Rua" and the street "DÁvila".
  j.servico.responder("OK|'Rua' D'Ávila, Centro, Recife, PE, 2611606", "text/plain; charset=utf-8");
  ASSERT_EQ(j.cep.BuscarPorCEP("50030230"), 1);
  EXPECT_EQ(linha(j.cep.Enderecos()[0]), "50030230|Rua|DÁvila||Centro|Recife|PE|2611606|||");
}

TEST(FyxoCEPProvedores, XmlRepliesRecordsRefusalsAndUnsafeDocuments) {
  Cenario rn(wsRNSolucoes);
  // Three full records and one without a CEP, which is dropped. The records are compared one by
  // one so that a field read from a neighbouring record would show.
  rn.servico.responder(
      "<?xml version=\"1.0\"?>\n<dados>\n"
      "<dado><cep>01001000</cep><endereco>Praça da Sé</endereco><bairro>Sé</bairro><cidade>São Paulo</cidade><uf>SP</uf></dado>\n"
      "<dado><cep>20040002</cep><endereco>Rua da Assembleia</endereco><bairro>Centro</bairro><cidade>Rio de Janeiro</cidade><uf>RJ</uf></dado>\n"
      "<dado><cep>30130010</cep><endereco>Praça Sete</endereco><bairro>Centro</bairro><cidade>Belo Horizonte</cidade><uf>MG</uf></dado>\n"
      "<dado><endereco>sem cep</endereco></dado>\n</dados>",
      "text/xml; charset=utf-8");
  ASSERT_EQ(rn.cep.BuscarPorLogradouro("x", "", "y", "SP", ""), 3);
  EXPECT_EQ(linha(rn.cep.Enderecos()[0]), "01001000||Praça da Sé||Sé|São Paulo|SP||||");
  EXPECT_EQ(linha(rn.cep.Enderecos()[1]), "20040002||Rua da Assembleia||Centro|Rio de Janeiro|RJ||||");
  EXPECT_EQ(linha(rn.cep.Enderecos()[2]), "30130010||Praça Sete||Centro|Belo Horizonte|MG||||");

  // DevMedia refuses with its own text and says nothing else.
  Cenario dm(wsDevMedia);
  dm.cep.ChaveAcesso = "K";
  dm.servico.responder("<cep><resultado_txt>Chave inválida</resultado_txt></cep>", "text/xml; charset=utf-8");
  EXPECT_EQ(mensagemDe([&] { dm.cep.BuscarPorCEP("01001000"); }), "Chave inválida");
  // The refusal is raised before the search is announced, so no event is counted.
  EXPECT_EQ(dm.eventos, 0);

  // A reply declaring a DTD is refused whole: no entity of it is expanded into an address.
  Cenario rv(wsRepublicaVirtual);
  rv.servico.responder(
      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY e \"Injetada\">]><webservicecep><resultado>1</resultado>"
      "<cidade>&e;</cidade><uf>SP</uf></webservicecep>",
      "text/xml; charset=utf-8");
  EXPECT_EQ(rv.cep.BuscarPorCEP("01001000"), 0);
  // A document cut off in the middle gives no address and no error, even though the result field
  // was already under way.
  rv.servico.responder("<webservicecep><resultado>1<", "text/xml");
  EXPECT_EQ(rv.cep.BuscarPorCEP("01001000"), 0);
}

// The XML parser refuses a document nested past its depth limit instead of following it down: the
// reply is not well-formed for the reader and gives no address.
TEST(FyxoCEPProvedores, XmlRepliesNestedWithoutEndGiveNoAddress) {
  // Wraps the given text in 100000 nested elements that are all closed again, so depth is the only
  // thing wrong with the document.
  const auto fundo = [](const std::string& dentro) {
    std::string t;
    for (int i = 0; i < 100000; ++i) t += "<a>";
    t += dentro;
    for (int i = 0; i < 100000; ++i) t += "</a>";
    return t;
  };
  struct Caso {
    TFyxoCEPWebService ws;
    std::string resposta;
  };
  // Most of these bodies carry usable fields before the deep part begins. Getting zero addresses
  // shows that the reply is refused as a whole and that no half-read address is returned.
  const Caso casos[] = {
      {wsRepublicaVirtual, "<webservicecep><resultado>1</resultado>" + fundo("<uf>SP</uf>") + "</webservicecep>"},
      {wsKingHost, "<webservicecep><resultado>1</resultado><uf>SP</uf>" + fundo("") + "</webservicecep>"},
      {wsWSCep, "<cep><cep>01310100</cep>" + fundo("<uf>SP</uf>") + "</cep>"},
      {wsRNSolucoes, "<dados><dado><cep>01310100</cep>" + fundo("<uf>SP</uf>") + "</dado></dados>"},
      {wsCorreiosSIGEP, "<return><cep>01310100</cep>" + fundo("<uf>SP</uf>") + "</return>"},
  };
  for (const auto& c : casos) {
    Cenario s(c.ws);
    SCOPED_TRACE(s.cep.Provedor().ClassName());
    s.cep.ChaveAcesso = "K";
    s.cep.PesquisarIBGE = false;
    s.servico.responder(c.resposta, "text/xml; charset=utf-8");
    EXPECT_EQ(s.cep.BuscarPorCEP("01310100"), 0);
    // Unlike the JSON providers, these do not raise: the search ends normally and is announced.
    EXPECT_EQ(s.eventos, 1);
  }
}

// Records nested in records as deep as the parser allows, over a long run of elements: each
// record's fields used to be searched for through every record inside it, so a reply of a few
// megabytes took many minutes (and gave one address per level). The outer record is read, once.
TEST(FyxoCEPProvedores, RnSolucoesRecordNestedInRecordsIsReadOnce) {
  // 250 records inside one another, with a million empty elements in the innermost, about 4 MB of
  // text. The CEP and the state come after all of them, so the reader has to pass the whole run to
  // find them.
  std::string t = "<dados>";
  for (int i = 0; i < 250; ++i) t += "<dado>";
  for (int i = 0; i < 1000000; ++i) t += "<x/>";
  t += "<cep>01310100</cep><uf>SP</uf>";
  for (int i = 0; i < 250; ++i) t += "</dado>";
  t += "</dados>";
  Cenario s(wsRNSolucoes);
  s.servico.responder(t, "text/xml; charset=utf-8");
  // One address and not 250: the fields of the innermost record are credited to the outer one, and
  // the inner records are not read again.
  ASSERT_EQ(s.cep.BuscarPorCEP("01310100"), 1);
  EXPECT_EQ(linha(s.cep.Enderecos()[0]), "01310100||||||SP||||");
}

TEST(FyxoCEPProvedores, ServiceErrorsReachTheCallerAsEachProviderSays) {
  const std::string falha =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
      "<faultcode>soap:Server</faultcode><faultstring>CEP NAO ENCONTRADO</faultstring></soap:Fault></soap:Body>"
      "</soap:Envelope>";
  Cenario sigep(wsCorreios);
  sigep.servico.responder(falha, "text/xml", 500);
  // The fault text for an unknown CEP is replaced by the component's own message.
  EXPECT_EQ(mensagemDe([&] { sigep.cep.BuscarPorCEP("99999999"); }), "CEP Não foi encontrado.");
  sigep.servico.responder("Usuario bloqueado", "text/plain", 500);
  // Any other failure keeps the HTTP status and the body of the reply, behind an introductory
  // line.
  EXPECT_EQ(mensagemDe([&] { sigep.cep.BuscarPorCEP("01001000"); }),
            "Ocorreu o seguinte erro ao consumir o WebService dos correios:\n  - Erro HTTP: 500\nUsuario bloqueado");
  // Neither of the two failed searches may have fired the event.
  EXPECT_EQ(sigep.eventos, 0);

  Cenario b4(wsBases4you);
  b4.servico.responder("fora do ar", "text/plain", 503);
  // A handler of its own, because mensagemDe() would accept an exception of any type and here the
  // type matters as well.
  try {
    b4.cep.BuscarPorCEP("01001000");
    FAIL();
  } catch (const EFyxoCEPException& e) {
    EXPECT_STREQ(e.what(), "Erro HTTP: 503\nfora do ar");
  }

  Cenario rn(wsRNSolucoes);
  rn.servico.responder("", "text/plain", 404);
  // An error status with an empty body must still arrive as the look-up's own exception type.
  EXPECT_THROW(rn.cep.BuscarPorCEP("01001000"), EFyxoCEPException);

  // The others pass the client's error on unchanged.
  Cenario open(wsOpenCep);
  open.servico.responder(R"({"error":"CEP not found"})", "application/json", 404);
  try {
    open.cep.BuscarPorCEP("99999999");
    FAIL();
  } catch (const EFyxoHTTPException& e) {
    // Since the client's exception is not wrapped, the caller can still read the status from it.
    EXPECT_EQ(e.ResultCode(), 404);
  }
  EXPECT_TRUE(open.cep.Enderecos().empty());

  Cenario parado(wsViaCep);
  parado.servico.resposta.hang = true;
  // Replaces the long limit set by Cenario, so that the test waits only briefly for a server that
  // never answers.
  parado.cep.TimeOut = 300;
  EXPECT_THROW(parado.cep.BuscarPorCEP("01001000"), EFyxoHTTPException);
}

TEST(FyxoCEPProvedores, PostalServiceAddressGetsItsCityCode) {
  vocabtest::FakeIbge ibge;
  Cenario s(wsCorreiosSIGEP);
  // Sends the city code look-up to the fake service and not to the public one. It must be set
  // before the search, which makes that look-up itself.
  s.cep.ServidorIBGE = ibge.servidor();
  // The reply has no city code, so the component has to find it by state and city name. The two
  // complement fields are trimmed and joined with one space: "lado ímpar até 500".
  s.servico.responder(
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><return>"
      "<bairro>Centro</bairro><cep>13010001</cep><cidade>Campinas</cidade><complemento> lado ímpar </complemento>"
      "<complemento2>até 500</complemento2><end>Rua Barão de Jaguara</end><uf>SP</uf></return></soap:Body></soap:Envelope>",
      "text/xml; charset=utf-8");
  ASSERT_EQ(s.cep.BuscarPorCEP("13010-001"), 1);
  EXPECT_EQ(linha(s.cep.Enderecos()[0]), "13010001||Rua Barão de Jaguara|lado ímpar até 500|Centro|Campinas|SP|3509502|||");
  EXPECT_EQ(s.cep.Enderecos()[0].IBGE_UF(), "35");
  // Two requests in this order: the list of states gives 35 for SP, and the municipalities of 35
  // give 3509502 for Campinas.
  EXPECT_EQ(ibge.alvos(), (std::vector<std::string>{"/api/v1/localidades/estados/", "/api/v1/localidades/estados/35/municipios"}));

  // With the option off the same reply leaves the code empty, so the value above did come from the
  // second service.
  s.cep.PesquisarIBGE = false;
  ASSERT_EQ(s.cep.BuscarPorCEP("13010-001"), 1);
  EXPECT_EQ(s.cep.Enderecos()[0].IBGE_Municipio, "");
}

}  // namespace
}  // namespace fiscal
