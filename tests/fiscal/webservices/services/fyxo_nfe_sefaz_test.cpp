// The NF-e component's own operations run through the web-service side's real services: events,
// cancellation, correction letters, the protocol query, number voiding, the NFC-e security code
// and distribution, over HTTPS with the company certificate against the fake tax authority, which checks each
// message against its schema and verifies every signature with libxmlsec1. Failures reach the
// caller with the component's messages.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/mail/fyxo_mail.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "fiscal/webservices/services/web_services.h"
#include "tests/fiscal/component/fakes_nfe.h"
#include "tests/fiscal/component/mail/mime_reader.h"
#include "tests/fiscal/nfe/nfe_factory.h"
#include "tests/fiscal/webservices/events/eventos_teste.h"
#include "tests/fiscal/webservices/pki.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

using testsupport::FakeSefaz;

// Each reply payload declares this as its default namespace. It has to, because the SOAP wrapper
// around it declares a longer one ending in /wsdl/X, which the payload would otherwise inherit.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kConsulta = "/consulta";
// Sent as the xMotivo of a 217 reply and then compared with the exception's message and with the
// service's Msg, so the text has to reach the caller unchanged.
const std::string kNaoConsta = "Rejeicao: NF-e nao consta na base de dados da SEFAZ";

// Gives the message of the component's exception. An exception of another type passes through and
// fails the test, and a call that raises nothing gives a marker text, so a comparison with the
// expected message fails and shows why.
template <class F>
std::string mensagemDe(F&& f) {
  try {
    f();
  } catch (const EFyxoDFeException& e) {
    return e.what();
  }
  return "(no exception)";
}

// The component is wired to one fake authority: SetUp points the listed services at it, the
// Responder helpers script its replies, and pedidos and the helpers built on it read back what it
// received. A script has to be in place before the operation that consumes it. Members are built
// in declaration order and some initialisers read an earlier member, so their order matters.
class ComponenteContraSefaz : public testing::Test {
 protected:
  eventostest::FusoDoEstado fuso;
  // Stands before env, whose initialiser reads this path; swapped, env would read an object not
  // yet built.
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  // nfe receives this object's address, so it is declared first and destroyed after nfe.
  FabricaServicosNFe fabrica;
  FyxoNFe nfe{&fabrica};
  FakeSefaz sefaz{pkitest::ConfigSefaz()};

