// The fake tax authority's own checks: every request kind validated against its official schema
// (a valid and an invalid sample each), signatures verified and an altered one refused, zipped
// batches unzipped, scenario replies valid against their reply schemas, the reply modes, and a
// client certificate of another CA refused.

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/transport/dfe_ssl_http_class.h"
#include "pki.h"
#include "platform/net/http_client.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/temp_dir.h"
#include <nlohmann/json.hpp>

using namespace fiscal;
using namespace fiscal::webservices;
using testsupport::FakeSefaz;

namespace {

// Used by the message prefixes further down while static objects are being initialised, so it must
// stay defined above them.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kSchemas = std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe";

// Inserts mensagem as it is, right after the envelope's own XML declaration and opening tags. A
// message must therefore come without a declaration, because XML allows one only at the very
// start. corpo names the wrapper element, which is how the zipped batch gets its different body.
std::string envelope(const std::string& mensagem, const std::string& corpo = "nfeDadosMsg") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/"
         "soap-envelope\"><soap12:Body><" + corpo + " xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/Servico4\">" +
         mensagem + "</" + corpo + "></soap12:Body></soap12:Envelope>";
}

// Drops a leading XML declaration and the line breaks after it, so the result can be placed inside
// another document. A text that does not start with "<?xml" loses only its leading line breaks.
std::string semDeclaracao(const std::string& xml) {
  const size_t p = xml.find("?>");
  std::string r = xml.rfind("<?xml", 0) == 0 ? xml.substr(p + 2) : xml;
  while (!r.empty() && (r.front() == '\n' || r.front() == '\r')) r.erase(0, 1);
  return r;
}

