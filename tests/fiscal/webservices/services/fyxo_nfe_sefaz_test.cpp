// The NF-e component's own operations run through the web-service side's real services: events,
// cancellation, correction letters, number voiding, the NFC-e security code and distribution,
// over HTTPS with the company certificate against the fake tax authority, which checks each
// message against its schema and verifies every signature with libxmlsec1. Failures reach the
// caller with the component's messages.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "fiscal/webservices/services/web_services.h"
#include "tests/fiscal/nfe/nfe_factory.h"
#include "tests/fiscal/webservices/events/eventos_teste.h"
#include "tests/fiscal/webservices/pki.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

using testsupport::FakeSefaz;

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// The protocol query is not among these services yet: it answers each key with the protocol the
// test gives it and records the keys it was asked for.
class WebServicesComConsulta : public WebServices {
 public:
  using WebServices::WebServices;
  std::map<std::string, std::string> protocolos;
  std::vector<std::string> consultadas;

  void SetConsultaNFeChave(const std::string& chave) override { chave_ = chave; }
  void SetConsultaExtrairEventos(bool) override {}
  bool ConsultaExecutar() override {
    consultadas.push_back(chave_);
    return protocolos.count(chave_) > 0;
  }
  std::string ConsultaProtocolo() const override {
    const auto p = protocolos.find(chave_);
    return p == protocolos.end() ? std::string() : p->second;
  }
  std::string ConsultaMsg() const override { return "Rejeicao: NF-e nao consta na base de dados da SEFAZ"; }

 private:
  std::string chave_;
};

class FabricaComConsulta : public FabricaServicosNFe {
 public:
  std::unique_ptr<::fiscal::WebServicesNFe> CriarWebServices(FyxoNFe& nfe) override {
    return std::make_unique<WebServicesComConsulta>(nfe);
  }
};

template <class F>
std::string mensagemDe(F&& f) {
  try {
    f();
  } catch (const EFyxoDFeException& e) {
    return e.what();
  }
  return "(no exception)";
}

class ComponenteContraSefaz : public testing::Test {
 protected:
  eventostest::FusoDoEstado fuso;
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FabricaComConsulta fabrica;
  FyxoNFe nfe{&fabrica};
  FakeSefaz sefaz{configuracao()};

  static FakeSefaz::Config configuracao() {
    FakeSefaz::Config c;
    c.certFile = pkitest::Arquivo("servidor.crt");
    c.keyFile = pkitest::Arquivo("servidor.key");
    c.clientCaFile = pkitest::Arquivo("ca-rfb.pem");
    return c;
  }