  // Runs before each test. The list of service addresses has to be written here and not kept as a
  // fixed file, since its addresses come from the running fake. The component is then pointed at
  // that list, at the schemas, at the save folders and at the test certificate.
  void SetUp() override {
    const std::string url = sefaz.url("/ws");
    // The protocol query answers on an address of its own, so a test scripts it apart from the
    // service that runs after it.
    testsupport::writeFile(raiz / "servicos.ini",
                           "[NFe_SP_H]\nRecepcaoEvento_1.00=" + url + "\nNfeInutilizacao_4.00=" + url +
                               "\nNfeConsultaProtocolo_4.00=" + sefaz.url(kConsulta) +
                               "\n[NFCe_SP_H]\nNfeInutilizacao_4.00=" + url + "\nAdministrarCSCNFCe_1.00=" + url +
                               "\n[NFe_AN_H]\nNFeDistribuicaoDFe_1.01=" + url + "\n");
    auto& conf = nfe.Configuracoes();
    conf.Arquivos().setPathSchemas(std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe");
    conf.Arquivos().setIniServicos((raiz / "servicos.ini").string());
    // Each of the three save folders lies under raiz, so what one test files cannot be taken for
    // another's.
    conf.Arquivos().setPathSalvar((raiz / "salvar").string());
    conf.Arquivos().setPathEvento((raiz / "eventos").string());
    conf.Arquivos().setPathInu((raiz / "inu").string());
    conf.Arquivos().setSalvar(true);
    conf.WebServices().setUF("SP");
    // The scripted replies and the expected request fragments carry tpAmb 2, which is this
    // environment; changing it here means changing them too.
    conf.WebServices().setAmbiente(taHomologacao);
    // The cast is to a reference, so an SSL object of another type ends the test with
    // std::bad_cast instead of leaving a null pointer to follow.
    DFeSSL& ssl = dynamic_cast<DFeSSLComponente&>(nfe.SSL()).SSL();
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetSSLHttpLib(httpOpenSSL);
    ssl.SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
    ssl.SetSenha(pkitest::kSenha);
    ssl.ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
    ssl.TimeOut = 120000;  // the fake's answers come within this whatever the load
  }

  // Reaches the concrete services behind the component's interface. Tests use it for results that
  // the operations do not return, such as the protocol number or the status of the last query.
  WebServices& ws() { return dynamic_cast<WebServices&>(*nfe.WebServices()); }
  // Reaches the event model behind the batch that the component exposes. The tests read each
  // event's RetInfEvento there, at the same index as the event in the batch.
  EventoNFe& modelo() { return dynamic_cast<EventoNFeComponente&>(*nfe.EventoNFe()).Modelo(); }

  // The fake's reply: a SOAP 1.2 envelope whose body holds `conteudo` inside `resultado`.
  static FakeSefaz::Reply Envelope(const std::string& resultado, const std::string& conteudo) {
    // The wrapper's name differs by service, such as admCscNFCeResult for the security code, but
    // its namespace is the same /wsdl/X for all of them, so these replies do not pin any service's
    // real one.
    return {200, {},
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" + resultado +
                " xmlns=\"" + kNs + "/wsdl/X\">" + conteudo + "</" + resultado + "></soap:Body></soap:Envelope>"};
  }
  // Scripts a single reply, which serves each request on /ws until the next script: the test that
  // cancels two notes sends two batches against one call of this. With fechar the connection is
  // closed without an answer and the content does not matter.
  void Responder(const std::string& resultado, const std::string& conteudo, bool fechar = false) {
    FakeSefaz::Reply r = Envelope(resultado, conteudo);
    r.close = fechar;
    sefaz.script("/ws", {r});
  }

  // The protocol query's replies, one a query in order (the last one repeating): the note
  // authorised under each protocol given, or not known to the authority for an empty one.
  void ResponderConsultas(const std::vector<std::string>& protocolos) {
    std::vector<FakeSefaz::Reply> respostas;
    for (const std::string& nProt : protocolos) {
      // An empty string selects the refusal: status 217, the not-found reason and no protNFe. A
      // number selects status 100 both in the reply and inside its protNFe, which carries that
      // number as nProt.
      const bool autorizada = !nProt.empty();
      // The names in braces are placeholders for the fake to fill, so the same text answers for
      // whichever note is queried.
      respostas.push_back(Envelope(
          "nfeResultMsg",
          "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNs + "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic>"
          "<cStat>" + (autorizada ? "100" : "217") + "</cStat><xMotivo>" +
              (autorizada ? "Autorizado o uso da NF-e" : kNaoConsta) +
              "</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto><chNFe>{chNFe}</chNFe>" +
              (autorizada ? "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic>"
                            "<chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>" + nProt +
                                "</nProt><digVal></digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
                                "</xMotivo></infProt></protNFe>"
                          : std::string()) +
              "</retConsSitNFe>"));
    }
    // The whole list goes into one script, so the protocols must be given in the order in which
    // the component queries the notes. With two notes loaded, the first number answers the first
    // note.
    sefaz.script(kConsulta, respostas);
  }

  // The requests the fake received on one address, in order.
  std::vector<FakeSefaz::Request> pedidos(const std::string& rota = "/ws") const {
    // Filters by exact path and keeps the order of arrival. Counts taken from here leave out the
    // other address, whereas sefaz.requests() counts both, so a test that also triggers protocol
    // queries has to count with this.
    std::vector<FakeSefaz::Request> r;
    for (auto& p : sefaz.requests())
      if (p.path == rota) r.push_back(std::move(p));
    return r;
  }
  // The keys the protocol query was asked for, each request checked against its schema.
  std::vector<std::string> chavesConsultadas() const {
    // Returns one entry for each query since the test began, not since the last script. A message
    // without the chNFe element gives an empty entry, so the number of entries still equals the
    // number of queries.
    std::vector<std::string> chaves;
    for (const auto& p : pedidos(kConsulta)) {
      EXPECT_EQ(p.checks.root, "consSitNFe");
      EXPECT_TRUE(p.checks.schemaValid) << testing::PrintToString(p.checks.schemaErrors);
      const std::string& m = p.checks.message;
      // The key is cut out of the raw message; 7 is the length of the opening tag. With that tag
      // at 40 and a key of 44 digits, the closing tag is at 91 and the length taken is 91 - 40 - 7
      // = 44.
      const size_t a = m.find("<chNFe>"), b = m.find("</chNFe>");
      chaves.push_back(a == std::string::npos || b == std::string::npos ? std::string() : m.substr(a + 7, b - a - 7));
    }
    return chaves;
  }

  // The event batch's reply: the batch status and, when processed, a result 135 for each event.
  void ResponderEventos(const std::string& cStat = "128", const std::string& xMotivo = "Lote de Evento Processado",
                        const std::string& resultado =
                            "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>") {
    // Under any status but 128 the reply has no event results at all, so resultado counts only for
    // a processed batch. Passing 573 there refuses the event while the batch itself is accepted.
    // The each block is repeated for every event sent, so a batch of two gets two results.
    Responder("nfeResultMsg",
              "<retEnvEvento versao=\"1.00\" xmlns=\"" + kNs + "\"><idLote>{idLote}</idLote><tpAmb>2</tpAmb>"
              "<verAplic>FAKE-1.0</verAplic><cOrgao>35</cOrgao><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo +
              "</xMotivo>" +
              (cStat != "128" ? std::string()
                              : "{#each}<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>FAKE-1.0"
                                "</verAplic><cOrgao>35</cOrgao>" +
                                    resultado + "<chNFe>{chNFe}</chNFe><tpEvento>{tpEvento}</tpEvento>"
                                "<nSeqEvento>{nSeqEvento}</nSeqEvento><dhRegEvento>2026-01-02T03:04:06-03:00"
                                "</dhRegEvento><nProt>{nProt}</nProt></infEvento></retEvento>{/each}") +
              "</retEnvEvento>");
  }

  // A note of the test company in homologation, its key computed, with an authorisation protocol when given.
  NotaFiscal& nota(int nNF, const std::string& nProt = {}) {
    // The note is added to the component's own list and returned by reference. Tests keep the
    // first reference while adding a second note, so Add must not move the notes already there.
    NotaFiscal& n = nfe.NotasFiscais().Add();
    n.NFe() = nfetest::NotaValida();
    // The number has to be set before GerarXML, because the access key contains it: notes 1 and 2
    // get different keys only through this line.
    n.NFe().Ide.nNF = nNF;
    n.NFe().Ide.tpAmb = taHomologacao;
    n.GerarXML();
    // Left empty by default, which is what makes the component ask the authority for the protocol
    // before it sends an event for this note.
    n.NFe().procNFe.nProt = nProt;
    return n;
  }

  // Builds an event with the protocol, the CNPJ and the issuing body left out, and the key too
  // unless one is given, for the component to complete. The justification has 29 characters, above
  // the minimum of 15 that the cancellation schema sets.
  static DadosEventoNFe evento(TpcnTpEvento tipo, const std::string& chave = {}) {
    DadosEventoNFe e;
    e.tpEvento = tipo;
    e.chNFe = chave;
    e.dhEvento = platform::DateTime(2026, 1, 2, 3, 4, 5);
    e.xJust = "Pedido cancelado pelo cliente";
    return e;
  }

  // The one request the fake received since `antes`, checked valid and signed where signed.
  FakeSefaz::Request unicoPedido(size_t antes = 0) {
    const auto recebidos = pedidos();
    EXPECT_EQ(recebidos.size(), antes + 1);
    // back() on an empty list is undefined, so after a wrong count an empty request is returned;
    // the failure is already recorded.
    if (recebidos.size() != antes + 1) return {};
    const auto& p = recebidos.back();
    EXPECT_TRUE(p.checks.schemaValid) << testing::PrintToString(p.checks.schemaErrors);
    // This loop passes when there is no signature at all, so a test that needs one has to check
    // the count itself.
    for (const auto& s : p.checks.signatures) EXPECT_TRUE(s.valid) << s.id;
    return p;
  }
  // A plain text search: a fragment spanning several elements also pins their order and the
  // absence of white space between them.
  static bool contem(const FakeSefaz::Request& p, const std::string& trecho) {
    return p.checks.message.find(trecho) != std::string::npos;
  }
};

// ---- events ----

TEST_F(ComponenteContraSefaz, EnviarEventoCompletesTheEventsFromTheLoadedNotesAndSendsThemSigned) {
  // Two cases side by side: a note that already holds its protocol and one that does not. The
  // number scripted for the query differs in its last digit from the first note's, so a mix-up
  // between them would show in the request.
  NotaFiscal& autorizada = nota(1, "135260000000001");
  NotaFiscal& semProtocolo = nota(2);
  ResponderConsultas({"135260000000002"});
  EventoNFeLote& lote = *nfe.EventoNFe();
  // This event names no note and takes its key from the loaded ones, here the first; the next one
  // names its note and lacks only the protocol.
  lote.Adicionar(evento(teCancelamento));
  lote.Adicionar(evento(teCancelamento, semProtocolo.NumID()));
  ResponderEventos();

  ASSERT_TRUE(nfe.EnviarEvento(9));
  const auto p = unicoPedido();
  EXPECT_EQ(p.checks.root, "envEvento");
  ASSERT_EQ(p.checks.signatures.size(), 2u);
  // The identifier is ID, the event type 110111, the 44-digit key and the sequence in two digits,
  // so sequence 1 ends in 01.
  EXPECT_EQ(p.checks.signatures[0].id, "ID110111" + autorizada.NumID() + "01");
  EXPECT_EQ(p.checks.signatures[1].id, "ID110111" + semProtocolo.NumID() + "01");
  EXPECT_TRUE(contem(p, "<idLote>9</idLote>"));
  EXPECT_TRUE(contem(p, "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" +
                            autorizada.NumID() + "</chNFe>"));
  EXPECT_TRUE(contem(p, "<nProt>135260000000001</nProt>"));
  EXPECT_TRUE(contem(p, "<nProt>135260000000002</nProt>"));
  // Only the note without a protocol was queried.
  EXPECT_EQ(chavesConsultadas(), std::vector<std::string>{semProtocolo.NumID()});

  // The component reads the identifiers the writer computed; the model holds each result and its
  // filed processed event.
  EXPECT_EQ(lote.Evento(1).id, "ID110111" + semProtocolo.NumID() + "01");
  for (int i = 0; i < 2; ++i) {
    const RetInfEvento& r = modelo().Evento.Items(i).RetInfEvento;
    EXPECT_EQ(r.cStat, 135);
    EXPECT_TRUE(testsupport::readFile(r.NomeArquivo).find("<procEventoNFe") != std::string::npos) << r.NomeArquivo;
  }
}

// A refusal of the whole batch is raised with the reply's xMotivo alone, without the 215. The note
// has its protocol, so there is no query and the total count of requests is the count of batches.
TEST_F(ComponenteContraSefaz, EnviarEventoReportsTheServicesMessageAndSendsNothingInvalid) {
  nota(1, "135260000000001");
  nfe.EventoNFe()->Adicionar(evento(teCancelamento));

  ResponderEventos("215", "Rejeicao: Falha no schema XML");
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(1); }), "Rejeicao: Falha no schema XML");
  EXPECT_EQ(sefaz.requests().size(), 1u);

  // A justification too short for the cancellation's schema stops the batch before it is sent.
  DadosEventoNFe curta = nfe.EventoNFe()->Evento(0);
  // curta is a copy of the batch's event, so the change takes effect only through SetEvento.
  curta.xJust = "curta";
  nfe.EventoNFe()->SetEvento(0, curta);
  // rfind from position 0 matches only at the start, so this pins the prefix and leaves the
  // validation's detail free.
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(1); }).rfind("Falha na validação dos dados do Evento: ", 0), 0u);
  EXPECT_EQ(sefaz.requests().size(), 1u);
}

