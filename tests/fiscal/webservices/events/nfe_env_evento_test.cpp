// The event service end to end: the component's facade over HTTPS with the company certificate,
// against the fake tax authority, which checks the schemas and verifies every signature with
// libxmlsec1; the processed events it files are checked with the schemas and the xmlsec1 command.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/webservices/events/nfe_env_evento.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "fiscal/webservices/services/web_services.h"
#include "tests/fiscal/webservices/events/eventos_teste.h"
#include "tests/fiscal/webservices/pki.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sefaz_checks.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

namespace fs = std::filesystem;
using namespace eventostest;
using testsupport::FakeSefaz;

// Serves as the namespace of the reply and as the start of the expected SOAPAction. It has to stay
// above kRespostaPadrao, whose initializer uses it through envelope: globals of one source file
// are initialized in the order they are written.
const std::string kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4";

// Wraps whatever it is given, so a test can also put text that is not XML inside a valid envelope.
std::string envelope(const std::string& retEnvEvento) {
  return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg xmlns=\"" +
         kWsdl + "\">" + retEnvEvento + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The {idLote} in braces is a placeholder in the scripted reply. xMotivo is the same for any
// cStat, so a refused batch also says "Lote de Evento Processado".
std::string lote(const std::string& cStat, const std::string& resultados) {
  return "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>{idLote}</idLote>"
         "<tpAmb>2</tpAmb><verAplic>FAKE-1.0</verAplic><cOrgao>35</cOrgao><cStat>" + cStat + "</cStat>"
         "<xMotivo>Lote de Evento Processado</xMotivo>" + resultados + "</retEnvEvento>";
}

// The arguments may be literal values or placeholders in braces. xMotivo is written with escaped
// characters so that a test can see them decoded: cStat 573 must read as "Resultado & motivo
// <573>".
std::string resultado(const std::string& cStat, const std::string& chNFe, const std::string& tpEvento,
                      const std::string& nSeq, const std::string& nProt) {
  return "<retEvento versao=\"1.00\"><infEvento Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>FAKE-1.0</verAplic>"
         "<cOrgao>35</cOrgao><cStat>" + cStat + "</cStat><xMotivo>Resultado &amp; motivo &lt;" + cStat + "&gt;"
         "</xMotivo><chNFe>" + chNFe + "</chNFe><tpEvento>" + tpEvento + "</tpEvento><xEvento>Evento registrado"
         "</xEvento><nSeqEvento>" + nSeq + "</nSeqEvento><dhRegEvento>2024-05-17T10:31:02-03:00</dhRegEvento>"
         "<nProt>" + nProt + "</nProt></infEvento></retEvento>";
}

// One result 135 for each event of the request.
const std::string kRespostaPadrao =
    envelope(lote("128", "{#each}" + resultado("135", "{chNFe}", "{tpEvento}", "{nSeqEvento}", "{nProt}") + "{/each}"));

// The order of the members matters, as they are built from top to bottom and destroyed in reverse.
// The environment variable needs the path of raiz, and nfe holds a pointer to fabrica, so each
// stands after what it uses. Every test gets its own set, so settings changed in one do not reach
// the next.
class EventoContraSefaz : public testing::Test {
 public:
  // Dates are written with the offset of the state, whatever zone the machine is set to.
  FusoDoEstado fuso;
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FabricaServicosNFe fabrica;
  FyxoNFe nfe{&fabrica};
  FakeSefaz sefaz{pkitest::ConfigSefaz()};
  std::vector<std::string> log;

  void SetUp() override {
    // Each authority gets a path of its own on the one fake server, so the path of a request shows
    // which authority the service chose.
    testsupport::writeFile(raiz / "servicos.ini",
                           "[NFe_SP_H]\nRecepcaoEvento_1.00=" + sefaz.url("/sp") +
                               "\n[NFe_SVC-AN_H]\nRecepcaoEvento_1.00=" + sefaz.url("/svcan") +
                               "\n[NFe_AN_H]\nRecepcaoEvento_1.00=" + sefaz.url("/an") +
                               "\n[NFe_SVRS_H]\nRecepcaoEvento_1.00=" + sefaz.url("/svrs") +
                               "\n[NFCe_SP_H]\nEventoEPEC_1.00=" + sefaz.url("/epec") +
                               "\nRecepcaoEvento_1.00=" + sefaz.url("/sp-nfce") + "\n");
    auto& conf = nfe.Configuracoes();
    conf.Arquivos().setPathSchemas(std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe");
    conf.Arquivos().setIniServicos((raiz / "servicos.ini").string());
    conf.Arquivos().setPathSalvar((raiz / "salvar").string());
    conf.Arquivos().setPathEvento((raiz / "eventos").string());
    conf.WebServices().setUF("SP");
    conf.WebServices().setAmbiente(taHomologacao);
    // The component exposes its SSL part through an interface; the cast reaches the object that
    // has the library and certificate settings, and raises if the type is another.
    DFeSSL& ssl = dynamic_cast<DFeSSLComponente&>(nfe.SSL()).SSL();
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetSSLHttpLib(httpOpenSSL);
    ssl.SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
    ssl.SetSenha(pkitest::kSenha);
    // The fake server's certificate is checked against this authority, which also serves as the
    // trusted root in xmlsecVerifica.
    ssl.ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
    ssl.TimeOut = 120000;  // the fake's answers come within this whatever the load
    // One reply per route is enough for several requests, and a later script call for the same
    // route takes its place. /sp-nfce is configured but gets no reply here.
    for (const char* rota : {"/sp", "/svcan", "/an", "/svrs", "/epec"})
      sefaz.script(rota, {FakeSefaz::Reply{200, {}, kRespostaPadrao}});
    nfe.OnGerarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
  }

  // This is the component's own batch, the one servico() sends, so entries added here need no
  // handing over.
  EventoNFe& batch() { return dynamic_cast<EventoNFeComponente&>(*nfe.EventoNFe()).Modelo(); }
  NFeEnvEvento& servico() { return dynamic_cast<WebServices&>(*nfe.WebServices()).EnvEvento(); }
  // Returns the filled entry so that a test can change one field before sending.
  InfEventoCollectionItem& novo(TpcnTpEvento tipo, const std::string& chave) {
    InfEventoCollectionItem& entrada = batch().Evento.New();
    Preencher(entrada.InfEvento, tipo, chave);
    return entrada;
  }
  bool xmlsecVerifica(const std::string& arquivo) {
    // --id-attr tells xmlsec1 that Id on infEvento is an identifier; without it the signature's
    // "#ID..." reference would not resolve. Error output is captured so that a failure can show
    // it.
    const auto r = pkitest::Executar("xmlsec1 --verify --trusted-pem '" + pkitest::Arquivo("ca-rfb.pem") +
                                     "' --id-attr:Id " + kNs + ":infEvento '" + arquivo + "' 2>&1");
    // Records the failure itself, so a caller may ignore the returned value.
    EXPECT_EQ(r.status, 0) << r.texto;
    return r.status == 0;
  }
};

TEST_F(EventoContraSefaz, SendsTwoCorrectionLettersSignedApartAndFilesBothProcessedEvents) {
  // This test also looks for the request and reply files under salvar; the others that look for
  // filed events turn on just the Arquivos switch.
  nfe.Configuracoes().Geral().setSalvar(true);
  nfe.Configuracoes().WebServices().setSalvar(true);
  nfe.Configuracoes().Arquivos().setSalvar(true);
  const std::string k1 = Chave(55, 1, 1), k2 = Chave(55, 1, 2);
  novo(teCCe, k1);
  // Accents and the characters &, < and > must pass through writing, signing and filing without
  // breaking the signature.
  novo(teCCe, k2).InfEvento.detEvento.xCorrecao = "Peso líquido: 12,5 kg & embalagem <caixa>";
  // The batch number becomes the prefix of the saved files, as in 7-ped-eve.xml.
  servico().idLote = 7;
  ASSERT_TRUE(servico().Executar()) << servico().Msg;
  EXPECT_EQ(servico().cStat(), 128);
  EXPECT_EQ(servico().xMotivo(), "Lote de Evento Processado");
  EXPECT_EQ(servico().TpAmb(), taHomologacao);

  const auto pedidos = sefaz.requests();
  // Both events travel in one request, each with a signature of its own.
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& p = pedidos[0];
  EXPECT_EQ(p.path, "/sp");
  EXPECT_EQ(p.header("SOAPAction"), "\"" + kWsdl + "/nfeRecepcaoEvento\"");
  EXPECT_TRUE(p.checks.wellFormed);
  EXPECT_EQ(p.body.find("<?xml"), std::string::npos) << "no declaration in the envelope nor in nfeDadosMsg";
  EXPECT_EQ(p.checks.root, "envEvento");
  EXPECT_TRUE(p.checks.schemaValid) << testing::PrintToString(p.checks.schemaErrors);
  ASSERT_EQ(p.checks.signatures.size(), 2u);
  for (const auto& s : p.checks.signatures) EXPECT_TRUE(s.valid) << s.id;
  // The Id is "ID", the type 110110, the key and the sequence number in two digits; the signatures
  // are reported in the order of the events.
  EXPECT_EQ(p.checks.signatures[0].id, "ID110110" + k1 + "01");
  EXPECT_EQ(p.checks.signatures[1].id, "ID110110" + k2 + "01");
  EXPECT_EQ(Eventos(p.checks.message).size(), 2u);

  std::vector<std::string> protocolos;
  for (int i = 0; i < 2; ++i) {
    const auto& e = batch().Evento.Items(i);
    const RetInfEvento& r = e.RetInfEvento;
    EXPECT_EQ(r.cStat, 135);
    EXPECT_FALSE(r.nProt.empty());
    protocolos.push_back(r.nProt);
    const std::string arquivo = r.NomeArquivo;
    // Dropping the first two characters removes "ID", so the file name starts with the type code
    // and holds the key and sequence.
    EXPECT_EQ(fs::path(arquivo).filename().string(), e.InfEvento.id.substr(2) + "-procEventoNFe.xml");
    ASSERT_TRUE(fs::exists(arquivo)) << arquivo;
    const std::string conteudo = testsupport::readFile(arquivo);
    EXPECT_EQ(testsupport::validateAgainst(conteudo, Schemas("procEventoNFe_v1.00.xsd")), std::vector<std::string>{});
    EXPECT_NE(conteudo.find("<chNFe>" + e.InfEvento.chNFe + "</chNFe>"), std::string::npos);
    EXPECT_EQ(conteudo.find(i == 0 ? k2 : k1), std::string::npos) << "each file holds only its own event";
    xmlsecVerifica(arquivo);
    // The model keeps the processed event as the file holds it, still well formed.
    EXPECT_EQ(r.XML, conteudo);
  }
  // Different protocols show that each entry received its own result and not the first one twice.
  EXPECT_NE(protocolos[0], protocolos[1]);
  // In the stored XML the special characters stay escaped, as they must for it to be parsed again.
  EXPECT_NE(batch().Evento.Items(1).RetInfEvento.XML.find("12,5 kg &amp; embalagem &lt;caixa&gt;"), std::string::npos);

  for (const char* nome : {"7-ped-eve.xml", "7-ped-eve-soap.xml", "7-eve.xml", "7-eve-soap.xml"})
    EXPECT_TRUE(fs::exists(raiz / "salvar" / nome)) << nome;
  EXPECT_NE(testsupport::readFile(raiz / "salvar" / "7-eve.xml").find("<retEnvEvento"), std::string::npos);

  const auto linha = std::find_if(log.begin(), log.end(), [](const auto& l) { return l.find("Status Código") != std::string::npos; });
  // Has to come before linha is used, because the end iterator must not be dereferenced.
  ASSERT_NE(linha, log.end());
  // Only the part before "Recebimento" is compared as a whole; the lines there end in a space, CR
  // and LF.
  EXPECT_EQ(linha->substr(0, linha->find("Recebimento")),
            "Versão Layout: 1.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: FAKE-1.0 \r\nStatus Código: 128 \r\n"
            "Status Descrição: Lote de Evento Processado \r\n");
  // The time is the dhRegEvento of the reply, 2024-05-17T10:31:02-03:00, shown day first and
  // without the offset.
  EXPECT_NE(linha->find("Recebimento: 17/05/2024 10:31:02 \r\n"), std::string::npos);
}

// Both events have the same key, so a result can be matched neither by key alone nor by position:
// the type has to be compared too.
TEST_F(EventoContraSefaz, GivesACorrectionAndACancellationOfOneNoteEachItsOwnResult) {
  nfe.Configuracoes().Arquivos().setSalvar(true);
  const std::string k = Chave();
  novo(teCCe, k);
  novo(teCancelamento, k);
  // The results come in the other order; the correction is refused.
  sefaz.script("/sp", {FakeSefaz::Reply{200, {}, envelope(lote("128", resultado("135", k, "110111", "1", "135240000000111") +
                                                                          resultado("573", k, "110110", "1", "135240000000222")))}});
  servico().idLote = 8;
  ASSERT_TRUE(servico().Executar());
  const RetInfEvento& carta = batch().Evento.Items(0).RetInfEvento;
  const RetInfEvento& cancelamento = batch().Evento.Items(1).RetInfEvento;
  // The correction is entry 0 but its result comes second in the reply, with type 110110.
  EXPECT_EQ(carta.cStat, 573);
  EXPECT_EQ(carta.xMotivo, "Resultado & motivo <573>");
  // A refused event gets its status and reason but no processed XML and no file.
  EXPECT_TRUE(carta.NomeArquivo.empty());
  EXPECT_TRUE(carta.XML.empty());
  EXPECT_EQ(cancelamento.cStat, 135);
  EXPECT_EQ(cancelamento.nProt, "135240000000111");
  ASSERT_FALSE(cancelamento.NomeArquivo.empty());
  EXPECT_NE(testsupport::readFile(cancelamento.NomeArquivo).find("<tpEvento>110111</tpEvento>"), std::string::npos);
  size_t arquivos = 0;
  // Adds 1 for each regular file and 0 for a folder, so only the cancellation may be counted.
  for (const auto& f : fs::recursive_directory_iterator(raiz / "eventos")) arquivos += f.is_regular_file();
  EXPECT_EQ(arquivos, 1u);
}

TEST_F(EventoContraSefaz, SendsEachTypeToTheAuthorityItsFirstEventCallsFor) {
  struct Caso {
    const char* nome;
    TpcnTpEvento tipo;
    int modelo;
    TpcnTipoEmissao emissao;
    TpcnModeloDF modeloConf;
    const char* rota;
  };
  // modelo goes into the key, emissao and modeloConf into the configuration. The same cancellation
  // moves from /sp to /svcan when the emission is teSVCAN, and an EPEC goes to /epec for model 65
  // in SP but to /an for model 55. The other types shown go to a national or SVRS address although
  // the state is SP.
  const Caso casos[] = {
      {"cancellation in SP", teCancelamento, 55, teNormal, moNFe, "/sp"},
      {"cancellation in SVC-AN contingency", teCancelamento, 55, teSVCAN, moNFe, "/svcan"},
      {"manifestation to the national environment", teManifDestCiencia, 55, teNormal, moNFe, "/an"},
      {"failed-delivery cancellation to SVRS", teCancInsucessoEntregaNFe, 55, teNormal, moNFe, "/svrs"},
      {"financial reconciliation to SVRS", teConcFinanceira, 55, teNormal, moNFe, "/svrs"},
      {"EPEC of an NFC-e of SP", teEPECNFe, 65, teNormal, moNFCe, "/epec"},
      {"EPEC of an NF-e to the national environment", teEPECNFe, 55, teNormal, moNFe, "/an"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The batch lives through the whole loop; without clearing, the event of the previous case
    // would stay first and decide the route.
    batch().Evento.Clear();
    nfe.Configuracoes().Geral().setFormaEmissao(c.emissao);
    nfe.Configuracoes().Geral().setModeloDF(c.modeloConf);
    novo(c.tipo, Chave(c.modelo));
    // The fake keeps the requests of earlier cases, so the test counts from here and looks at the
    // last one.
    const size_t antes = sefaz.requests().size();
    EXPECT_TRUE(servico().Executar()) << c.nome << ": " << servico().Msg;
    const auto pedidos = sefaz.requests();
    ASSERT_EQ(pedidos.size(), antes + 1) << c.nome;
    EXPECT_EQ(pedidos.back().path, c.rota) << c.nome;
    // The fake checks every EPEC detail against the NF-e's schema; the service checked the NFC-e's
    // against its own before sending.
    if (c.modelo == 55) {
      EXPECT_TRUE(pedidos.back().checks.schemaValid) << testing::PrintToString(pedidos.back().checks.schemaErrors);
    }
    EXPECT_EQ(batch().Evento.Items(0).RetInfEvento.cStat, 135) << c.nome;
  }
}

TEST_F(EventoContraSefaz, StopsBeforeSendingWhenTheBatchOrADetailBreaksItsSchemaOrCannotBeSigned) {
  struct Caso {
    const char* nome;
    // Takes the fixture as an argument, so each case can alter the batch or the certificate before
    // sending.
    std::function<void(EventoContraSefaz&)> preparar;
    std::string inicio;
  };
  // The beginning of the message tells which check stopped the batch: "Mensagem" for the
  // envelope's schema, "dados" for the schema of an event's detail, and the signing text for the
  // certificate.
  const Caso casos[] = {
      {"an empty batch", [](EventoContraSefaz&) {}, "Falha na validação da Mensagem do Evento: "},
      {"a type without detail schema",
       [](EventoContraSefaz& t) { t.novo(teNaoMapeado, Chave()); }, "Falha na validação da Mensagem do Evento: "},
      {"a correction too short for its schema",
       [](EventoContraSefaz& t) { t.novo(teCCe, Chave()).InfEvento.detEvento.xCorrecao = "curto"; },
       "Falha na validação dos dados do Evento: "},
      {"a certificate that does not open",
       [](EventoContraSefaz& t) {
         // The event is valid, so signing is the step that fails. The wrong password stays set
         // afterwards, which is why this case has to be the last.
         t.novo(teCCe, Chave());
         dynamic_cast<DFeSSLComponente&>(t.nfe.SSL()).SSL().SetSenha("errada");
       },
       "Falha ao assinar o Envio de Evento \r\n"},
  };
  for (const auto& c : casos) {
    batch().Evento.Clear();
    c.preparar(*this);
    try {
      servico().Executar();
      ADD_FAILURE() << c.nome << ": nothing raised";
    } catch (const EFyxoDFeException& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.inicio, 0), 0u) << c.nome << ": " << e.what();
      // The fixed beginning must be followed by the actual reason, which varies with the library
      // and so is not compared.
      EXPECT_GT(std::string(e.what()).size(), c.inicio.size()) << c.nome;
    }
    // No request may have left in any case so far: the list is never reset.
    EXPECT_TRUE(sefaz.requests().empty()) << c.nome;
    // The status has to return to idle even though the call ended in an exception.
    EXPECT_EQ(nfe.Status(), stIdle) << c.nome;
  }
}

TEST_F(EventoContraSefaz, ChangesNothingWhenTheBatchIsRefusedOrTheReplyIsNotXML) {
  nfe.Configuracoes().Arquivos().setSalvar(true);
  struct Caso {
    const char* nome;
    std::string resposta;
    int cStat;
    std::string msg;
  };
  // In the first case the batch has status 215 although the result inside says 135, and the batch
  // status must win. In the second the envelope is fine but its content is no XML; the message
  // quotes up to 300 characters of the whole answer, envelope included.
  const Caso casos[] = {
      {"batch refused", envelope(lote("215", resultado("135", "{chNFe}", "110110", "1", "135240000000001"))), 215,
       "Lote de Evento Processado"},
      // Never an empty message: the answer that could not be read is quoted.
      {"reply that is not XML", envelope("Servico temporariamente indisponivel"), 0,
       "Resposta do webservice ilegível: " + envelope("Servico temporariamente indisponivel").substr(0, 300)},
  };
  for (const auto& c : casos) {
    batch().Evento.Clear();
    novo(teCCe, Chave());
    sefaz.script("/sp", {FakeSefaz::Reply{200, {}, c.resposta}});
    EXPECT_FALSE(servico().Executar()) << c.nome;
    // The same service runs both cases, so the 0 of the second also shows that the 215 of the
    // first was not kept.
    EXPECT_EQ(servico().cStat(), c.cStat) << c.nome;
    EXPECT_EQ(servico().Msg, c.msg) << c.nome;
    // The entry must look as if nothing had been sent, so that it can be sent again.
    EXPECT_EQ(batch().Evento.Items(0).RetInfEvento.cStat, 0) << c.nome;
    // Saving is switched on, so a missing folder means that nothing was filed.
    EXPECT_FALSE(fs::exists(raiz / "eventos")) << c.nome;
  }
}

// Checks how the component is put together, without the fixture: no server, certificate or
// configuration is needed.
TEST(WebServicesContainer, HandsTheComponentsEventBatchToTheEventService) {
  FabricaServicosNFe fabrica;
  FyxoNFe nfe(&fabrica);
  // The pointer cast gives null for another type, which the next line reports; the reference cast
  // below would raise instead.
  auto* lote = dynamic_cast<EventoNFeComponente*>(nfe.EventoNFe());
  ASSERT_NE(lote, nullptr);
  auto& ws = dynamic_cast<WebServices&>(*nfe.WebServices());
  EXPECT_EQ(ws.EnvEvento().Status(), stNFeEvento);
  EXPECT_EQ(ws.EnvEvento().NomeClasse(), "TNFeEnvEvento");
}

}  // namespace
}  // namespace fiscal::webservices
