/*
 * Drives the base class of the SOAP services through a minimal service with a canned address,
 * message and reply. The fixture answers the component's transmit event itself, so no network is
 * involved: it records each envelope and hands back a string the test can change. Executar thus
 * runs from address and action through the envelope to reading, logging and saving, and the tests
 * check the stops on that way. Table tests call the static text helpers directly, and a last
 * fixture adds real signing with a test certificate.
 */
#include "fiscal/webservices/services/dfe_web_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/fyxo_xml_writer.h"
#include "fiscal/nfe/gerador_opcoes.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "fiscal/webservices/security/fabrica_dfe_ssl.h"
#include "tests/fiscal/webservices/pki.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

const std::string Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Expected envelopes are compared as exact text, so the order of these three namespaces is part of
// the check.
const std::string Atributos =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

// A service of the smallest kind: a fixed address and message, and a reply read from "retTeste".
class ServicoTeste : public DFeWebService {
 public:
  // The two names become the endings of the saved files: with the fixed prefix they give
  // 20260102030405-ped-tst.xml for the request and 20260102030405-tst.xml for the reply, and
  // "-soap" is added for the full envelopes.
  explicit ServicoTeste(FyxoDFe& dono) : DFeWebService(dono) {
    ArqEnv = "ped-tst";
    ArqResp = "tst";
  }
  std::string NomeClasse() const override { return "TServicoTeste"; }

  // The overrides below read these fields anew in each Executar, so a test can change one between
  // two runs of the same service.
  std::string urlDefinida = "https://sefaz.example/ws";
  std::string acao = "urn:acao";
  std::string mensagem = "<consTeste versao=\"4.00\"><x>1</x></consTeste>";
  // Counts the calls of FinalizarServico, which lets a test tell a failure before that stage was
  // due from one after it.
  int finalizacoes = 0;

  using DFeWebService::DefinirEnvelopeSoap;

 protected:
  void DefinirURL() override { URL = urlDefinida; }
  void DefinirServicoEAction() override {
    Servico = "http://www.portalfiscal.inf.br/nfe/wsdl/Teste4";
    SoapAction = acao;
  }
  void DefinirDadosMsg() override { DadosMsg = mensagem; }
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>3.10</versaoDados>"; }
  // RetWS must be filled before VerificarSemResposta, which raises when it is empty; Msg and the
  // status are then read from RetWS alone. Status 107 gives true and another status gives false
  // without an exception.
  bool TratarResposta() override {
    // The names are alternatives tried in order, not a path. With the fixture's reply nfeResultMsg
    // matches first, so RetWS holds the whole retTeste element, tags included.
    RetWS = ExtrairConteudo(RetornoWS, {"nfeResultMsg", "retTeste"});
    VerificarSemResposta();
    Msg = ExtrairConteudo(RetWS, {"xMotivo"});
    return ExtrairConteudo(RetWS, {"cStat"}) == "107";
  }
  std::string GerarPrefixoArquivo() override { return "20260102030405"; }
  void FinalizarServico() override { ++finalizacoes; }
};

// The order of the members matters: the folder exists before the environment variable names it,
// the variable is set before the component is built, and the service needs the component it refers
// to.
class DFeWebServiceTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FyxoNFe nfe;
  ServicoTeste servico{nfe};
  std::vector<std::string> log;
  std::vector<std::string> enviados;
  std::string resposta = "<soap:Envelope xmlns:soap=\"x\"><soap:Body><nfeResultMsg><retTeste><cStat>107</cStat>"
                         "<xMotivo>Servico em Operacao</xMotivo></retTeste></nfeResultMsg></soap:Body></soap:Envelope>";

  void SetUp() override {
    nfe.Configuracoes().Arquivos().setPathSalvar((raiz / "salvar").string());
    // Both saving switches start off, so a test that looks at files turns on just the ones it is
    // about.
    nfe.Configuracoes().Geral().setSalvar(false);
    nfe.Configuracoes().WebServices().setSalvar(false);
    nfe.OnGerarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
    // The handler reads the reply string when it is called, so a test may assign a new one at any
    // time before Executar. Leaving the last argument, the internal error code, alone means that
    // the transmission worked.
    nfe.OnTransmit = [this](const std::string& dados, const std::string&, const std::string&, const std::string&,
                            std::string& retorno, int& http, int&) {
      enviados.push_back(dados);
      retorno = resposta;
      http = 200;
    };
  }

  // Turns the outcome into text: the message of the exception, or a marker when none came, so a
  // missing error shows up as a readable difference. Exceptions of other types pass through and
  // fail the test.
  std::string mensagemDoErro() {
    try {
      servico.Executar();
    } catch (const EFyxoDFeException& e) {
      return e.what();
    }
    return "(nothing raised)";
  }
};