// No event is added by hand: Cancelamento builds them from the loaded notes. Neither note has a
// protocol, so each one costs a query and a batch.
TEST_F(ComponenteContraSefaz, CancelamentoSendsEachNoteInABatchOfItsOwnWithTheQueriedProtocol) {
  NotaFiscal& a = nota(1);
  NotaFiscal& b = nota(2);
  ResponderConsultas({"135260000000011", "135260000000012"});
  ResponderEventos();

  ASSERT_TRUE(nfe.Cancelamento("Venda desfeita a pedido do cliente", 3));
  EXPECT_EQ(chavesConsultadas(), (std::vector<std::string>{a.NumID(), b.NumID()}));
  const auto eventos = pedidos();
  ASSERT_EQ(eventos.size(), 2u);
  const NotaFiscal* notas[] = {&a, &b};
  for (size_t i = 0; i < 2; ++i) {
    const auto& p = eventos[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(p.checks.schemaValid) << testing::PrintToString(p.checks.schemaErrors);
    ASSERT_EQ(p.checks.signatures.size(), 1u);
    EXPECT_TRUE(p.checks.signatures[0].valid);
    EXPECT_EQ(p.checks.signatures[0].id, "ID110111" + notas[i]->NumID() + "01");
    EXPECT_TRUE(contem(p, "<idLote>3</idLote>"));
    // i = 0 gives 135260000000011 and i = 1 gives 135260000000012, the scripted order, so each
    // batch must carry its own note's protocol.
    EXPECT_TRUE(contem(p, "<nProt>13526000000001" + std::to_string(i + 1) + "</nProt>"));
    EXPECT_TRUE(contem(p, "<xJust>Venda desfeita a pedido do cliente</xJust>"));
  }
  // The batch holds the last note's cancellation and its result.
  ASSERT_EQ(nfe.EventoNFe()->Count(), 1);
  EXPECT_EQ(modelo().Evento.Items(0).RetInfEvento.cStat, 135);
}

// The cases run in sequence on one note, each with its own script. The note is queried again at
// each cancellation; otherwise the query refusal scripted last could not surface.
TEST_F(ComponenteContraSefaz, ACancellationFailureReportsTheReplysReasonOrElseTheTransportFailure) {
  nota(1);
  ResponderConsultas({"135260000000011"});

  ResponderEventos("580", "Rejeicao: O evento exige uma NF-e autorizada");
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Venda desfeita a pedido do cliente"); }),
            "Rejeicao: O evento exige uma NF-e autorizada");

  // A processed batch whose cancellation the authority refused is a failure with the event's reason.
  ResponderEventos("128", "Lote de Evento Processado",
                   "<cStat>573</cStat><xMotivo>Rejeicao: Duplicidade de evento</xMotivo>");
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Venda desfeita a pedido do cliente"); }),
            "Rejeicao: Duplicidade de evento");

  // A connection closed without an answer leaves no reply to read: the transport's own failure, on
  // the message's first line.
  Responder("nfeResultMsg", "", true);
  const std::string falha = mensagemDe([&] { nfe.Cancelamento("Venda desfeita a pedido do cliente"); });
  // An empty service message must not be put in front of the transport's text as a blank first
  // line.
  EXPECT_NE(falha.rfind("\r\n", 0), 0u) << falha;
  EXPECT_FALSE(falha.empty());
  // The address is the event service's and not the query's, which shows that the query had
  // succeeded and the sending failed.
  EXPECT_NE(falha.find("URL: " + sefaz.url("/ws")), std::string::npos) << falha;

  // A query the authority refuses stops the cancellation before any event is sent.
  const size_t enviados = pedidos().size();
  ResponderConsultas({""});
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Venda desfeita a pedido do cliente"); }), kNaoConsta);
  // Counts /ws only, since the refused query itself adds a request on the other address.
  EXPECT_EQ(pedidos().size(), enviados);
}