// Puts a declaration in front for the signing call and takes it off the result, since the signed
// piece goes into a batch or an envelope. doc names the document element and inf the element whose
// Id is signed. The facade is built anew with pkitest's default certificate on each call.
std::string assinar(const std::string& xml, const std::string& doc, const std::string& inf) {
  auto ssl = pkitest::Facade();
  return semDeclaracao(ssl->Assinar("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml, doc, inf));
}

// The key the fixture's note carries, with note number 000001234 in it. nfeAssinada searches the
// file for this text, so the two must change together.
const std::string kChaveDaNota = "35240511222333000181550010000012341123456789";

// The fixture's note signed afresh; with `chave`, under that key (same number, another cNF).
std::string nfeAssinada(const std::string& chave = kChaveDaNota) {
  std::string xml =
      testsupport::readFile(std::filesystem::path(VONDREL_SOURCE_ROOT) / "tests/fixtures/nfe/nfe_w_nota.xml");
  // The signature in the file goes first, so that the note ends up with just the new one.
  // "</Signature>" has 12 characters, hence f + 12 - p as the length from the opening tag through
  // the end of the closing one.
  const size_t p = xml.find("<Signature"), f = xml.find("</Signature>");
  if (p != std::string::npos) xml.erase(p, f + 12 - p);
  // Replaces the first occurrence only, and before signing, so the signature covers the new key.
  // If the file did not hold kChaveDaNota, find would give npos and replace would throw
  // std::out_of_range.
  xml.replace(xml.find(kChaveDaNota), kChaveDaNota.size(), chave);
  return assinar(semDeclaracao(xml), "NFe", "infNFe");
}

// The Id repeats what the elements say: 110111, the 44 digits of chNFe and the sequence 01. A
// change to one of them has to be made in the Id too. Only xJust varies, and it is in place before
// signing, so even a text the schema refuses carries a matching signature.
std::string evento(const std::string& xJust) {
  return assinar("<evento xmlns=\"" + kNs + "\" versao=\"1.00\">"
                 "<infEvento Id=\"ID1101113524011122233300018155001000000123112345678001\">"
                 "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
                 "<chNFe>35240111222333000181550010000001231123456780</chNFe>"
                 "<dhEvento>2024-01-15T10:30:00-03:00</dhEvento>"
                 "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                 "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt>"
                 "<xJust>" + xJust + "</xJust></detEvento></infEvento></evento>",
                 "evento", "infEvento");
}

// The Id is made of the fields below it: state 35, year 24, the CNPJ, model 55, series padded to
// 001, then the first and last numbers padded to 000000001 and 000000010. Changing the range means
// changing the Id as well.
std::string inutilizacao(const std::string& xJust) {
  return assinar("<inutNFe xmlns=\"" + kNs + "\" versao=\"4.00\">"
                 "<infInut Id=\"ID35241122233300018155001000000001000000010\">"
                 "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano><CNPJ>11222333000181</CNPJ>"
                 "<mod>55</mod><serie>1</serie><nNFIni>1</nNFIni><nNFFin>10</nNFFin><xJust>" + xJust +
                 "</xJust></infInut></inutNFe>",
                 "inutNFe", "infInut");
}

// One request and what the check must say about it. mensagem is a function, so that signing
// happens when the case runs and not while the cases are being registered. valido speaks of the
// schema alone; root, schema name and signatures are expected to be right in either case.
struct CasoPedido {
  const char* nome;
  std::function<std::string()> mensagem;
  std::string raiz, esquema;
  bool valido;
};

class PedidoDoFisco : public ::testing::TestWithParam<CasoPedido> {};

TEST_P(PedidoDoFisco, IsValidatedAgainstTheSchemaItsRootAndVersionCallFor) {
  const auto& c = GetParam();
  // Calls the check directly, without a server or a connection; the transport is exercised by the
  // tests further down.
  const auto r = testsupport::checkRequest(envelope(c.mensagem()), kSchemas, pkitest::Arquivo("ca-rfb.pem"));
  EXPECT_TRUE(r.wellFormed);
  EXPECT_TRUE(r.soap12);
  EXPECT_FALSE(r.hasHeader);
  EXPECT_EQ(r.bodyElement, "nfeDadosMsg");
  // Root and schema are compared for invalid samples too: a message that fails must have failed
  // against the schema meant for it, not for want of one.
  EXPECT_EQ(r.root, c.raiz);
  EXPECT_EQ(r.schema, c.esquema);
  EXPECT_EQ(r.schemaValid, c.valido) << (r.schemaErrors.empty() ? "" : r.schemaErrors[0]);
  // A sample that breaks its schema was still signed with the bad text in place, so its signature
  // must hold. For the queries without signatures the loop has nothing to visit.
  for (const auto& s : r.signatures) EXPECT_TRUE(s.valid) << s.element;
}

// This prefix and the ones after it stop inside an open element. Each case adds the value under
// test and the closing tags, so the valid and invalid samples differ in that value alone.
const std::string kStatus = "<consStatServ xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>";
const std::string kSit =
    "<consSitNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>";
const std::string kReci = "<consReciNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>";
const std::string kCad = "<ConsCad xmlns=\"" + kNs + "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>";
// Complete up to the CNPJ. The valid case adds a distNSU group and the invalid one closes the
// message without it.
const std::string kDist = "<distDFeInt xmlns=\"" + kNs + "\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35</cUFAutor>"
                          "<CNPJ>11222333000181</CNPJ>";

std::string loteEvento(const std::string& xJust) {
  return "<envEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>1</idLote>" + evento(xJust) + "</envEvento>";
}

// idLote lies outside the signed note, so "abc" breaks the batch's schema while the note's
// signature stays good.
std::string loteNFe(const std::string& idLote) {
  return "<enviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><idLote>" + idLote + "</idLote><indSinc>1</indSinc>" +
         nfeAssinada() + "</enviNFe>";
}

// The key the sample event refers to. It is not kChaveDaNota, and in the tests of the authority
// nobody ever sends a note under it.
const std::string kChave = "35240111222333000181550010000001231123456780";
const std::string kJustificativa = "Numeracao pulada por falha no sistema";

// Each root comes twice, once accepted and once refused, with the same schema name both times. The
// last argument turns nome into the end of the test's name, so names must be unique and made of
// letters, digits or underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(
    FakeSefaz, PedidoDoFisco,
    ::testing::Values(
        CasoPedido{"StatusValido", [] { return kStatus + "STATUS</xServ></consStatServ>"; }, "consStatServ",
                   "consStatServ_v4.00.xsd", true},
        CasoPedido{"StatusInvalido", [] { return kStatus + "X</xServ></consStatServ>"; }, "consStatServ",
                   "consStatServ_v4.00.xsd", false},
        CasoPedido{"SitValido", [] { return kSit + kChave + "</chNFe></consSitNFe>"; }, "consSitNFe",
                   "consSitNFe_v4.00.xsd", true},
        CasoPedido{"SitInvalido", [] { return kSit + "3524</chNFe></consSitNFe>"; }, "consSitNFe",
                   "consSitNFe_v4.00.xsd", false},
        CasoPedido{"ReciValido", [] { return kReci + "351000000000001</nRec></consReciNFe>"; }, "consReciNFe",
                   "consReciNFe_v4.00.xsd", true},
        CasoPedido{"ReciInvalido", [] { return kReci + "12</nRec></consReciNFe>"; }, "consReciNFe",
                   "consReciNFe_v4.00.xsd", false},
        CasoPedido{"CadValido", [] { return kCad + "SP</UF><CNPJ>11222333000181</CNPJ></infCons></ConsCad>"; },
                   "ConsCad", "consCad_v2.00.xsd", true},
        CasoPedido{"CadInvalido", [] { return kCad + "XX</UF><CNPJ>11222333000181</CNPJ></infCons></ConsCad>"; },
                   "ConsCad", "consCad_v2.00.xsd", false},
        CasoPedido{"DistValido",
                   [] { return kDist + "<distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>"; },
                   "distDFeInt", "distDFeInt_v1.01.xsd", true},
        CasoPedido{"DistInvalido", [] { return kDist + "</distDFeInt>"; }, "distDFeInt", "distDFeInt_v1.01.xsd",
                   false},
        CasoPedido{"InutValido", [] { return inutilizacao(kJustificativa); }, "inutNFe", "inutNFe_v4.00.xsd", true},
        CasoPedido{"InutInvalido", [] { return inutilizacao("curta"); }, "inutNFe", "inutNFe_v4.00.xsd", false},
        CasoPedido{"EventoValido", [] { return loteEvento("Cancelamento por erro de digitacao"); }, "envEvento",
                   "envEvento_v1.00.xsd", true},
        CasoPedido{"EventoComDetalheInvalido", [] { return loteEvento("curta"); }, "envEvento",
                   "envEvento_v1.00.xsd", false},
        CasoPedido{"LoteValido", [] { return loteNFe("1"); }, "enviNFe", "enviNFe_v4.00.xsd", true},
        CasoPedido{"LoteInvalido", [] { return loteNFe("abc"); }, "enviNFe", "enviNFe_v4.00.xsd", false}),
    [](const auto& caso) { return std::string(caso.param.nome); });

TEST(FakeSefaz, VerifiesEachSignatureAndRefusesAnAlteredOne) {
  // The same note twice, each copy with its own signature, so that damage to one can be told from
  // damage to both.
  const std::string lote = "<enviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><idLote>1</idLote><indSinc>0</indSinc>" +
                           nfeAssinada() + nfeAssinada() + "</enviNFe>";
  const auto ca = pkitest::Arquivo("ca-rfb.pem");
  auto r = testsupport::checkRequest(envelope(lote), kSchemas, ca);
  ASSERT_EQ(r.signatures.size(), 2u);
  EXPECT_TRUE(r.signatures[0].valid);
  EXPECT_EQ(r.signatures[0].element, "NFe");
  EXPECT_EQ(r.signatures[0].id.rfind("NFe", 0), 0u);
  std::string alterado = lote;
  // "<natOp>" has 7 characters, so this overwrites the first letter of its text, in the first note
  // only. That note's content no longer matches its digest, while the second note is untouched and
  // must stay valid.
  alterado.replace(alterado.find("<natOp>") + 7, 1, "X");
  r = testsupport::checkRequest(envelope(alterado), kSchemas, ca);
  EXPECT_FALSE(r.signatures.at(0).valid);
  EXPECT_TRUE(r.signatures.at(1).valid);
  // Signed by a certificate that does not chain to the CA the fake was given.
  r = testsupport::checkRequest(envelope(inutilizacao("Numeracao pulada por falha no sistema")), kSchemas,
                                pkitest::Arquivo("ca-outra.pem"));
  // The request itself is unaltered and correctly signed; only the CA handed to the check differs.
  // A signature therefore counts as valid only when its certificate also chains to that CA.
  EXPECT_FALSE(r.signatures.at(0).valid);
}

// Compresses everything in a single deflate call, which works because the output buffer is sized
// for the worst case beforehand.
std::string gzip(const std::string& dados) {
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer in place of
  // its own wrapper.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // compressBound gives the upper limit for a zlib stream; the extra 64 bytes leave room for the
  // larger gzip wrapper, so Z_FINISH can end in one go.
  std::string out(compressBound(static_cast<uLong>(dados.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // The buffer is larger than the stream. Without this cut the unused zero bytes would be encoded
  // and sent along.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(FakeSefaz, UnzipsABatchSentInNfeDadosMsgZipAndLogsAdmCscNFCeAsWithoutSchema) {
  const std::string lote = "<enviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><idLote>7</idLote><indSinc>1</indSinc>" +
                           nfeAssinada() + "</enviNFe>";
  // Zipped first, then written as base64, since raw compressed bytes cannot stand in XML text. The
  // checks after it are made on the batch inside: its root, schema and signature.
  auto r = testsupport::checkRequest(envelope(fiscal::EncodeBase64(gzip(lote)), "nfeDadosMsgZip"), kSchemas,
                                     pkitest::Arquivo("ca-rfb.pem"));
  EXPECT_TRUE(r.zipped);
  EXPECT_EQ(r.root, "enviNFe");
  EXPECT_TRUE(r.schemaValid) << (r.schemaErrors.empty() ? "" : r.schemaErrors[0]);
  EXPECT_TRUE(r.signatures.at(0).valid);
  r = testsupport::checkRequest(envelope("<admCscNFCe xmlns=\"" + kNs + "\" versao=\"1.00\"><tpAmb>2</tpAmb>"
                                         "<indOp>1</indOp><raizCNPJ>11222333</raizCNPJ></admCscNFCe>"),
                                kSchemas, pkitest::Arquivo("ca-rfb.pem"));
  // A root without a schema is reported as not valid, with an empty schema name and one error that
  // says why, and not passed over as accepted.
  EXPECT_EQ(r.schema, "");
  EXPECT_FALSE(r.schemaValid);
  EXPECT_EQ(r.schemaErrors, std::vector<std::string>{"admCscNFCe não tem esquema publicado"});
}

FakeSefaz::Config configuracao(const std::string& log = {}) {
  FakeSefaz::Config c = pkitest::ConfigSefaz();
  c.logFile = log;
  return c;
}

// A client that presents the certificate in pfx and trusts ca-rfb.pem for the server's side. Each
// caller owns its own, so changing TimeOut or SSLType in one test does not reach another.
std::unique_ptr<DFeSSL> cliente(const std::string& pfx = "empresa.pfx") {
  auto ssl = pkitest::Facade(pfx);
  ssl->SetSSLHttpLib(httpOpenSSL);
  ssl->ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
  // The fake checks each request (a batch's signatures too) before it answers: a reply comes
  // within this whatever the load; a test of the time-out sets its own.
  ssl->TimeOut = 120000;
  return ssl;
}

TEST(FakeSefaz, RefusesAClientCertificateOfAnotherCA) {
  FakeSefaz sefaz(configuracao());
  // The route has an answer ready, so the request can fail only because of the certificate, not
  // for lack of a script.
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = cliente("cpf.pfx");
  EXPECT_THROW(ssl->Enviar(envelope(kStatus + "STATUS</xServ></consStatServ>"), sefaz.url("/x"), ""),
               EFyxoDFeException);
  // The connection is refused during the TLS handshake, before an HTTP request exists to be
  // recorded.
  EXPECT_TRUE(sefaz.requests().empty());
  // The client can see the refusal before the server's thread has counted it: wait for the count
  // (a minute at most, which no load reaches).
  for (int i = 0; i < 6000 && sefaz.refusedHandshakes() < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // At least one and not exactly one, because the client may try to connect more than once.
  EXPECT_GE(sefaz.refusedHandshakes(), 1);
}

TEST(FakeSefaz, FillsScenarioRepliesThatValidateAgainstTheirReplySchemas) {
  testsupport::TempDir pasta;
  const auto log = (pasta / "pedidos.jsonl").string();
  FakeSefaz sefaz(configuracao(log));
  // The names in braces are filled in by the fake for each request; {cUF}, for instance, becomes
  // the 35 sent in the query. The replies of a route are used in order.
  sefaz.loadScenario(R"({"routes": {"/status": [
    {"status": 200, "body": "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>{tpAmb}</tpAmb><verAplic>SP_NFE_PL009</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>{cUF}</cUF><dhRecbto>{dhRecbto}</dhRecbto><tMed>1</tMed></retConsStatServ>"},
    {"status": 200, "body": "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>{tpAmb}</tpAmb><verAplic>SP_NFE_PL009</verAplic><cStat>108</cStat><xMotivo>Servico Paralisado</xMotivo><cUF>{cUF}</cUF><dhRecbto>{dhRecbto}</dhRecbto></retConsStatServ>"}]}})");
  auto ssl = cliente();
  const std::string pedido = envelope(kStatus + "STATUS</xServ></consStatServ>");
  // Three requests against two scripted replies: the first gets 107, the second 108, and the third
  // 108 again, because the last reply repeats once the list is used up.
  for (const char* cStat : {"107", "108", "108"}) {
    const std::string resposta = ssl->Enviar(pedido, sefaz.url("/status"), "");
    EXPECT_NE(resposta.find(std::string("<cStat>") + cStat), std::string::npos) << resposta;
    EXPECT_NE(resposta.find("<cUF>35</cUF>"), std::string::npos);
    EXPECT_EQ(testsupport::validateAgainst(resposta, kSchemas + "/retConsStatServ_v4.00.xsd"),
              std::vector<std::string>{});
  }
  std::ifstream in(log);
  std::string linha;
  // The log holds one JSON object per line, and only the first request's is read. Its body must
  // equal the whole envelope sent, not just the message inside.
  std::getline(in, linha);
  const auto j = nlohmann::json::parse(linha);
  EXPECT_EQ(j.at("path"), "/status");
  EXPECT_EQ(j.at("method"), "POST");
  EXPECT_EQ(j.at("body"), pedido);
  EXPECT_EQ(j.at("clientSerial"), pkitest::Fato("empresa.serial"));
  EXPECT_EQ(j.at("root"), "consStatServ");
  EXPECT_EQ(j.at("schemaValid"), true);
  EXPECT_EQ(j.at("status"), 200);
}

TEST(FakeSefaz, AnswersOneProtocolPerNoteThatValidatesAgainstRetEnviNFe) {
  FakeSefaz sefaz(configuracao());
  FakeSefaz::Reply lote;
  // The part between {#each} and {/each} is written once for each note of the batch, with that
  // note's key, protocol and digest. The batch here has one note, so one infProt comes out.
  lote.body =
      "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>{tpAmb}</tpAmb>"
      "<verAplic>SP_NFE_PL009</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
      "<dhRecbto>{dhRecbto}</dhRecbto><protNFe versao=\"4.00\">{#each}<infProt><tpAmb>2</tpAmb>"
      "<verAplic>SP_NFE_PL009</verAplic><chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt>"
      "<digVal>{digVal}</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>{/each}"
      "</protNFe></retEnviNFe>";
  // Used in place of the body above when the request does not match its schema.
  lote.invalidStatus = 500;
  lote.invalidBody = "<invalido/>";
  sefaz.script("/autorizacao", {lote});
  auto ssl = cliente();
  const std::string nota = nfeAssinada();
  const std::string resposta = ssl->Enviar(
      envelope("<enviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc>" + nota +
               "</enviNFe>"),
      sefaz.url("/autorizacao"), "");
  EXPECT_EQ(testsupport::validateAgainst(resposta, kSchemas + "/retEnviNFe_v4.00.xsd"), std::vector<std::string>{});
  // "<DigestValue>" has 13 characters, so dv points at the digest itself, which runs up to the
  // next "<". The reply must repeat that very text in digVal, as proof that it speaks of this note
  // and not of some fixed sample.
  const size_t dv = nota.find("<DigestValue>") + 13;
  EXPECT_NE(resposta.find("<digVal>" + nota.substr(dv, nota.find('<', dv) - dv) + "</digVal>"), std::string::npos);
  EXPECT_NE(resposta.find("<chNFe>35240511222333000181550010000012341123456789</chNFe>"), std::string::npos);
  // A batch that fails its schema gets the scenario's answer for invalid requests.
  EXPECT_EQ(ssl->Enviar(envelope("<enviNFe xmlns=\"" + kNs +
                                 "\" versao=\"4.00\"><idLote>x</idLote><indSinc>1</indSinc>" + nota + "</enviNFe>"),
                        sefaz.url("/autorizacao"), "", "", "", false),
            "<invalido/>");
}

TEST(FakeSefaz, DelaysClosesNeverAnswersOrSendsChunkedAsScripted) {
  FakeSefaz sefaz(configuracao());
  // The fields after the body are, in order, the delay in milliseconds, closing without an answer,
  // never answering, and sending in chunks. Each of the four routes turns on a single one.
  sefaz.script("/atraso", {{200, {}, "<atrasada/>", 300}});
  sefaz.script("/fecha", {{200, {}, "", 0, true}});
  sefaz.script("/nunca", {{200, {}, "", 0, false, true}});
  sefaz.script("/pedacos", {{200, {}, "<resposta em pedaços pequenos/>", 0, false, false, true}});
  auto ssl = cliente();
  ssl->TimeOut = 120000;  // the replies that come: a bound no load reaches
  const std::string corpo = "<x/>";
  // Taken before the request so that it covers the whole exchange. Only the lower bound of 300 ms
  // is checked, as a busy machine may take longer.
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(ssl->Enviar(corpo, sefaz.url("/atraso"), ""), "<atrasada/>");
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(300));
  EXPECT_EQ(ssl->Enviar(corpo, sefaz.url("/pedacos"), ""), "<resposta em pedaços pequenos/>");
  // The answer that never comes ends at the client's time-out, on the connection the answers
  // before it made, long enough for the request to reach the fake on a loaded machine (it is
  // counted below).
  ssl->TimeOut = 10000;
  EXPECT_THROW(ssl->Enviar(corpo, sefaz.url("/nunca"), ""), EFyxoDFeException);
  // 28 is curl's code for an operation that timed out, which tells this failure from a refused or
  // closed connection.
  EXPECT_EQ(ssl->InternalErrorCode(), 28);
  // Back to the long bound, so that the next failure comes from the closed connection and not from
  // the clock.
  ssl->TimeOut = 120000;
  EXPECT_THROW(ssl->Enviar(corpo, sefaz.url("/fecha"), ""), EFyxoDFeException);
  // curl sends again once when a kept-alive connection closes without an answer.
  std::map<std::string, int> porRota;
  // The map starts each route at zero, so one that was never reached would show up as 0 below.
  for (const auto& p : sefaz.requests()) ++porRota[p.path];
  EXPECT_EQ(porRota["/atraso"], 1);
  EXPECT_EQ(porRota["/pedacos"], 1);
  EXPECT_EQ(porRota["/nunca"], 1);
  EXPECT_GE(porRota["/fecha"], 1);
}

TEST(FakeSefaz, ReadsAChunkedRequestBody) {
  FakeSefaz sefaz(configuracao());
  sefaz.script("/x", {{200, {}, "<ok/>"}});
  auto ssl = cliente();
  // The test works below Enviar, on the transport object itself, because it needs a request header
  // of its own. It therefore loads the certificate explicitly first.
  ssl->CarregarCertificado();
  auto& http = ssl->SSLHttpClass();
  // Must come before the header and the data are set, as it would otherwise clear them.
  http.Clear();
  http.HeaderReq.AddHeader("Transfer-Encoding", "chunked");
  // Compared in full at the end, so bytes lost, doubled or left over at the edge of a chunk would
  // be noticed.
  http.DataReq = std::string(70000, 'a');
  http.HTTPMethod("POST", sefaz.url("/x"));
  EXPECT_EQ(http.HTTPResultCode(), 200);
  EXPECT_EQ(sefaz.requests().at(0).body, std::string(70000, 'a'));
}

// The program form: "port=N" first, a request served and logged, ended by SIGTERM.
TEST(FakeSefaz, TheProgramPrintsItsPortServesAndLogsUntilTerminated) {
  // Declared before the program's guard, so it is destroyed after it: the process has ended by the
  // time the directory that holds its log goes away.
  testsupport::TempDir pasta;
  const std::string log = (pasta / "log.jsonl").string();
  // Named variables and not temporaries, because args stores only the pointers from c_str, which
  // must still be valid when the program is spawned.
  const std::string cert = pkitest::Arquivo("servidor.crt"), key = pkitest::Arquivo("servidor.key"),
                    ca = pkitest::Arquivo("ca-rfb.pem");
  // As in any argv, the first entry is the program and a null pointer ends the list.
  const char* args[] = {VONDREL_FAKE_SEFAZ, "--cert", cert.c_str(), "--key", key.c_str(), "--client-ca", ca.c_str(),
                        "--log", log.c_str(), "--tls", "1.3", nullptr};
  // Ends the program however the test ends, so it never outlives the run.
  struct Programa {
    // Zero means that there is no process to end: either none was started or it has already been
    // waited for.
    pid_t pid = 0;
    int status = -1;
    // Sends SIGTERM and blocks until the process is gone, keeping its exit status. Setting pid to
    // 0 makes a second call do nothing, so the destructor is harmless after the explicit call at
    // the end of the test.
    void encerrar() {
      if (pid <= 0) return;
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
      pid = 0;
    }
    ~Programa() { encerrar(); }
  } programa;
  int saida[2];
  ASSERT_EQ(pipe(saida), 0);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  // The child's standard output becomes the write end of the pipe, which is where the port line is
  // read from.
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
  posix_spawn_file_actions_addclose(&acoes, saida[0]);
  // A reference into the guard, so posix_spawn stores the process number where the destructor
  // finds it. An ASSERT that leaves the test early still ends the program.
  pid_t& pid = programa.pid;
  ASSERT_EQ(posix_spawn(&pid, VONDREL_FAKE_SEFAZ, &acoes, nullptr, const_cast<char* const*>(args), environ), 0);
  posix_spawn_file_actions_destroy(&acoes);
  // Only the child may hold the write end now. If this process kept its copy open, the read loop
  // would wait forever on a program that died before printing its line, as the end of the file
  // would never come.
  close(saida[1]);
  std::string linha;
  char c;
  while (read(saida[0], &c, 1) == 1 && c != '\n') linha += c;
  close(saida[0]);
  // Stops here when the line is not as expected, because the address is made from what follows
  // these five characters: "port=40123" gives "40123".
  ASSERT_EQ(linha.rfind("port=", 0), 0u) << linha;
  auto ssl = cliente();
  // The program was started with --tls 1.3, so the client asks for the same version.
  ssl->SSLType = LT_TLSv1_3;
  const std::string url = "https://127.0.0.1:" + linha.substr(5) + "/sem-roteiro";
  // No script was given, so any path will do: the fake answers 404 with a text that names the
  // route.
  EXPECT_EQ(ssl->Enviar("<x/>", url, "", "", "", false), "rota sem roteiro: /sem-roteiro");
  EXPECT_EQ(ssl->HTTPResultCode(), 404);
  // Ended before the log is opened, so its exit status can be checked and nothing is still being
  // written.
  programa.encerrar();
  // WIFEXITED is false for a process killed by a signal, so this passes only if the program
  // handles SIGTERM and leaves by itself with status 0.
  EXPECT_TRUE(WIFEXITED(programa.status) && WEXITSTATUS(programa.status) == 0);
  std::ifstream in(log);
  std::getline(in, linha);
  const auto registro = nlohmann::json::parse(linha);
  EXPECT_EQ(registro.at("path"), "/sem-roteiro");
  // What was answered is logged with the request: an outside checker reads the authority's
  // answers (each note's cStat) from the log alone.
  EXPECT_EQ(registro.at("status"), 404);
  EXPECT_EQ(registro.at("answer"), "rota sem roteiro: /sem-roteiro");
}

// The stateful authority: what it authorised, by key and by number, as the real one answers.
class AutoridadeFicticia : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so every test starts with an authority that has
  // authorised nothing. The server is declared before the client and thus outlives it.
  FakeSefaz sefaz{configuracao()};
  std::unique_ptr<DFeSSL> ssl = cliente();
  void SetUp() override {
    FakeSefaz::Reply autoridade;
    // Makes the route answer from what the authority remembers, in place of a fixed body.
    autoridade.authority = true;
    sefaz.script("/ws", {autoridade});
    // The authority checks each signed note's schema and signature before it answers: under the
    // sanitizers on a loaded machine that takes seconds, far below this bound.
    ssl->TimeOut = 120000;
  }
  // Passes false as the last argument so that an answer with an HTTP error, such as an injected
  // 500, comes back as text. Errors of the transport still raise.
  std::string enviar(const std::string& mensagem) {
    return ssl->Enviar(envelope(mensagem), sefaz.url("/ws"), "", "", "", false);
  }
  // nota must be signed already. sincrono sets indSinc: with 1 the protocol is in the reply, with
  // 0 the reply holds a receipt number to be used with recibo.
  std::string lote(const std::string& nota, bool sincrono = true) {
    return enviar("<enviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><idLote>1</idLote><indSinc>" +
                  (sincrono ? "1" : "0") + "</indSinc>" + nota + "</enviNFe>");
  }
  std::string consulta(const std::string& chave) { return enviar(kSit + chave + "</chNFe></consSitNFe>"); }
  std::string recibo(const std::string& nRec) { return enviar(kReci + nRec + "</nRec></consReciNFe>"); }
  // Returns the text of the first element with this tag and no attributes. For
  // "<cStat>104</cStat>" a is 0, the text starts at 0 + 5 + 2 = 7 and ends at 10, so its length is
  // 10 - 0 - 5 - 2 = 3. Where a reply nests several of the same tag, the outermost status comes
  // first, so this gives the batch's and not the note's. An absent tag gives a text no real value
  // equals.
  static std::string campo(const std::string& texto, const std::string& tag) {
    const size_t a = texto.find("<" + tag + ">");
    if (a == std::string::npos) return "(sem " + tag + ")";
    return texto.substr(a + tag.size() + 2, texto.find("</" + tag + ">", a) - a - tag.size() - 2);
  }
  static std::string digest(const std::string& nota) { return campo(nota, "DigestValue"); }
  // Cuts the reply element out of its SOAP envelope, as the reply schemas describe only that
  // element. The opening tag is searched without its ">" because attributes follow the name; the
  // closing tag adds the name plus three characters. raiz must occur in the reply, otherwise
  // substr throws.
  static std::string semEnvelope(const std::string& resposta, const std::string& raiz) {
    const size_t a = resposta.find("<" + raiz);
    return resposta.substr(a, resposta.find("</" + raiz + ">") + raiz.size() + 3 - a);
  }
};