TEST_F(DFeWebServiceTest, TheEnvelopeIsOneLineWithTheBodyOnlyWhenThereIsNoHeaderElement) {
  // Without a header element the whole soap12:Header is left out, not written empty.
  servico.HeaderElement.clear();
  ASSERT_TRUE(servico.Executar());
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(servico.EnvelopeSoap, Decl + "<soap12:Envelope " + Atributos +
                                       "><soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                       "Teste4\"><consTeste versao=\"4.00\"><x>1</x></consTeste></nfeDadosMsg>"
                                       "</soap12:Body></soap12:Envelope>");
  // EnvelopeSoap must keep exactly what was sent, declaration included, since callers and the
  // error event look at it afterwards.
  EXPECT_EQ(enviados[0], servico.EnvelopeSoap);
}

TEST_F(DFeWebServiceTest, TheHeaderCarriesCUFThenVersaoDadosBeforeTheBody) {
  // The state goes into the header as its numeric code, 35 for SP, while versaoDados comes from
  // the service's own override.
  nfe.Configuracoes().WebServices().setUF("SP");
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(servico.EnvelopeSoap,
            Decl + "<soap12:Envelope " + Atributos +
                "><soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/Teste4\"><cUF>35</cUF>"
                "<versaoDados>3.10</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body><nfeDadosMsg "
                "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/Teste4\"><consTeste versao=\"4.00\"><x>1</x>"
                "</consTeste></nfeDadosMsg></soap12:Body></soap12:Envelope>");
}

TEST_F(DFeWebServiceTest, AMessageBeginningWithADeclarationGoesIntoTheEnvelopeWithoutIt) {
  servico.HeaderElement.clear();
  nfe.Configuracoes().Geral().setSalvar(true);
  // XML allows a declaration only at the very start of a document, so one left inside the body
  // would make the envelope ill-formed. The line break after it has to go as well.
  servico.mensagem = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<envEvento/>";
  ASSERT_TRUE(servico.Executar());
  EXPECT_NE(servico.EnvelopeSoap.find("xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/Teste4\"><envEvento/>"),
            std::string::npos);
  // The search begins at position 1 to pass over the envelope's own declaration at position 0.
  EXPECT_EQ(servico.EnvelopeSoap.find("<?xml", 1), std::string::npos);
  // The saved request keeps the message as it was.
  EXPECT_EQ(readFile(raiz / "salvar" / "20260102030405-ped-tst.xml"), servico.mensagem);
}

// One row of the table; nome serves only as the label of the generated test.
struct CasoDeclaracao {
  const char* nome;
  std::string entrada;
  std::string esperado;
};
class SemDeclaracao : public testing::TestWithParam<CasoDeclaracao> {};
// A leading declaration goes together with a byte order mark before it and a line break after it.
// Text that merely starts alike, such as <?xml-stylesheet, is kept, and so is a declaration that
// never ends, because there is no telling where the content begins.
TEST_P(SemDeclaracao, LeavesOnlyALeadingDeclarationOut) {
  EXPECT_EQ(DFeWebService::SemDeclaracaoXml(GetParam().entrada), GetParam().esperado);
}
INSTANTIATE_TEST_SUITE_P(
    Casos, SemDeclaracao,
    testing::Values(CasoDeclaracao{"no declaration", "<a/>", "<a/>"},
                    CasoDeclaracao{"a declaration and a line break", "<?xml version=\"1.0\"?>\r\n<a/>", "<a/>"},
                    CasoDeclaracao{"a byte order mark before it", "\xEF\xBB\xBF<?xml version='1.0'?><a/>", "<a/>"},
                    CasoDeclaracao{"a processing instruction that is not a declaration", "<?xml-stylesheet x?><a/>",
                                   "<?xml-stylesheet x?><a/>"},
                    CasoDeclaracao{"a declaration never closed is left alone", "<?xml version", "<?xml version"}),
    testsupport::nomeDoCaso<CasoDeclaracao>);

