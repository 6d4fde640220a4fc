// Document distribution: the request's forms, the reply's documents decoded and read by kind,
// named and filed, and the call against the fake tax authority with replies the test builds
// (each document gzipped and Base64-encoded here).

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/services/dist_dfe_int.h"
#include "tests/fiscal/webservices/services/servico_sefaz.h"

namespace fiscal::webservices::testes {
namespace {

namespace fs = std::filesystem;

// Request checks and document builders share this namespace, and the SOAP checks extend it, as in
// kNs + "/wsdl/NFeDistribuicaoDFe".
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// Issuer CNPJ written in all four built documents. It differs from the asking party's
// 11222333000181, so a folder named after it shows that filing goes by the document and not by the
// request.
const std::string kFornecedor = "99888777000100";

// Fixed arguments and the static give the same key on each call, so documents, file names and
// expectations built separately still match. The CNPJ inside the key is 11222333000181, not
// kFornecedor, so a reader taking the issuer from the key would file in the wrong folder.
std::string chave() {
  static const std::string c =
      platform::onlyDigits(GerarChaveAcesso(35, platform::DateTime(2026, 1, 2), "11222333000181", 1, 123, 1, 12345678));
  return c;
}

// Compresses in one deflate call with Z_FINISH, which needs an output buffer big enough for the
// whole result: deflateBound plus 32 spare bytes. The unused tail is then cut off by total_out.
std::string gzip(const std::string& dados) {
  z_stream z{};
  // Window bits 31 are 15 for the largest window plus 16, which makes zlib write a gzip header and
  // trailer instead of its own.
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string saida(deflateBound(&z, dados.size()) + 32, '\0');
  // zlib's next_in is a pointer to non-const by default, but deflate does not write through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  deflateEnd(&z);
  return saida;
}

// The document's own markup cannot disturb the reply, since it is inside Base64. The NSU and
// schema go into the attributes unescaped, so callers must pass plain text.
std::string docZip(const std::string& nsu, const std::string& schema, const std::string& documento) {
  return "<docZip NSU=\"" + nsu + "\" schema=\"" + schema + "\">" + EncodeBase64(gzip(documento)) + "</docZip>";
}

// The key is inserted unchecked, which lets a test pass something that is no key at all. The &amp;
// in the name checks that entities are decoded: it must be read as "FORNECEDOR & FILHOS".
std::string resNFe(const std::string& ch) {
  return "<resNFe xmlns=\"" + kNs + "\" versao=\"1.01\"><chNFe>" + ch + "</chNFe><CNPJ>" + kFornecedor +
         "</CNPJ><xNome>FORNECEDOR &amp; FILHOS</xNome><IE>123456789</IE><dhEmi>2025-12-30T10:00:00-03:00</dhEmi>"
         "<tpNF>1</tpNF><vNF>150.25</vNF><digVal>ZGln</digVal><dhRecbto>2025-12-30T10:01:00-03:00</dhRecbto>"
         "<nProt>135250000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

// A summary has no Id attribute, so the expected name 110111 + key + 01 can come only from its
// fields: the type, the key and the sequence 1 padded to two digits.
std::string resEvento() {
  return "<resEvento xmlns=\"" + kNs + "\" versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>" + kFornecedor +
         "</CNPJ><chNFe>" + chave() + "</chNFe><dhEvento>2025-12-31T08:00:00-03:00</dhEvento><tpEvento>110111"
         "</tpEvento><nSeqEvento>1</nSeqEvento><xEvento>Cancelamento</xEvento><dhRecbto>2025-12-31T08:00:05-03:00"
         "</dhRecbto><nProt>135250000000002</nProt></resEvento>";
}

// Carries its data nested under ide, emit, total and infProt, where the summary has it flat, yet
// both are read into resDFe. Value, IE and protocol differ from those of resNFe(), so a mix-up of
// the two would show.
std::string nfeProc() {
  return "<nfeProc xmlns=\"" + kNs + "\" versao=\"4.00\"><NFe><infNFe Id=\"NFe" + chave() + "\" versao=\"4.00\">"
         "<ide><cUF>35</cUF><dhEmi>2026-01-02T09:30:00-03:00</dhEmi><tpNF>1</tpNF></ide><emit><CNPJ>" +
         kFornecedor + "</CNPJ><xNome>FORNECEDOR S&#227;O JO&#195;O</xNome><IE>987654321</IE></emit><total>"
         "<ICMSTot><vNF>99.90</vNF></ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\"><infProt>"
         "<tpAmb>2</tpAmb><chNFe>" + chave() + "</chNFe><dhRecbto>2026-01-02T09:31:00-03:00</dhRecbto>"
         "<nProt>135260000000003</nProt><digVal>dmFs</digVal><cStat>100</cStat></infProt></protNFe></nfeProc>";
}

// Holds two infEvento elements, the event's and the reply's, each with its own Id, so a reader
// that searches by tag name alone would confuse them. Type, key and sequence equal those of
// resEvento(); the two files differ only in their suffix. Only the first itensAverbados has a
// dhEmbarque.
std::string procEventoNFe() {
  return "<procEventoNFe xmlns=\"" + kNs + "\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" +
         chave() + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + kFornecedor + "</CNPJ><chNFe>" + chave() +
         "</chNFe><dhEvento>2026-01-03T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
         "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
         "<nProt>135260000000003</nProt><xJust>Erro na emiss&#227;o da nota</xJust><itensAverbados>"
         "<dhEmbarque>2026-01-03T10:00:00-03:00</dhEmbarque><nItem>1</nItem><qItem>5</qItem></itensAverbados>"
         "<itensAverbados><nItem>2</nItem><qItem>7</qItem></itensAverbados></detEvento></infEvento></evento>"
         "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000004\"><tpAmb>2</tpAmb><verAplic>FAKE</verAplic>"
         "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" + chave() +
         "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento>"
         "<dhRegEvento>2026-01-03T11:00:02-03:00</dhRegEvento><nProt>135260000000004</nProt></infEvento>"
         "</retEvento></procEventoNFe>";
}

// The NSUs are fixed at 4 and 9 whatever the documents say, so tests can tell the reply's own
// numbers from those of its docZip elements. The documents go in verbatim, which allows broken
// markup, and an empty string leaves out the whole loteDistDFeInt group.
std::string retDist(const std::string& cStat, const std::string& xMotivo, const std::string& docs) {
  return "<retDistDFeInt versao=\"1.01\" xmlns=\"" + kNs + "\"><tpAmb>2</tpAmb><verAplic>FAKE-AN</verAplic>"
         "<cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><dhResp>2026-01-02T03:04:06-03:00</dhResp>"
         "<ultNSU>000000000000004</ultNSU><maxNSU>000000000000009</maxNSU>" +
         (docs.empty() ? "" : "<loteDistDFeInt>" + docs + "</loteDistDFeInt>") + "</retDistDFeInt>";
}

// The order matters: document i here is filed at esperados()[i], and tests index both lists by the
// same number.
std::string quatroDocumentos() {
  return docZip("000000000000001", "resNFe_v1.01.xsd", resNFe(chave())) +
         docZip("000000000000002", "resEvento_v1.01.xsd", resEvento()) +
         docZip("000000000000003", "procNFe_v4.00.xsd", nfeProc()) +
         docZip("000000000000004", "procEventoNFe_v1.00.xsd", procEventoNFe());
}

// A request with no query chosen: ultNSU, NSU and Chave are left for each test to set. The
// constructor is given the group and tag names, consChNFe and chNFe, used when asking by key.
DistDFeInt pedido() {
  DistDFeInt d("1.01", "xmlns=\"" + kNs + "\"", "", "consChNFe", "chNFe", true);
  d.tpAmb = taHomologacao;
  d.cUFAutor = 35;
  d.CNPJCPF = "11222333000181";
  return d;
}

// Each case sets the three query fields together and expects a single group. Numbers are padded to
// 15 digits, so "123" becomes 000000000000123, while an empty or non-numeric last NSU becomes
// fifteen zeros and still passes without an alert.
TEST(DistDFeIntRequest, AsksBySpecificNSUThenByKeyThenFromTheLastNSU) {
  struct Caso {
    const char* nome;
    std::string ultNSU, nsu, chave, grupo;
  } casos[] = {
      {"NSU before key", "5", "123", chave(), "<consNSU><NSU>000000000000123</NSU></consNSU>"},
      {"key", "5", "", chave(), "<consChNFe><chNFe>" + chave() + "</chNFe></consChNFe>"},
      {"last NSU", "000000000000077", "", "", "<distNSU><ultNSU>000000000000077</ultNSU></distNSU>"},
      {"last NSU zero", "0", "", "", "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
      {"no last NSU", "", "", "", "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
      {"last NSU not a number", "abc", "", "", "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    DistDFeInt d = pedido();
    d.ultNSU = c.ultNSU;
    d.NSU = c.nsu;
    d.Chave = c.chave;
    EXPECT_TRUE(d.GerarXML());
    // Comparing the whole text also pins the order of the elements and proves that the groups not
    // chosen are absent.
    EXPECT_EQ(d.Gerador.ArquivoFormatoXML, "<distDFeInt xmlns=\"" + kNs + "\" versao=\"1.01\"><tpAmb>2</tpAmb>"
                                           "<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ>" + c.grupo +
                                           "</distDFeInt>");
  }
}

// The punctuation is stripped first; the 11 digits left select the CPF tag, where the 14 digits of
// pedido() select CNPJ.
TEST(DistDFeIntRequest, LeavesOutAZeroAuthorStateAndWritesACPF) {
  DistDFeInt d = pedido();
  d.cUFAutor = 0;
  d.CNPJCPF = "123.456.789-09";
  EXPECT_TRUE(d.GerarXML());
  EXPECT_EQ(d.Gerador.ArquivoFormatoXML.find("cUFAutor"), std::string::npos);
  EXPECT_NE(d.Gerador.ArquivoFormatoXML.find("<CPF>12345678909</CPF>"), std::string::npos);
}

// A bad key does not stop the writing: GerarXML() returns false and the text is still produced. A
// caller therefore has to look at the result or the alerts, not at whether there is XML.
TEST(DistDFeIntRequest, AKeyOf43DigitsIsWrittenWithAnAlert) {
  DistDFeInt d = pedido();
  d.Chave = chave().substr(0, 43);
  EXPECT_FALSE(d.GerarXML());
  EXPECT_NE(d.Gerador.ArquivoFormatoXML.find("<chNFe>" + chave().substr(0, 43) + "</chNFe>"), std::string::npos);
  bool invalida = false;
  // The alert is looked for by a part of its text, so its prefix and any other alerts in the list
  // do not matter.
  for (const auto& a : d.Gerador.ListaDeAlertas) invalida |= a.find("Chave do DFe inválida") != std::string::npos;
  EXPECT_TRUE(invalida);
}

// Runs the real service against the fake authority, with downloads filed under the test's own
// root. Tests queue a reply with Responder(), call Executar(), then read the results from
// servico() and the files from esperados().
class DistribuicaoContraSefaz : public ServicoContraSefaz {
 protected:
  // The base's set-up goes first, as the rest works on the shared nfe, raiz and service.
  void SetUp() override {
    ServicoContraSefaz::SetUp();
    // The table given here has one section, NFe_AN_H, although cUFAutor is 35: a lookup by the
    // author's state would find no address in it.
    Enderecos("[NFe_AN_H]\nNFeDistribuicaoDFe_1.01={url}\n");
    auto& arq = nfe.Configuracoes().Arquivos();
    arq.DownloadDFe().PathDownload = (raiz / "down").string();
    // These settings shape the paths in esperados(), such as the folder per CNPJ, so changing one
    // here means changing the list there. SalvarEvento decides whether event files are written,
    // and one test turns it off.
    arq.setSepararPorCNPJ(true);
    arq.setAdicionarLiteral(true);
    arq.setSalvarEvento(true);
    // Saved requests and replies are named by the time, 20260102030405 in the tests, which can be
    // expected only with a given clock.
    servico().SetRelogio(relogio);
    servico().CNPJCPF = "11222333000181";
    servico().cUFAutor = 35;
    servico().ultNSU = "0";
  }
  // Relies on ws() giving the same object each time, because fields set in SetUp() must still be
  // there when a later call runs Executar().
  DistribuicaoDFe& servico() { return ws().DistribuicaoDFe(); }
  // Not created by the fixture, so its absence after a run proves that nothing was filed.
  fs::path down() const { return raiz / "down"; }

  // The paths where quatroDocumentos() must land, in the same order. Event files go to a folder
  // named for the event type, so both of type 110111 are under Cancelamento.
  std::vector<std::string> esperados() const {
    return {(down() / kFornecedor / "Down" / (chave() + "-resNFe.xml")).string(),
            (down() / kFornecedor / "Evento" / "Cancelamento" / ("110111" + chave() + "01-resEventoNFe.xml")).string(),
            (down() / kFornecedor / "Down" / (chave() + "-nfe.xml")).string(),
            (down() / kFornecedor / "Evento" / "Cancelamento" / ("110111" + chave() + "01-procEventoNFe.xml"))
                .string()};
  }
};

// Status 137, nothing found, counts as a successful run with an empty list, and not even the
// download folder is made.
TEST_F(DistribuicaoContraSefaz, ARequestAsksTheNationalEnvironmentWithoutHeader) {
  Responder("nfeDistDFeInteresseResult", retDist("137", "Nenhum documento localizado", ""));
  ASSERT_TRUE(servico().Executar());
  EXPECT_TRUE(servico().ListaArqs().empty());
  EXPECT_FALSE(fs::exists(down()));

  auto pedidos = sefaz.requests();
  // One request exactly: the run neither repeats the call nor asks for a next batch. The assertion
  // also guards the index below.
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& c = pedidos[0].checks;
  EXPECT_EQ(c.bodyElement, "nfeDistDFeInteresse");
  EXPECT_EQ(c.bodyNamespace, kNs + "/wsdl/NFeDistribuicaoDFe");
  EXPECT_FALSE(c.hasHeader);
  EXPECT_EQ(c.schema, "distDFeInt_v1.01.xsd");
  // The list is checked before its first entry is printed, since a failure might come with no
  // error text.
  EXPECT_TRUE(c.schemaValid) << (c.schemaErrors.empty() ? "" : c.schemaErrors[0]);
  EXPECT_NE(c.message.find("<ultNSU>000000000000000</ultNSU>"), std::string::npos);
  // The quotes are part of the header's value, not just of the C++ string.
  EXPECT_EQ(pedidos[0].header("SOAPAction"), "\"" + kNs + "/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse\"");
  EXPECT_TRUE(fs::exists(raiz / "salvar" / "20260102030405-con-dist-dfe.xml"));
  EXPECT_TRUE(fs::exists(raiz / "salvar" / "20260102030405-dist-dfe.xml"));
}

// Follows all four documents from Base64 and gzip to typed fields and files.
TEST_F(DistribuicaoContraSefaz, ADocumentOfEachKindIsReadNamedAndFiledInItsFolder) {
  Responder("nfeDistDFeInteresseResult", retDist("138", "Documento localizado", quatroDocumentos()));
  ASSERT_TRUE(servico().Executar());
  EXPECT_EQ(servico().Msg, "Documento localizado");
  EXPECT_EQ(servico().ListaArqs(), esperados());
  // NomeArq() is left at the last document filed, so it equals the last entry of the list.
  EXPECT_EQ(servico().NomeArq(), esperados().back());
  for (const auto& arquivo : esperados()) EXPECT_TRUE(fs::exists(arquivo)) << arquivo;
  // The files hold the document's element with the UTF-8 declaration.
  EXPECT_EQ(testsupport::readFile(esperados()[0]), R"(<?xml version="1.0" encoding="UTF-8"?>)" + resNFe(chave()));

  const auto& ret = servico().retDistDFeInt();
  EXPECT_EQ(ret.ultNSU, "000000000000004");
  EXPECT_EQ(ret.maxNSU, "000000000000009");
  ASSERT_EQ(ret.docZip().size(), 4u);
  const auto& res = *ret.docZip()[0];
  EXPECT_EQ(res.NSU, "000000000000001");
  EXPECT_EQ(res.schema, schresNFe);
  EXPECT_EQ(res.resDFe.xNome, "FORNECEDOR & FILHOS");
  EXPECT_EQ(res.resDFe.vNF, platform::Currency::fromDouble(150.25));
  EXPECT_EQ(res.resDFe.tpNF, tnSaida);
  EXPECT_EQ(res.resDFe.cSitDFe, snAutorizado);
  const auto& ev = *ret.docZip()[1];
  EXPECT_EQ(ev.resEvento.tpEvento, teCancelamento);
  EXPECT_EQ(ev.resEvento.nSeqEvento, 1);
  const auto& proc = *ret.docZip()[2];
  EXPECT_EQ(proc.resDFe.chDFe, chave());
  // The character references keep their case: &#227; is a small ã and &#195; a capital one, hence
  // the mixed "SãO JOÃO".
  EXPECT_EQ(proc.resDFe.xNome, "FORNECEDOR SãO JOÃO");
  // The text is 09:30:00-03:00 and 9:30 is expected: the local time is kept and the offset is not
  // applied.
  EXPECT_EQ(proc.resDFe.dhEmi, platform::DateTime(2026, 1, 2, 9, 30));
  EXPECT_EQ(proc.resDFe.nProt, "135260000000003");
  EXPECT_EQ(proc.resDFe.vNF, platform::Currency::fromDouble(99.90));
  const auto& pe = *ret.docZip()[3];
  EXPECT_EQ(pe.procEvento.Id, "ID110111" + chave() + "01");
  EXPECT_EQ(pe.procEvento.detEvento.xJust, "Erro na emissão da nota");
  // The size is asserted before indexing. The second entry has no dhEmbarque, so its quantity 7
  // also shows that a missing date does not upset the reading.
  ASSERT_EQ(pe.procEvento.detEvento.itensAverbados.size(), 2u);
  EXPECT_EQ(pe.procEvento.detEvento.itensAverbados[1].qItem, 7);
  // Status 135 and this Id come from the infEvento inside retEvento, while procEvento.Id above
  // comes from the one inside evento.
  EXPECT_EQ(pe.procEvento.RetinfEvento.cStat, 135);
  EXPECT_EQ(pe.procEvento.RetinfEvento.Id, "ID135260000000004");
}

// ListaArqs() holds the path a document has by its name and folder, even when the file was not
// written, so a caller must not take a listed path as proof of a file.
TEST_F(DistribuicaoContraSefaz, EventsAreListedButNotSavedWithoutSalvarEvento) {
  nfe.Configuracoes().Arquivos().setSalvarEvento(false);
  // Here the reply element is nfeResultMsg, elsewhere nfeDistDFeInteresseResult; the service has
  // to read both.
  Responder("nfeResultMsg", retDist("138", "Documento localizado", quatroDocumentos()));
  ASSERT_TRUE(servico().Executar());
  const auto lista = esperados();
  EXPECT_EQ(servico().ListaArqs(), lista);
  EXPECT_TRUE(fs::exists(lista[0]));
  EXPECT_FALSE(fs::exists(lista[1]));
  EXPECT_TRUE(fs::exists(lista[2]));
  EXPECT_FALSE(fs::exists(lista[3]));
}

// With the Evento folder blocked, the two event files fail and the two invoice files must still be
// written in full. Documents 1 and 3 come after no failure and after one, so both positions are
// covered.
TEST_F(DistribuicaoContraSefaz, ADocumentThatCannotBeFiledLeavesTheOthersWholeAndNoTemporaryBehind) {
  // The events' folder cannot be made: a file stands where it goes.
  struct Caso {
    const char* nome;
    bool tratado;
    std::vector<bool> salvos;  // of esperados(), in order
  } casos[] = {
      // A copy that cannot be written is skipped and the run goes on to file the rest, whether a
      // log handler marks its line handled or there is none: the files are copies.
      {"handled", true, {true, false, true, false}},
      {"not handled", false, {true, false, true, false}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case starts from an empty tree; files left by the first would otherwise satisfy the
    // second.
    fs::remove_all(down());
    fs::create_directories(down() / kFornecedor);
    // A regular file with the folder's name makes creating the folder fail for any user, which
    // removing permissions would not do for root.
    testsupport::writeFile(down() / kFornecedor / "Evento", "no caminho");
    logs.clear();
    if (c.tratado) TratarErros();
    else nfe.OnGerarLog = nullptr;
    Responder("nfeResultMsg", retDist("138", "Documento localizado", quatroDocumentos()));
    // This handler records the line but leaves its bool& argument alone, so the error is not
    // marked as handled.
    if (!c.tratado) nfe.OnGerarLog = [&](const std::string& l, bool&) { logs.push_back(l); };
    EXPECT_TRUE(servico().Executar());

    // For the blocked paths a parent is a regular file; exists() then answers false and does not
    // throw.
    for (size_t i = 0; i < esperados().size(); ++i) EXPECT_EQ(fs::exists(esperados()[i]), c.salvos[i]) << esperados()[i];
    EXPECT_EQ(testsupport::readFile(esperados()[0]), R"(<?xml version="1.0" encoding="UTF-8"?>)" + resNFe(chave()));
    // A leading dot is the mark of a temporary file in this check, so none may remain anywhere
    // below the download folder, even after a failed write.
    for (const auto& e : fs::recursive_directory_iterator(down()))
      EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    bool registrado = false;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    for (const auto& l : logs) registrado |= l.rfind("ERRO: Erro ao salvar.", 0) == 0;
    EXPECT_TRUE(registrado);
  }
}

// Sends three documents: one whose key holds path steps, a valid one, and one of another kind. The
// first and third are skipped with a reason, and the run still succeeds.
TEST_F(DistribuicaoContraSefaz, AnIdentifierThatIsNotDigitsNeverBecomesAPath) {
  Responder("nfeResultMsg",
            retDist("138", "Documento localizado",
                    docZip("000000000000001", "resNFe_v1.01.xsd", resNFe("../../../../tmp/fora" + std::string(23, '1'))) +
                        docZip("000000000000002", "resNFe_v1.01.xsd", resNFe(chave())) +
                        docZip("000000000000003", "resCTe_v1.00.xsd", "<resCTe><chCTe>1</chCTe></resCTe>")));
  ASSERT_TRUE(servico().Executar());
  ASSERT_EQ(servico().ListaArqs().size(), 1u);
  EXPECT_EQ(servico().ListaArqs()[0], esperados()[0]);
  // The authority's text stays first, and each skipped document adds a line, in reply order and
  // joined by CRLF.
  EXPECT_EQ(servico().Msg,
            "Documento localizado\r\nDocumento NSU 000000000000001 ignorado: identificação inválida\r\nDocumento NSU "
            "000000000000003 ignorado: documento ilegível ou de tipo desconhecido");
  // The refused document stays in docZip(), but its NomeArq is a bare "/", with no part of the
  // identifier in it.
  EXPECT_EQ(servico().retDistDFeInt().docZip()[0]->NomeArq, "/");
  EXPECT_FALSE(fs::exists(raiz / "tmp"));
}

// Mixes three good documents with five that fail at different stages: 2 is not Base64, 5 is Base64
// but not gzip, 6 unpacks to something that is no XML, 7 names an unknown schema and 8 is too
// large.
TEST_F(DistribuicaoContraSefaz, ABadDocumentIsSkippedAndListedWhileTheOthersAreFiledAndTheNsuMovesOn) {
  // The filler alone is 10 * 1024 * 1024 = 10485760 bytes, exactly the limit for one document; the
  // 17 bytes of tags push it over. Repeated letters compress well, so the reply itself stays
  // small.
  const std::string grande = "<resNFe>" + std::string(10u * 1024 * 1024, 'a') + "</resNFe>";
  const std::string docs =
      docZip("000000000000001", "resNFe_v1.01.xsd", resNFe(chave())) +
      "<docZip NSU=\"000000000000002\" schema=\"resNFe_v1.01.xsd\">@@@@</docZip>" +
      docZip("000000000000003", "procNFe_v4.00.xsd", nfeProc()) +
      "<docZip NSU=\"000000000000005\" schema=\"resNFe_v1.01.xsd\">" + EncodeBase64(resNFe(chave())) + "</docZip>" +
      docZip("000000000000006", "resNFe_v1.01.xsd", "isto nao e um documento") +
      "<docZip NSU=\"000000000000007\" schema=\"resXYZ_v1.00.xsd\">AAAA</docZip>" +
      docZip("000000000000008", "resNFe_v1.01.xsd", grande) +
      docZip("000000000000009", "procEventoNFe_v1.00.xsd", procEventoNFe());
  Responder("nfeResultMsg", retDist("138", "Documento localizado", docs));
  ASSERT_TRUE(servico().Executar());
  // The good ones filed, each bad one listed by its NSU with its reason.
  const auto todos = esperados();
  EXPECT_EQ(servico().ListaArqs(), (std::vector<std::string>{todos[0], todos[2], todos[3]}));
  for (const auto& a : servico().ListaArqs()) EXPECT_TRUE(fs::exists(a)) << a;
  const std::vector<std::pair<std::string, std::string>> ignorados = {
      {"000000000000002", "docZip não está em Base64"},
      {"000000000000005", "docZip não está compactado"},
      {"000000000000006", "documento ilegível ou de tipo desconhecido"},
      {"000000000000007", "\"schresXYZ\" não é um valor TSchemaDFe válido."},
      {"000000000000008", "Resposta maior que o limite de 10485760 bytes"},
  };
  ASSERT_EQ(servico().Ignorados().size(), ignorados.size());
  std::string msg = "Documento localizado";
  for (size_t i = 0; i < ignorados.size(); ++i) {
    EXPECT_EQ(servico().Ignorados()[i].NSU, ignorados[i].first);
    EXPECT_NE(servico().Ignorados()[i].motivo.find(ignorados[i].second), std::string::npos)
        << servico().Ignorados()[i].motivo;
    // Built from the actual reasons, so this checks how Msg is put together, while the texts
    // themselves are checked by parts above.
    msg += "\r\nDocumento NSU " + servico().Ignorados()[i].NSU + " ignorado: " + servico().Ignorados()[i].motivo;
  }
  EXPECT_EQ(servico().Msg, msg);
  // The reply's NSUs stand, so the next call goes on from there.
  EXPECT_EQ(servico().retDistDFeInt().cStat, 138);
  // This is the number in the reply's header, although the documents listed go up to NSU 9.
  EXPECT_EQ(servico().retDistDFeInt().ultNSU, "000000000000004");
  EXPECT_EQ(servico().retDistDFeInt().maxNSU, "000000000000009");
}

// The docZip element is left unclosed, which breaks the whole reply and not just one document.
// Nothing can be skipped, so the run fails and files nothing.
TEST_F(DistribuicaoContraSefaz, AReplyThatCannotBeReadAsAWholeFailsWithTheServicesText) {
  TratarErros();
  logs.clear();
  Responder("nfeResultMsg",
            retDist("138", "Documento localizado", "<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">AAAA"));
  EXPECT_FALSE(servico().Executar());
  ASSERT_FALSE(logs.empty());
  const std::string& erro = logs.back();
  // The message must begin with the service's name and the general text; the particular cause is
  // looked for separately, as it comes later.
  EXPECT_EQ(erro.rfind("ERRO: WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.\r\n", 0), 0u)
      << erro;
  EXPECT_NE(erro.find("a resposta não é um XML bem formado"), std::string::npos) << erro;
  EXPECT_TRUE(servico().ListaArqs().empty());
  EXPECT_FALSE(fs::exists(down()));
}

// Covers two limits on the whole reply, the total decoded size and the number of documents. Both
// raise an exception, unlike a single bad document, which the service skips.
TEST(RetDistDFeIntReply, AReplyOfManyLargeDocumentsIsRefusedBeforeItTakesTheMemory) {
  // Each document decodes to 9 MiB: eight of them pass the limit of the documents together.
  const std::string grande = docZip("1", "resNFe_v1.01.xsd", "<x>" + std::string(9u << 20, 'a') + "</x>");
  std::string docs;
  // Each document is 9437184 + 7 = 9437191 bytes, under the limit for one. Seven make 66060337,
  // still below 67108864; the eighth brings 75497528 and passes it.
  for (int i = 0; i < 8; ++i) docs += grande;
  RetDistDFeInt ret;
  ret.Leitor.setArquivo(retDist("138", "ok", docs));
  try {
    ret.LerXml();
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Documentos da resposta maiores que o limite de 67108864 bytes");
  }
  // The eighth document is already in the list when the total is found too large.
  EXPECT_EQ(ret.docZip().size(), 8u);

  std::string muitos;
  const std::string pequeno = docZip("1", "resNFe_v1.01.xsd", "<x/>");
  // The <= adds one document more than the maximum. This limit is checked before an entry is
  // added, so the list below stops at the maximum itself.
  for (size_t i = 0; i <= RetDistDFeInt::kMaximoDocumentos; ++i) muitos += pequeno;
  RetDistDFeInt ret2;
  ret2.Leitor.setArquivo(retDist("138", "ok", muitos));
  EXPECT_THROW(ret2.LerXml(), EFyxoDFeException);
  EXPECT_EQ(ret2.docZip().size(), RetDistDFeInt::kMaximoDocumentos);
}

TEST_F(DistribuicaoContraSefaz, LogsTheReplyInItsTemplate) {
  nfe.OnGerarLog = [this](const std::string& linha, bool&) { logs.push_back(linha); };
  Responder("nfeResultMsg", retDist("137", "Nenhum documento localizado", ""));
  ASSERT_TRUE(servico().Executar());
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0], "Inicio TDistribuicaoDFe");
  // Each line ends in a space and CRLF, including the last. The reply's 2026-01-02T03:04:06-03:00
  // is shown day first, with the offset dropped.
  EXPECT_EQ(logs[1], "Versão Layout: 1.01 \r\nAmbiente: 2 \r\nVersão Aplicativo: FAKE-AN \r\nStatus Código: 137 \r\n"
                     "Status Descrição: Nenhum documento localizado \r\nResposta: 02/01/2026 03:04:06 \r\n"
                     "Último NSU: 000000000000004 \r\nMáximo NSU: 000000000000009 \r\n");
}

// Status 656 makes Executar() return false, where 137 and 138 return true. The reason is in Msg,
// so callers can read it after a failed run.
TEST_F(DistribuicaoContraSefaz, AConsumptionLimitIsAFailedRunWithTheAuthoritysReason) {
  Responder("nfeResultMsg", retDist("656", "Rejeicao: Consumo Indevido", ""));
  EXPECT_FALSE(servico().Executar());
  EXPECT_EQ(servico().Msg, "Rejeicao: Consumo Indevido");
}

// The reply comes as escaped text inside the result element instead of as child elements, and must
// be unescaped before it is parsed.
TEST_F(DistribuicaoContraSefaz, AnEscapedReplyIsReadAsTheDocumentItHolds) {
  std::string escapado;
  // Escaping the angle brackets is enough: quotes may stand in element text, and this reply has no
  // ampersand, since the document's own are inside the Base64.
  for (char ch : retDist("138", "Documento localizado", docZip("000000000000001", "resNFe_v1.01.xsd",
                                                                resNFe(chave()))))
    escapado += ch == '<' ? std::string("&lt;") : ch == '>' ? std::string("&gt;") : std::string(1, ch);
  Responder("nfeDistDFeInteresseResult", escapado);
  ASSERT_TRUE(servico().Executar());
  EXPECT_EQ(servico().ListaArqs().size(), 1u);
}

}  // namespace
}  // namespace fiscal::webservices::testes