TEST_F(ComponenteContraSefaz, ConsultarQueriesEachLoadedNoteOrEmptiesTheNotesAndQueriesTheKeyGiven) {
  NotaFiscal& a = nota(1);
  NotaFiscal& b = nota(2);
  nfe.NotasFiscais().Assinar();
  ResponderConsultas({"135260000000021", "135260000000022"});

  ASSERT_TRUE(nfe.Consultar(""));
  EXPECT_EQ(chavesConsultadas(), (std::vector<std::string>{a.NumID(), b.NumID()}));
  // Each note takes its own protocol and becomes a processed note.
  const NotaFiscal* notas[] = {&a, &b};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notas[i]->NFe().procNFe.nProt, "13526000000002" + std::to_string(i + 1));
    EXPECT_TRUE(notas[i]->Confirmada());
    EXPECT_NE(notas[i]->XMLOriginal().find("<nfeProc"), std::string::npos);
  }

  // Copied before the query by key, which empties the list: from then on a, b and notas refer to
  // notes that are gone.
  const std::string chave = a.NumID();
  ResponderConsultas({"135260000000023"});
  ASSERT_TRUE(nfe.Consultar(chave));
  EXPECT_EQ(nfe.NotasFiscais().Count(), 0);
  // The list is cumulative: two queries for the loaded notes and one for the key.
  EXPECT_EQ(chavesConsultadas().size(), 3u);
  EXPECT_EQ(chavesConsultadas().back(), chave);
  EXPECT_EQ(ws().Consulta().Protocolo(), "135260000000023");

  // The query's own result is not the operation's: a key the authority does not know is left in
  // the service for the caller to read...
  ResponderConsultas({""});
  EXPECT_TRUE(nfe.Consultar(chave));
  EXPECT_EQ(ws().Consulta().cStat(), 217);
  EXPECT_EQ(ws().Consulta().Msg, kNaoConsta);
  // ...while a failed transport raises.
  FakeSefaz::Reply fechada;
  fechada.close = true;
  sefaz.script(kConsulta, {fechada});
  EXPECT_NE(mensagemDe([&] { nfe.Consultar(chave); }).find("URL: " + sefaz.url(kConsulta)), std::string::npos);

  // The query by key left no note loaded, so an empty key has nothing to stand for and must be
  // refused before a request goes out.
  const size_t antes = pedidos(kConsulta).size();
  EXPECT_EQ(mensagemDe([&] { nfe.Consultar(""); }), "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  EXPECT_EQ(pedidos(kConsulta).size(), antes);
}