struct CasoUTF8 {
  const char* nome;
  std::string envelope;
  std::string mime;
  std::string esperado;
};
class PrepararUTF8 : public testing::TestWithParam<CasoUTF8> {};
// An empty content type counts as XML, and the type is matched without regard to case. An envelope
// that contains a signature, is declared already, has another type or is empty comes back
// unchanged, so calling this on prepared text adds no second declaration.
TEST_P(PrepararUTF8, GivesTheDeclarationOnlyToUnsignedXml) {
  EXPECT_EQ(DFeWebService::PrepararUTF8(GetParam().envelope, GetParam().mime), GetParam().esperado);
}
INSTANTIATE_TEST_SUITE_P(
    Casos, PrepararUTF8,
    testing::Values(
        CasoUTF8{"plain envelope", "<e/>", "", Decl + "<e/>"},
        CasoUTF8{"xml content type in any case", "<e/>", "Application/SOAP+XML", Decl + "<e/>"},
        CasoUTF8{"signed envelope in any case goes out unchanged", "<e><SIGNATURE/></e>", "", "<e><SIGNATURE/></e>"},
        CasoUTF8{"already declared UTF-8", "<?xml version='1.0' encoding='utf-8'?><e/>", "",
                 "<?xml version='1.0' encoding='utf-8'?><e/>"},
        CasoUTF8{"a content type that is not XML", "a=1", "text/plain", "a=1"},
        CasoUTF8{"an empty envelope", "", "", ""}),
    testsupport::nomeDoCaso<CasoUTF8>);

struct CasoResposta {
  const char* nome;
  std::string resposta;
  std::string esperado;
};
class ExtrairConteudo : public testing::TestWithParam<CasoResposta> {};
// Names are tried in the order given and one with empty content is passed over. Matching ignores
// case and namespace prefix but needs the full name, so nfeResultMsgX does not count. Well-formed
// text without a match gives an empty string, whereas text that cannot be searched, being broken
// or carrying a document type, comes back whole and trimmed.
TEST_P(ExtrairConteudo, TakesTheFirstNonEmptyResultElement) {
  EXPECT_EQ(DFeWebService::ExtrairConteudo(GetParam().resposta, {"nfeResultMsg", "nfeStatusServicoNF2Result"}),
            GetParam().esperado);
}
INSTANTIATE_TEST_SUITE_P(
    Casos, ExtrairConteudo,
    testing::Values(
        CasoResposta{"the current result element", "<b><nfeResultMsg xmlns=\"x\"> <ret/> </nfeResultMsg></b>", "<ret/>"},
        CasoResposta{"an older result name", "<nfeStatusServicoNF2Result><r>1</r></nfeStatusServicoNF2Result>",
                     "<r>1</r>"},
        CasoResposta{"an empty first element falls to the next",
                     "<b><nfeResultMsg/><nfeStatusServicoNF2Result>x</nfeStatusServicoNF2Result></b>", "x"},
        CasoResposta{"a name in a comment or a CDATA section is no element",
                     "<b><!-- <nfeResultMsg>c</nfeResultMsg> --><t><![CDATA[<nfeResultMsg>d</nfeResultMsg>]]></t>"
                     "<nfeResultMsg>e</nfeResultMsg></b>",
                     "e"},
        CasoResposta{"a line break before the declaration",
                     "\r\n<?xml version=\"1.0\"?><b><nfeResultMsg>f</nfeResultMsg></b>", "f"},
        CasoResposta{"a document type is no document to search: handed on whole",
                     "<!DOCTYPE b><b><nfeResultMsg>g</nfeResultMsg></b>", "<!DOCTYPE b><b><nfeResultMsg>g</nfeResultMsg></b>"},
        CasoResposta{"a namespace prefix", "<ns2:nfeResultMsg xmlns:ns2=\"u\">y</ns2:nfeResultMsg>", "y"},
        CasoResposta{"upper-case names", "<NFERESULTMSG>z</NFERESULTMSG >", "z"},
        CasoResposta{"a longer name that only begins the same is not taken", "<nfeResultMsgX>w</nfeResultMsgX>", ""},
        CasoResposta{"not well formed: handed on whole for the reader to refuse", " <nfeResultMsg>never closed ",
                     "<nfeResultMsg>never closed"},
        CasoResposta{"an empty reply", "", ""},
        CasoResposta{"escaped markup is kept as it came", "<nfeResultMsg>&lt;ret/&gt;</nfeResultMsg>", "&lt;ret/&gt;"}),
    testsupport::nomeDoCaso<CasoResposta>);