TEST_F(AutoridadeFicticia, AuthorisesAKeyOnceAndAnswers204ToItAnd539ToItsNumberUnderAnotherKey) {
  const std::string nota = nfeAssinada();
  const std::string primeira = lote(nota);
  EXPECT_EQ(testsupport::validateAgainst(semEnvelope(primeira, "retEnviNFe"), kSchemas + "/retEnviNFe_v4.00.xsd"),
            std::vector<std::string>{});
  // This is the status of the batch. The note's own status, 100, comes later in the text and is
  // searched for separately in the next check.
  EXPECT_EQ(campo(primeira, "cStat"), "104");
  EXPECT_NE(primeira.find("<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"), std::string::npos);
  const std::string nProt = campo(primeira, "nProt");

  // The same key again, even signed anew: a duplicate, naming the first receipt.
  const std::string segunda = lote(nfeAssinada());
  EXPECT_NE(segunda.find("<cStat>204</cStat><xMotivo>Rejeicao: Duplicidade de NF-e [nRec:"), std::string::npos)
      << segunda;
  // A refused note gets no protocol, so campo returns its marker for an absent tag.
  EXPECT_EQ(campo(segunda, "nProt"), "(sem nProt)");
  // The same number under another key: 539 naming the key that holds the number.
  const std::string outraChave = "35240511222333000181550010000012341876543210";
  const std::string terceira = lote(nfeAssinada(outraChave));
  EXPECT_NE(terceira.find("<cStat>539</cStat><xMotivo>Rejeicao: Duplicidade de NF-e com diferenca na Chave de "
                          "Acesso [chNFe:" + kChaveDaNota + "][nRec:"),
            std::string::npos)
      << terceira;

  const std::string achada = consulta(kChaveDaNota);
  EXPECT_EQ(testsupport::validateAgainst(semEnvelope(achada, "retConsSitNFe"), kSchemas + "/retConsSitNFe_v4.00.xsd"),
            std::vector<std::string>{});
  EXPECT_EQ(campo(achada, "cStat"), "100");
  EXPECT_EQ(campo(achada, "nProt"), nProt);
  EXPECT_EQ(campo(achada, "digVal"), digest(nota));
  // The note refused with 539 left no trace as an authorised one: its key is as unknown as if it
  // had never been sent.
  EXPECT_EQ(campo(consulta(outraChave), "cStat"), "217");

  // Three sends, one authorisation, and it still carries the first protocol. The counts of sends
  // below include the refused ones.
  ASSERT_EQ(sefaz.authorisations().size(), 1u);
  EXPECT_EQ(sefaz.authorisations()[0].key, kChaveDaNota);
  EXPECT_EQ(sefaz.authorisations()[0].nProt, nProt);
  EXPECT_EQ(sefaz.sends(kChaveDaNota), 2);
  EXPECT_EQ(sefaz.sends(outraChave), 1);
}