TEST_F(ComponenteContraSefaz, EnviarCartaCorrecaoSendsTheHoldersLettersWithTheLegalConditionsOfUse) {
  NotaFiscal& n = nota(1, "135260000000001");
  EventoNFeLote& cartas = nfe.CartaCorrecao()->CCe();
  // The type given is not a correction letter's, yet the identifier checked below has 110110:
  // EnviarCartaCorrecao sets the type itself.
  DadosEventoNFe carta = evento(teNaoMapeado, n.NumID());
  carta.nSeqEvento = 2;
  // The ampersand is here to be escaped: the request must carry it as an entity or it would not
  // parse.
  carta.xCorrecao = "Endereco de entrega: Rua das Flores, 100 & fundos";
  cartas.Adicionar(carta);
  nfe.EventoNFe()->Adicionar(evento(teCancelamento));  // what the batch held before is replaced
  ResponderEventos();

  ASSERT_TRUE(nfe.EnviarCartaCorrecao(4));
  const auto p = unicoPedido();
  ASSERT_EQ(p.checks.signatures.size(), 1u);
  EXPECT_EQ(p.checks.signatures[0].id, "ID110110" + n.NumID() + "02");
  EXPECT_TRUE(contem(p, "<CNPJ>11222333000181</CNPJ>"));
  EXPECT_TRUE(contem(p, "<xCorrecao>Endereco de entrega: Rua das Flores, 100 &amp; fundos</xCorrecao><xCondUso>" +
                            std::string(DetEvento::kCondUsoCCe) + "</xCondUso>"));
  ASSERT_EQ(nfe.EventoNFe()->Count(), 1);
  EXPECT_EQ(modelo().Evento.Items(0).RetInfEvento.cStat, 135);

  // The change goes into the letters' holder and not into the batch, since the next call builds
  // the batch from the holder again. Five characters are below the schema's minimum of 15.
  DadosEventoNFe curta = cartas.Evento(0);
  curta.xCorrecao = "curta";
  cartas.SetEvento(0, curta);
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarCartaCorrecao(5); }).rfind("Falha na validação dos dados do Evento: ", 0), 0u);
  EXPECT_EQ(sefaz.requests().size(), 1u);
}