TEST_F(DFeWebServiceTest, AReplyWithoutAResultElementGivesTheRawReplyAfterTheMessage) {
  resposta = "<html>500 Internal Server Error</html>";
  // The raw reply follows the message so that a server's error page is not lost. With an empty
  // reply, tested below, the message stands alone, without a trailing line break.
  EXPECT_EQ(mensagemDoErro(), "Erro ao obter resposta do webservice.\r\n<html>500 Internal Server Error</html>");
  EXPECT_EQ(log.back(), "ERRO: Erro ao obter resposta do webservice.\r\n<html>500 Internal Server Error</html>");
  // Reading the reply failed, yet FinalizarServico still ran, exactly once.
  EXPECT_EQ(servico.finalizacoes, 1);
  resposta.clear();
  EXPECT_EQ(mensagemDoErro(), "Erro ao obter resposta do webservice.");
}

TEST_F(DFeWebServiceTest, AMissingAddressFailsBeforeAnythingIsSentAndNothingIsUndone) {
  servico.urlDefinida.clear();
  EXPECT_EQ(mensagemDoErro(), "URL não definida para: TServicoTeste");
  EXPECT_TRUE(enviados.empty());
  // The address is checked before the stage that FinalizarServico closes, so the count stays 0
  // here, while a bad reply leaves it at 1.
  EXPECT_EQ(servico.finalizacoes, 0);
}

TEST_F(DFeWebServiceTest, AnActionOfAStarIsSentEmptyAndNoActionAtAllFails) {
  std::string acaoEnviada = "?";
  // The fixture's handler ignores the action, so this test puts in one that captures it. The "?"
  // set before shows whether the handler ran at all.
  nfe.OnTransmit = [&](const std::string&, const std::string&, const std::string& acao, const std::string&,
                       std::string& retorno, int&, int&) {
    acaoEnviada = acao;
    retorno = resposta;
  };
  // A star is how a service asks for an empty action on purpose. A truly empty one, tested below,
  // is taken as a service that forgot to define it and raises an error.
  servico.acao = "*";
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(acaoEnviada, "");
  servico.acao.clear();
  EXPECT_EQ(mensagemDoErro(), "SoapAction não definido para: TServicoTeste");
}

TEST_F(DFeWebServiceTest, TheResultComesFromTratarRespostaAndTheReplyIsLogged) {
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(servico.Msg, "Servico em Operacao");
  EXPECT_EQ(log.front(), "Inicio TServicoTeste");
  // Status 108 is a proper answer, so Executar returns false and raises nothing, and Msg still
  // carries the text. Both runs finish normally, which makes the count 2.
  resposta = "<nfeResultMsg><retTeste><cStat>108</cStat><xMotivo>Paralisado</xMotivo></retTeste></nfeResultMsg>";
  EXPECT_FALSE(servico.Executar());
  EXPECT_EQ(servico.Msg, "Paralisado");
  EXPECT_EQ(servico.finalizacoes, 2);
}