TEST_F(AutoridadeFicticia, KeepsTheProtocolsOfAnAsynchronousBatchForItsReceiptAndCanLagOnce) {
  const std::string nota = nfeAssinada();
  const std::string recebido = lote(nota, false);
  EXPECT_EQ(campo(recebido, "cStat"), "103");
  const std::string nRec = campo(recebido, "nRec");
  // The fault is meant for receipt queries only and is used up by one: the first answers 105,
  // still in process, and the second brings the protocol.
  sefaz.inject(FakeSefaz::Fault::lagging, FakeSefaz::Service::receipt);
  EXPECT_EQ(campo(recibo(nRec), "cStat"), "105");
  const std::string processado = recibo(nRec);
  EXPECT_EQ(testsupport::validateAgainst(semEnvelope(processado, "retConsReciNFe"),
                                         kSchemas + "/retConsReciNFe_v4.00.xsd"),
            std::vector<std::string>{});
  EXPECT_EQ(campo(processado, "chNFe"), kChaveDaNota);
  EXPECT_EQ(campo(processado, "digVal"), digest(nota));
  // A protocol query that lags answers 217 once for a note it did authorise.
  sefaz.inject(FakeSefaz::Fault::lagging, FakeSefaz::Service::query);
  // This key was never sent, so 217 is its true answer and does not use up the fault. The next
  // query, for the authorised key, meets it, and the one after that gets 100.
  EXPECT_EQ(campo(consulta("35240111222333000181550010000001231123456780"), "cStat"), "217");
  EXPECT_EQ(campo(consulta(kChaveDaNota), "cStat"), "217");
  EXPECT_EQ(campo(consulta(kChaveDaNota), "cStat"), "100");
}