  void SetUp() override {
    const std::string url = sefaz.url("/ws");
    testsupport::writeFile(raiz / "servicos.ini",
                           "[NFe_SP_H]\nRecepcaoEvento_1.00=" + url + "\nNfeInutilizacao_4.00=" + url +
                               "\n[NFCe_SP_H]\nNfeInutilizacao_4.00=" + url + "\nAdministrarCSCNFCe_1.00=" + url +
                               "\n[NFe_AN_H]\nNFeDistribuicaoDFe_1.01=" + url + "\n");
    auto& conf = nfe.Configuracoes();
    conf.Arquivos().setPathSchemas(std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe");
    conf.Arquivos().setIniServicos((raiz / "servicos.ini").string());
    conf.Arquivos().setPathSalvar((raiz / "salvar").string());
    conf.Arquivos().setPathEvento((raiz / "eventos").string());
    conf.Arquivos().setPathInu((raiz / "inu").string());
    conf.Arquivos().setSalvar(true);
    conf.WebServices().setUF("SP");
    conf.WebServices().setAmbiente(taHomologacao);
    DFeSSL& ssl = dynamic_cast<DFeSSLComponente&>(nfe.SSL()).SSL();
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetSSLHttpLib(httpOpenSSL);
    ssl.SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
    ssl.SetSenha(pkitest::kSenha);
    ssl.ArquivoCAServidor = pkitest::Arquivo("ca-rfb.pem");
  }

  WebServicesComConsulta& ws() { return dynamic_cast<WebServicesComConsulta&>(*nfe.WebServices()); }
  EventoNFe& modelo() { return dynamic_cast<EventoNFeComponente&>(*nfe.EventoNFe()).Modelo(); }

  // The fake's reply: a SOAP 1.2 envelope whose body holds `conteudo` inside `resultado`.
  void Responder(const std::string& resultado, const std::string& conteudo, bool fechar = false) {
    FakeSefaz::Reply r{200, {},
                       "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" +
                           resultado + " xmlns=\"" + kNs + "/wsdl/X\">" + conteudo + "</" + resultado +
                           "></soap:Body></soap:Envelope>"};
    r.close = fechar;
    sefaz.script("/ws", {r});
  }

  // The event batch's reply: the batch status and, when processed, a result 135 for each event.
  void ResponderEventos(const std::string& cStat = "128", const std::string& xMotivo = "Lote de Evento Processado",
                        const std::string& resultado =
                            "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>") {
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

  // A note of the test company, its key computed, with an authorisation protocol when given.
  NotaFiscal& nota(int nNF, const std::string& nProt = {}) {
    NotaFiscal& n = nfe.NotasFiscais().Add();
    n.NFe() = nfetest::NotaValida();
    n.NFe().Ide.nNF = nNF;
    n.GerarXML();
    n.NFe().procNFe.nProt = nProt;
    return n;
  }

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
    const auto pedidos = sefaz.requests();
    EXPECT_EQ(pedidos.size(), antes + 1);
    if (pedidos.size() != antes + 1) return {};
    const auto& p = pedidos.back();
    EXPECT_TRUE(p.checks.schemaValid) << testing::PrintToString(p.checks.schemaErrors);
    for (const auto& s : p.checks.signatures) EXPECT_TRUE(s.valid) << s.id;
    return p;
  }
  static bool contem(const FakeSefaz::Request& p, const std::string& trecho) {
    return p.checks.message.find(trecho) != std::string::npos;
  }
};

// ---- events ----

TEST_F(ComponenteContraSefaz, EnviarEventoCompletesTheEventsFromTheLoadedNotesAndSendsThemSigned) {
  NotaFiscal& autorizada = nota(1, "135260000000001");
  NotaFiscal& semProtocolo = nota(2);
  ws().protocolos[semProtocolo.NumID()] = "135260000000002";
  EventoNFeLote& lote = *nfe.EventoNFe();
  lote.Adicionar(evento(teCancelamento));
  lote.Adicionar(evento(teCancelamento, semProtocolo.NumID()));
  ResponderEventos();

  ASSERT_TRUE(nfe.EnviarEvento(9));
  const auto p = unicoPedido();
  EXPECT_EQ(p.checks.root, "envEvento");
  ASSERT_EQ(p.checks.signatures.size(), 2u);
  EXPECT_EQ(p.checks.signatures[0].id, "ID110111" + autorizada.NumID() + "01");
  EXPECT_EQ(p.checks.signatures[1].id, "ID110111" + semProtocolo.NumID() + "01");
  EXPECT_TRUE(contem(p, "<idLote>9</idLote>"));
  EXPECT_TRUE(contem(p, "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" +
                            autorizada.NumID() + "</chNFe>"));
  EXPECT_TRUE(contem(p, "<nProt>135260000000001</nProt>"));
  EXPECT_TRUE(contem(p, "<nProt>135260000000002</nProt>"));
  // Only the note without a protocol was queried.
  EXPECT_EQ(ws().consultadas, std::vector<std::string>{semProtocolo.NumID()});

  // The component reads the identifiers the writer computed; the model holds each result and its
  // filed processed event.
  EXPECT_EQ(lote.Evento(1).id, "ID110111" + semProtocolo.NumID() + "01");
  for (int i = 0; i < 2; ++i) {
    const RetInfEvento& r = modelo().Evento.Items(i).RetInfEvento;
    EXPECT_EQ(r.cStat, 135);
    EXPECT_TRUE(testsupport::readFile(r.NomeArquivo).find("<procEventoNFe") != std::string::npos) << r.NomeArquivo;
  }
}

TEST_F(ComponenteContraSefaz, EnviarEventoReportsTheServicesMessageAndSendsNothingInvalid) {
  nota(1, "135260000000001");
  nfe.EventoNFe()->Adicionar(evento(teCancelamento));

  ResponderEventos("215", "Rejeicao: Falha no schema XML");
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(1); }), "Rejeicao: Falha no schema XML");
  EXPECT_EQ(sefaz.requests().size(), 1u);

  // A justification too short for the cancellation's schema stops the batch before it is sent.
  DadosEventoNFe curta = nfe.EventoNFe()->Evento(0);
  curta.xJust = "curta";
  nfe.EventoNFe()->SetEvento(0, curta);
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(1); }).rfind("Falha na validação dos dados do Evento: ", 0), 0u);
  EXPECT_EQ(sefaz.requests().size(), 1u);
}