TEST_F(DFeWebServiceTest, AnInternalTransmitErrorIsRetriedWhileTheEventAsks) {
  int tentativas = 0;
  nfe.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                       std::string& retorno, int&, int& interno) {
    // The counter rises before the comparison, so tries 1, 2 and 3 fail with code 7 and try 4
    // answers. That gives four transmissions but three error events.
    if (++tentativas < 4) {
      interno = 7;
      return;
    }
    retorno = resposta;
  };
  std::vector<int> codigos;
  nfe.OnTransmitError = [&](int, int internalError, const std::string& url, const std::string& dados,
                            const std::string&, bool& retentar, bool&) {
    codigos.push_back(internalError);
    // Each retry must send the same envelope to the same address; nothing is rebuilt between
    // tries.
    EXPECT_EQ(url, "https://sefaz.example/ws");
    EXPECT_EQ(dados, servico.EnvelopeSoap);
    // Asking again is up to the handler, which here does so on every error; the loop ends only
    // because the fourth try succeeds.
    retentar = true;
  };
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(tentativas, 4);
  EXPECT_EQ(codigos, (std::vector<int>{7, 7, 7}));
}

TEST_F(DFeWebServiceTest, ATransmitErrorTheEventHandlesIsReportedAsNoReply) {
  nfe.OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&, std::string&,
                      int&, int& interno) { interno = 1; };
  // Marking the error as handled suppresses the transmit error itself, but there is still no reply
  // to read, so the run ends in the no-reply message. Without a handler, as tested next, the
  // transmit error is raised directly.
  nfe.OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&, bool&,
                           bool& tratado) { tratado = true; };
  EXPECT_EQ(mensagemDoErro(), "Erro ao obter resposta do webservice.");
  nfe.OnTransmitError = nullptr;
  EXPECT_EQ(mensagemDoErro(), "Erro ao Transmitir");
}

TEST_F(DFeWebServiceTest, AFailureTheLogMarksHandledMakesExecutarReturnFalse) {
  resposta = "nada";
  nfe.OnGerarLog = [this](const std::string& linha, bool& tratado) {
    log.push_back(linha);
    // Only the failure line is marked as handled, not the opening line of the run. With that mark
    // the exception does not reach the caller and Executar returns false instead.
    tratado = linha.rfind("ERRO: ", 0) == 0;
  };
  EXPECT_FALSE(servico.Executar());
  // The raw reply stays available after a swallowed failure, which is all a caller then has to
  // find the cause.
  EXPECT_EQ(servico.RetornoWS, "nada");
}