TEST_F(AutoridadeFicticia, AQueryFaultForAnAuthorisedKeyWaitsPastTheQueriesOfKeysItDoesNotKnow) {
  // The query before a first send passes untouched; the one after the authorisation meets it.
  sefaz.inject(FakeSefaz::Fault::http500, FakeSefaz::Service::queryOfAuthorised);
  EXPECT_EQ(campo(consulta(kChaveDaNota), "cStat"), "217");
  // Still waiting: the query just made was for a key not yet authorised, so the fault did not
  // apply to it.
  EXPECT_EQ(sefaz.pendingFaults(), 1u);
  lote(nfeAssinada());
  const std::string falhou = consulta(kChaveDaNota);
  EXPECT_EQ(ssl->HTTPResultCode(), 500);
  EXPECT_NE(falhou.find("soap:Fault"), std::string::npos) << falhou;
  // One use only, so the following query finds the note as if nothing had happened.
  EXPECT_EQ(sefaz.pendingFaults(), 0u);
  EXPECT_EQ(campo(consulta(kChaveDaNota), "cStat"), "100");
}

// One way of spoiling the answer to a send, with what the client should see. When erroDeTransporte
// is true there is no answer to look at, so status is not compared and confere may be empty;
// otherwise confere is called and must be set.
struct CasoFalha {
  const char* nome;
  FakeSefaz::Fault falha;
  // What the client meets: an error of the transport, or the answer's HTTP status and text.
  bool erroDeTransporte;
  int status;
  std::function<void(const std::string& resposta)> confere;
};