TEST_F(ComponenteContraSefaz, EnviarEmailEventoMailsTheSentBatchUnderTheEventsIdWithItsPDF) {
  NotaFiscal& n = nota(1, "135260000000001");
  nfe.EventoNFe()->Adicionar(evento(teCancelamento));
  ResponderEventos();
  ASSERT_TRUE(nfe.EnviarEvento(1));

  testsupport::SmtpSink sink;
  mail::FyxoMail correio;
  correio.setHost(sink.host());
  correio.setPort(std::to_string(sink.port()));
  correio.From = "loja@exemplo.com.br";
  teste::ImpressoraGravadora impressora;
  impressora.pastaPDF = raiz.path().string();
  nfe.SetMAIL(&correio);
  nfe.SetDANFE(&impressora);
  nfe.EnviarEmailEvento("cliente@exemplo.com.br", "Cancelamento");
  // correio and impressora are locals and nfe is a member of the fixture, so nfe outlives them;
  // without these two calls it would be left with pointers to destroyed objects.
  nfe.SetDANFE(nullptr);
  nfe.SetMAIL(nullptr);

  EXPECT_EQ(impressora.chamadas, std::vector<std::string>{"ImprimirEVENTOPDF *"});
  const auto conexoes = sink.connections();
  ASSERT_EQ(conexoes.size(), 1u);
  std::map<std::string, std::string> anexos;  // by file name
  // Walks the MIME tree and keeps the parts that have a file name. It is a std::function because
  // the lambda has to call itself by name for the nested parts.
  std::function<void(const testsupport::ReadPart&)> colher = [&](const testsupport::ReadPart& p) {
    const std::string nome = p.param("content-disposition", "filename");
    if (!nome.empty()) anexos[nome] = p.decoded();
    for (const auto& filha : p.parts) colher(filha);
  };
  colher(testsupport::readMime(conexoes[0].data));
  std::stringstream lote;
  nfe.GravarStream(lote);
  const std::string nomeXML = "110111" + n.NumID() + "01-procEventoNFe.xml";
  // Has to stop the test here: reading a missing name with the map's operator[] would insert an
  // empty attachment.
  ASSERT_EQ(anexos.count(nomeXML), 1u) << testing::PrintToString(anexos);
  EXPECT_EQ(anexos[nomeXML], lote.str());
  EXPECT_NE(lote.str().find("Id=\"ID110111" + n.NumID() + "01\""), std::string::npos);
  EXPECT_EQ(anexos.count("ImprimirEVENTOPDF.pdf"), 1u);
}