TEST_F(ComponenteContraSefaz, CancelamentoSendsEachNoteInABatchOfItsOwnWithTheQueriedProtocol) {
  NotaFiscal& a = nota(1);
  NotaFiscal& b = nota(2);
  ws().protocolos[a.NumID()] = "135260000000011";
  ws().protocolos[b.NumID()] = "135260000000012";
  ResponderEventos();

  ASSERT_TRUE(nfe.Cancelamento("Venda desfeita a pedido do cliente", 3));
  EXPECT_EQ(ws().consultadas, (std::vector<std::string>{a.NumID(), b.NumID()}));
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 2u);
  const NotaFiscal* notas[] = {&a, &b};
  for (size_t i = 0; i < 2; ++i) {
    const auto& p = pedidos[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(p.checks.schemaValid) << testing::PrintToString(p.checks.schemaErrors);
    ASSERT_EQ(p.checks.signatures.size(), 1u);
    EXPECT_TRUE(p.checks.signatures[0].valid);
    EXPECT_EQ(p.checks.signatures[0].id, "ID110111" + notas[i]->NumID() + "01");
    EXPECT_TRUE(contem(p, "<idLote>3</idLote>"));
    EXPECT_TRUE(contem(p, "<nProt>13526000000001" + std::to_string(i + 1) + "</nProt>"));
    EXPECT_TRUE(contem(p, "<xJust>Venda desfeita a pedido do cliente</xJust>"));
  }
  // The batch holds the last note's cancellation and its result.
  ASSERT_EQ(nfe.EventoNFe()->Count(), 1);
  EXPECT_EQ(modelo().Evento.Items(0).RetInfEvento.cStat, 135);
}

TEST_F(ComponenteContraSefaz, ACancellationFailureReportsTheReplysReasonOrElseTheTransportFailure) {
  NotaFiscal& n = nota(1);
  ws().protocolos[n.NumID()] = "135260000000011";

  ResponderEventos("580", "Rejeicao: O evento exige uma NF-e autorizada");
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Venda desfeita a pedido do cliente"); }),
            "Rejeicao: O evento exige uma NF-e autorizada");

  // A processed batch whose cancellation the authority refused is a failure with the event's reason.
  ResponderEventos("128", "Lote de Evento Processado",
                   "<cStat>573</cStat><xMotivo>Rejeicao: Duplicidade de evento</xMotivo>");
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Venda desfeita a pedido do cliente"); }),
            "Rejeicao: Duplicidade de evento");

  // A connection closed without an answer leaves no reply to read: the transport's own failure.
  Responder("nfeResultMsg", "", true);
  const std::string falha = mensagemDe([&] { nfe.Cancelamento("Venda desfeita a pedido do cliente"); });
  EXPECT_EQ(falha.rfind("\r\n", 0), 0u) << falha;
  EXPECT_NE(falha.find("URL: " + sefaz.url("/ws")), std::string::npos) << falha;

  // A failed query stops the cancellation before any event is sent.
  const size_t enviados = sefaz.requests().size();
  ws().protocolos.clear();
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Venda desfeita a pedido do cliente"); }),
            "Rejeicao: NF-e nao consta na base de dados da SEFAZ");
  EXPECT_EQ(sefaz.requests().size(), enviados);
}

TEST_F(ComponenteContraSefaz, EnviarCartaCorrecaoSendsTheHoldersLettersWithTheLegalConditionsOfUse) {
  NotaFiscal& n = nota(1, "135260000000001");
  EventoNFeLote& cartas = nfe.CartaCorrecao()->CCe();
  DadosEventoNFe carta = evento(teNaoMapeado, n.NumID());
  carta.nSeqEvento = 2;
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

  DadosEventoNFe curta = cartas.Evento(0);
  curta.xCorrecao = "curta";
  cartas.SetEvento(0, curta);
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarCartaCorrecao(5); }).rfind("Falha na validação dos dados do Evento: ", 0), 0u);
  EXPECT_EQ(sefaz.requests().size(), 1u);
}

// ---- voiding, security code, distribution ----

TEST_F(ComponenteContraSefaz, InutilizarVoidsWithTheSettingsModelAndReportsARefusal) {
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
  ASSERT_TRUE(nfe.Inutilizar("11.222.333/0001-81", just, 2026, 1, 10, 12));
  const auto p = unicoPedido();
  EXPECT_EQ(p.checks.root, "inutNFe");
  EXPECT_EQ(p.checks.signatures.size(), 1u);
  EXPECT_TRUE(contem(p, "<ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
                        "<nNFIni>10</nNFIni><nNFFin>12</nNFFin>"));

  responder("563", "Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa");
  EXPECT_EQ(mensagemDe([&] { nfe.Inutilizar("11222333000181", just, 2026, 1, 10, 12); }),
            "Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa");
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
    const auto p = unicoPedido(antes++);
    EXPECT_TRUE(contem(p, "<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ>" + c.trecho)) << p.checks.message;
  }

  responder("656", "Rejeicao: Consumo Indevido");
  EXPECT_EQ(mensagemDe([&] { nfe.DistribuicaoDFePorUltNSU(35, "11222333000181", "123"); }),
            "Rejeicao: Consumo Indevido");
}

}  // namespace
}  // namespace fiscal::webservices