// Takes the server, client and helpers of the fixture and adds the parameter through
// WithParamInterface, googletest's way of giving an existing fixture parameters.
class FalhaDaAutoridade : public AutoridadeFicticia, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhaDaAutoridade, SpoilsTheAnswerOnlyAfterTheNoteIsAuthorised) {
  const auto& c = GetParam();
  // A held answer ends at the client's time-out, on a connection made before it under the long
  // one (a query of a key nobody sent); the others come whatever the load.
  if (c.falha == FakeSefaz::Fault::holdReply) {
    EXPECT_EQ(campo(consulta(kChaveDaNota), "cStat"), "217");
    // Short enough to end the wait for the held answer soon. It is set only after the query above,
    // so that making the connection does not have to fit into it.
    ssl->TimeOut = 1500;
  }
  // Injected after that first query, which would otherwise be exposed to a fault meant for the
  // send.
  sefaz.inject(c.falha);
  const std::string nota = nfeAssinada();
  std::string resposta;
  if (c.erroDeTransporte) {
    EXPECT_THROW(lote(nota), EFyxoDFeException);
    // The queries that follow are answered normally and need the long bound again.
    ssl->TimeOut = 120000;
    // A client that gave up may have done so while the authority was still at its work: wait for
    // the authorisation (a minute at most, which no load reaches).
    for (int i = 0; i < 6000 && sefaz.authorisations().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } else {
    resposta = lote(nota);
    EXPECT_EQ(ssl->HTTPResultCode(), c.status);
    c.confere(resposta);
  }
  // Whatever the client saw, the authority has the note, and exactly once.
  ASSERT_EQ(sefaz.authorisations().size(), 1u);
  // The way out of a lost or spoiled answer: a query by key returns the digest of the very note
  // that was sent, so a client can tell that its send succeeded without sending again.
  EXPECT_EQ(campo(consulta(kChaveDaNota), "digVal"), digest(nota));
}

// The first two faults leave the client without an answer; the others deliver one that cannot be
// used. All but the 500 among those come with status 200, so the HTTP status alone does not reveal
// them.
INSTANTIATE_TEST_SUITE_P(
    FakeSefaz, FalhaDaAutoridade,
    ::testing::Values(
        CasoFalha{"ReplyDropped", FakeSefaz::Fault::dropReply, true, 0, {}},
        CasoFalha{"ReplyHeldPastTheTimeOut", FakeSefaz::Fault::holdReply, true, 0, {}},
        CasoFalha{"Http500", FakeSefaz::Fault::http500, false, 500,
                  [](const std::string& r) { EXPECT_NE(r.find("soap:Fault"), std::string::npos) << r; }},
        CasoFalha{"CutSoap", FakeSefaz::Fault::cutSoap, false, 200,
                  [](const std::string& r) { EXPECT_EQ(r.find("</soap:Envelope>"), std::string::npos) << r; }},
        CasoFalha{"UnreadableBody", FakeSefaz::Fault::unreadableBody, false, 200,
                  [](const std::string& r) { EXPECT_EQ(r.find('<'), std::string::npos) << r; }},
        CasoFalha{"AnotherKeysProtocol", FakeSefaz::Fault::otherKeysProtocol, false, 200,
                  [](const std::string& r) {
                    // The reply looks like a success, with status 100, but speaks of another key.
                    // Only comparing chNFe with the key that was sent shows that the protocol is
                    // not this note's.
                    EXPECT_EQ(r.find(kChaveDaNota), std::string::npos) << r;
                    EXPECT_NE(r.find("<cStat>100</cStat>"), std::string::npos) << r;
                  }}),
    [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