TEST_F(DFeWebServiceTest, SavesTheFourFilesOrOnlyTheSoapOnesWithGeralSalvarOff) {
  nfe.Configuracoes().WebServices().setSalvar(true);
  ASSERT_TRUE(servico.Executar());
  const fs::path pasta = raiz / "salvar";
  std::vector<std::string> nomes;
  for (const auto& f : fs::directory_iterator(pasta)) nomes.push_back(f.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted before the comparison.
  std::sort(nomes.begin(), nomes.end());
  EXPECT_EQ(nomes, (std::vector<std::string>{"20260102030405-ped-tst-soap.xml", "20260102030405-tst-soap.xml"}));

  // The switches work independently: the web service one covers the two -soap envelopes, and the
  // general one adds the bare message and the bare result.
  nfe.Configuracoes().Geral().setSalvar(true);
  ASSERT_TRUE(servico.Executar());
  for (const char* nome : {"20260102030405-ped-tst.xml", "20260102030405-ped-tst-soap.xml",
                           "20260102030405-tst.xml", "20260102030405-tst-soap.xml"}) {
    // This is a prefix check: the four files must start with the declaration, although neither the
    // message nor the extracted result has one of its own.
    EXPECT_EQ(readFile(pasta / nome).rfind(Decl, 0), 0u) << nome;
  }
  EXPECT_EQ(readFile(pasta / "20260102030405-tst.xml"),
            Decl + "<retTeste><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retTeste>");
}

TEST_F(DFeWebServiceTest, AjustarOpcoesCopiesTheWritingSettingsAndOnlyTheFieldWriterSetsTheTimeZone) {
  auto& geral = nfe.Configuracoes().Geral();
  geral.setFormatoAlerta("%TAG% - %MSG%");
  geral.setRetirarAcentos(false);
  geral.setRetirarEspacos(false);
  geral.setIdentarXML(true);
  nfe.Configuracoes().WebServices().setQuebradeLinha("|");
  nfe.Configuracoes().WebServices().TimeZoneConf().setModoDeteccao(tzManual);
  nfe.Configuracoes().WebServices().TimeZoneConf().setTimeZoneStr("-05:00");
  // The time zone settings are shared by the whole process, so they are copied here and put back
  // at the end; otherwise later tests would run with the manual -05:00.
  TimeZoneConf anterior;
  anterior.Assign(TimeZoneConfGlobal());
  // A starting mode different from the service's tzManual makes it visible whether a call touched
  // the shared settings.
  TimeZoneConfGlobal().setModoDeteccao(tzSistema);

  xmlbase::FyxoXmlWriterOptions arvore;
  // This overload only fills the options object it is given, so the shared mode must still be
  // tzSistema afterwards.
  servico.AjustarOpcoes(arvore);
  EXPECT_EQ(arvore.FormatoAlerta, "%TAG% - %MSG%");
  EXPECT_FALSE(arvore.RetirarAcentos);
  EXPECT_FALSE(arvore.RetirarEspacos);
  EXPECT_TRUE(arvore.IdentarXML);
  EXPECT_EQ(arvore.QuebraLinha, "|");
  EXPECT_EQ(TimeZoneConfGlobal().ModoDeteccao(), tzSistema);

  nfe::GeradorOpcoes campos;
  // The field writer's overload copies the same settings and also assigns the service's time zone
  // to the shared one, a side effect that outlives the options object.
  servico.AjustarOpcoes(campos);
  EXPECT_EQ(campos.FormatoAlerta, "%TAG% - %MSG%");
  EXPECT_FALSE(campos.RetirarAcentos);
  EXPECT_FALSE(campos.RetirarEspacos);
  EXPECT_TRUE(campos.IdentarXML);
  EXPECT_EQ(campos.QuebraLinha, "|");
  EXPECT_EQ(TimeZoneConfGlobal().ModoDeteccao(), tzManual);
  EXPECT_EQ(TimeZoneConfGlobal().TimeZoneStr(), "-05:00");
  // The checks above do not leave the test when they fail, so this line is still reached after a
  // failed expectation.
  TimeZoneConfGlobal().Assign(anterior);
}

// A service whose request is signed before it goes out, as the voiding and event services do.
class ServicoAssinado : public ServicoTeste {
 public:
  using ServicoTeste::ServicoTeste;
  // The service's own introduction to a signing error; a test may empty it to see the facade's
  // message alone.
  std::string msgErro = "Falha ao assinar o pedido";

 protected:
  // AssinarXML leaves the signed text in DadosMsg, so this override assigns nothing itself. The
  // names passed are the document element and the element with the Id that the signature covers.
  void DefinirDadosMsg() override {
    AssinarXML("<envTeste xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infTeste Id=\"ID1\"><x>1</x></infTeste>"
               "</envTeste>",
               "envTeste", "infTeste", msgErro);
  }
};

class AssinarXMLTest : public DFeWebServiceTest {
 protected:
  // The component receives a pointer to this factory, so the factory is declared first and is
  // destroyed after it.
  FabricaDFeSSL fabrica;
  FyxoNFe nfeAssina{&fabrica};
  ServicoAssinado assinado{nfeAssina};

  // Reaches the facade the component really uses, so that a test sets its certificate and password
  // there. The cast to a reference throws if the component was built with another kind of SSL
  // object.
  DFeSSL& ssl() { return dynamic_cast<DFeSSLComponente&>(nfeAssina.SSL()).SSL(); }

  void SetUp() override {
    // Must come first: the transmit handler is copied from the base fixture's component below, and
    // before this call that handler would still be empty. Sharing it makes requests of both
    // components land in enviados.
    DFeWebServiceTest::SetUp();
    nfeAssina.Configuracoes().Arquivos().setPathSalvar((raiz / "salvar").string());
    nfeAssina.Configuracoes().Geral().setSalvar(true);
    nfeAssina.Configuracoes().WebServices().setSalvar(false);
    nfeAssina.OnGerarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
    nfeAssina.OnTransmit = nfe.OnTransmit;
    assinado.HeaderElement.clear();
    ssl().SetSSLCryptLib(cryOpenSSL);
    ssl().SetSSLXmlSignLib(xsLibXml2);
    // The password is left to each test, which chooses the right one or a wrong one.
    ssl().SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
  }
};

TEST_F(AssinarXMLTest, TheSignedRequestGoesOutWithoutADeclarationAndIsSavedAsItWasSigned) {
  ssl().SetSenha(pkitest::kSenha);
  ASSERT_TRUE(assinado.Executar());
  ASSERT_NE(assinado.DadosMsg.find("<Signature"), std::string::npos);
  // RSA PKCS#1 v1.5 is deterministic: the facade signs the same text to the same bytes.
  const std::string esperado = ssl().Assinar(
      "<envTeste xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infTeste Id=\"ID1\"><x>1</x></infTeste></envTeste>",
      "envTeste", "infTeste");
  // Signing the same text directly and comparing the results shows that the service passes its
  // message on unaltered and does not touch it afterwards.
  EXPECT_EQ(assinado.DadosMsg, esperado);
  ASSERT_EQ(enviados.size(), 1u);
  // An envelope holding a signature goes out unchanged, as in the PrepararUTF8 cases, so it begins
  // with the envelope element itself.
  EXPECT_EQ(enviados[0].rfind("<soap12:Envelope ", 0), 0u) << enviados[0].substr(0, 60);
  // The saved file needs exactly one declaration: one that the signer already wrote is kept,
  // otherwise it is put in front.
  EXPECT_EQ(testsupport::readFile(raiz / "salvar" / "20260102030405-ped-tst.xml"),
            esperado.rfind("<?xml", 0) == 0 ? esperado : Decl + esperado);
}

TEST_F(AssinarXMLTest, AFailureToSignIsRaisedWithTheServicesTextBeforeTheFacadesAndNothingIsSent) {
  struct Caso {
    std::string msgErro;
    // The expected beginning of the message. A service text is followed by a line break; with an
    // empty text there must be no stray break before the facade's message.
    std::string inicio;
  } casos[] = {{"Falha ao assinar o pedido", "Falha ao assinar o pedido\r\n"}, {"", ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.msgErro);
    // The wrong password makes the certificate unreadable, so signing fails before an envelope
    // exists.
    ssl().SetSenha("errada");
    assinado.msgErro = c.msgErro;
    std::string mensagem = "(nothing raised)";
    try {
      assinado.Executar();
    } catch (const EFyxoDFeException& e) {
      mensagem = e.what();
    }
    std::string facade;
    try {
      // Loading the certificate directly fails for the same reason and yields the facade's own
      // words, so the test does not have to spell out a text that comes from the library.
      ssl().CarregarCertificado();
    } catch (const std::exception& e) {
      facade = e.what();
    }
    // Without this check, an attempt that raised nothing would leave an empty text, and the
    // comparison below would no longer prove that the facade's message is included.
    ASSERT_FALSE(facade.empty());
    EXPECT_EQ(mensagem, c.inicio + facade);
    EXPECT_EQ(log.back(), "ERRO: " + mensagem);
  }
  // Checked after both cases, so neither failure let a request go out unsigned.
  EXPECT_TRUE(enviados.empty());
}

}  // namespace
}  // namespace fiscal::webservices