// ---- voiding, security code, distribution ----

TEST_F(ComponenteContraSefaz, InutilizarVoidsWithTheSettingsModelAndReportsARefusal) {
  // Selects both the model 65 expected in the request and the NFCe section of the service list.
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  const auto responder = [&](const std::string& cStat, const std::string& xMotivo) {
    Responder("nfeResultMsg",
              "<retInutNFe versao=\"4.00\" xmlns=\"" + kNs + "\"><infInut><tpAmb>2</tpAmb><verAplic>FAKE-1"
              "</verAplic><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF><ano>26</ano>"
              "<CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
              "<dhRecbto>2026-01-02T03:04:06-03:00</dhRecbto><nProt>{nProt}</nProt></infInut></retInutNFe>");
  };
  responder("102", "Inutilizacao de numero homologado");
  const std::string just = "Numeracao pulada por falha do sistema";
  // The punctuation of the CNPJ is dropped and the year shortened: 2026 is sent as 26.
  ASSERT_TRUE(nfe.Inutilizar("11.222.333/0001-81", just, 2026, 1, 10, 12));
  const auto p = unicoPedido();
  EXPECT_EQ(p.checks.root, "inutNFe");
  EXPECT_EQ(p.checks.signatures.size(), 1u);
  EXPECT_TRUE(contem(p, "<ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
                        "<nNFIni>10</nNFIni><nNFFin>12</nNFFin>"));

  responder("563", "Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa");
  EXPECT_EQ(mensagemDe([&] { nfe.Inutilizar("11222333000181", just, 2026, 1, 10, 12); }),
            "Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa");
  // The last check digit is 0 where 1 is right, so this call stops before sending. Of the three
  // calls, two reach the authority.
  EXPECT_EQ(mensagemDe([&] { nfe.Inutilizar("11222333000180", just, 2026, 1, 10, 12); }),
            "CNPJ: 11222333000180, inválido.");
  EXPECT_EQ(sefaz.requests().size(), 2u);
}

TEST_F(ComponenteContraSefaz, AdministrarCSCAsksForANewCodeAndReportsARefusal) {
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  const auto responder = [&](const std::string& cStat, const std::string& xMotivo, const std::string& codigos) {
    Responder("admCscNFCeResult", "<retAdmCscNFCe versao=\"1.00\" xmlns=\"" + kNs + "\"><tpAmb>2</tpAmb>"
                                  "<indOp>2</indOp><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo>" +
                                  codigos + "</retAdmCscNFCe>");
  };
  responder("151", "Solicitacao de novo CSC realizada",
            "<dadosCsc><idCsc>000002</idCsc><codigoCsc>NOVOCODIGO</codigoCsc></dadosCsc>");
  ASSERT_TRUE(nfe.AdministrarCSC("11222333", ioNovoCSC, 0, ""));
  // The authority publishes no schema of this message, so the fake cannot check one.
  ASSERT_EQ(sefaz.requests().size(), 1u);
  // The closing tag directly after raizCNPJ shows that a request for a new code carries no code
  // data; the revocation below does, with its id 7 padded to 000007.
  EXPECT_TRUE(contem(sefaz.requests()[0], "<indOp>2</indOp><raizCNPJ>11222333</raizCNPJ></admCscNFCe>"));
  EXPECT_EQ(ws().AdministrarCSCNFCe().retAdmCSCNFCe().dadosCsc()[0].codigoCsc, "NOVOCODIGO");

  responder("462", "Rejeicao: CSC inexistente", "");
  EXPECT_EQ(mensagemDe([&] { nfe.AdministrarCSC("11222333", ioRevogaCSC, 7, "CODIGO"); }),
            "Rejeicao: CSC inexistente");
  EXPECT_TRUE(contem(sefaz.requests().back(), "<idCsc>000007</idCsc><codigoCsc>CODIGO</codigoCsc>"));
}

TEST_F(ComponenteContraSefaz, EachDistributionFormAsksByItsOwnFieldAndARefusalIsReported) {
  const std::string chave = eventostest::Chave();
  const auto responder = [&](const std::string& cStat, const std::string& xMotivo) {
    Responder("nfeDistDFeInteresseResult",
              "<retDistDFeInt versao=\"1.01\" xmlns=\"" + kNs + "\"><tpAmb>2</tpAmb><verAplic>FAKE-AN</verAplic>"
              "<cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><dhResp>2026-01-02T03:04:06-03:00"
              "</dhResp><ultNSU>000000000000004</ultNSU><maxNSU>000000000000009</maxNSU></retDistDFeInt>");
  };
  responder("137", "Nenhum documento localizado");
  // Each row pairs a call with the fragment only that form writes. The NSU is padded to 15 digits,
  // so 123 becomes 000000000000123.
  struct Caso {
    const char* nome;
    std::function<bool()> pedir;
    std::string trecho;
  } casos[] = {
      {"by last NSU", [&] { return nfe.DistribuicaoDFePorUltNSU(35, "11222333000181", "123"); },
       "<distNSU><ultNSU>000000000000123</ultNSU></distNSU>"},
      {"by NSU", [&] { return nfe.DistribuicaoDFePorNSU(35, "11222333000181", "7"); },
       "<consNSU><NSU>000000000000007</NSU></consNSU>"},
      {"by key", [&] { return nfe.DistribuicaoDFePorChaveNFe(35, "11222333000181", chave); },
       "<consChNFe><chNFe>" + chave + "</chNFe></consChNFe>"},
  };
  size_t antes = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_TRUE(c.pedir());
    // antes is the number of requests made by the earlier rows, so each form must add exactly one.
    const auto p = unicoPedido(antes++);
    EXPECT_TRUE(contem(p, "<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ>" + c.trecho)) << p.checks.message;
  }

  // Status 137, finding nothing, counted as success above; this one has to raise.
  responder("656", "Rejeicao: Consumo Indevido");
  EXPECT_EQ(mensagemDe([&] { nfe.DistribuicaoDFePorUltNSU(35, "11222333000181", "123"); }),
            "Rejeicao: Consumo Indevido");
}

}  // namespace
}  // namespace fiscal::webservices
