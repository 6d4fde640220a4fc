// The services' integrator route end to end: an NFC-e request goes through the integrator's
// folders to the fake integrator, which hands its envelope to the fake tax authority (so it is
// still checked against the schemas and its signatures verified), while an NF-e request goes over
// HTTPS with the integrator linked all along.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/integrator/fyxo_integrador.h"
#include "fiscal/webservices/services/nfe_status_servico.h"
#include "tests/fiscal/webservices/integrator/espera_integrador.h"
#include "tests/fiscal/webservices/services/envio_sefaz.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_integrador.h"

namespace fiscal::webservices::testes {
namespace {

using testsupport::FakeIntegrador;
using Reply = testsupport::FakeSefaz::Reply;

// Runs the services against one fake tax authority that can be reached two ways. On the integrator
// route a service writes a command, the wait gives the fake integrator a pass, and its callback
// hands the envelope to sefaz.handle under the method name INTEGRADOR; over HTTPS the same
// authority records POST. The recorded method therefore tells which way a request went. A test
// scripts the authority's reply and sets the document model before it executes a service, then
// checks the command frame on one side and the request on the other.
const char* const kStatus =
    "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
    "<verAplic>FAKE</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
    "<dhRecbto>{dhRecbto}</dhRecbto><tMed>1</tMed></retConsStatServ>";

// Adds the integrator to the fixture that talks to the authority. It has a clock of its own, which
// its waits move, so waiting for a reply costs no real time.
class IntegradorContraSefaz : public EnvioContraSefaz {
 protected:
  platform::FixedClock relogioIntegrador{platform::DateTime(2026, 1, 2, 3, 4, 5)};
  EsperaDoIntegrador esperaIntegrador{relogioIntegrador};
  FyxoIntegrador integrador;
  // No folders are set on the integrator here, so the fake has to watch the defaults,
  // Integrador/Input and Integrador/Output under the root.
  FakeIntegrador fake{raiz / "Integrador" / "Input", raiz / "Integrador" / "Output",
                      [this](const std::string& envelope) { return sefaz.handle("/ws", envelope, "INTEGRADOR"); }};

  void SetUp() override {
    EnvioContraSefaz::SetUp();
    std::string tabela;
    // Both models get the same services at the same address, so a difference in route cannot come
    // from the address table.
    for (const char* secao : {"NFe_SP_H", "NFCe_SP_H"})
      tabela += std::string("[") + secao +
                "]\nNfeStatusServico_4.00={url}\nNfeAutorizacao_4.00={url}\nNfeRetAutorizacao_4.00={url}"
                "\nNfeConsultaProtocolo_4.00={url}\nRecepcaoEvento_1.00={url}\nNfeInutilizacao_4.00={url}"
                "\nNfeConsultaCadastro_2.00={url}\n";
    // These two lines must come last: they have no section header of their own and so fall into
    // NFCe_SP_H, the last section written.
    Enderecos(tabela + "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\n"
                       "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n");
    integrador.SetRelogio(relogioIntegrador);
    integrador.SetEspera(esperaIntegrador);
    esperaIntegrador.aCada = [this] { fake.Processar(); };
    // Links the integrator once its clock and wait are in place; a command sent before that would
    // not run on the fixed clock.
    nfe.SetIntegrador(&integrador);
  }

  std::vector<std::string> metodos() const {
    std::vector<std::string> r;
    for (const auto& p : sefaz.requests()) r.push_back(p.method);
    return r;
  }
};

// The same service object runs twice with the same scripted reply and the integrator linked
// throughout. Changing the model between the runs is what changes the route.
TEST_F(IntegradorContraSefaz, AnNFCeStatusGoesThroughTheFoldersAndAnNFeStatusOverHttps) {
  sefaz.script("/ws", {Resposta(kStatus)});
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  NFeStatusServico servico(nfe);
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(servico.cStat, 107);
  // The integrator's reply is a list of fields split at bars, and the authority's envelope travels
  // encoded in the seventh, so the service must decode it before reading cStat.
  EXPECT_EQ(servico.RetornoWS.rfind("<soap:Envelope", 0), 0u) << "the decoded seventh field";
  EXPECT_NE(servico.RetornoWS.find("<cStat>107</cStat>"), std::string::npos);
  ASSERT_EQ(fake.comandos().size(), 1u);
  const std::string frame = fake.comandos()[0];
  EXPECT_NE(frame.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"HNfeStatusServico2Soap12\"><Parametros>"
                       "<Parametro><Nome>numeroSessao</Nome>"),
            std::string::npos)
      << frame;
  EXPECT_NE(frame.find("<Parametro><Nome>versaoDados</Nome><Valor>4.00</Valor></Parametro>"
                       "<Parametro><Nome>cUF</Nome><Valor>35</Valor></Parametro><Parametro><Nome>dados</Nome>"),
            std::string::npos)
      << frame;
  auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].method, "INTEGRADOR");
  EXPECT_TRUE(pedidos[0].checks.schemaValid);
  EXPECT_EQ(pedidos[0].checks.schema, "consStatServ_v4.00.xsd");

  nfe.Configuracoes().Geral().setModeloDF(moNFe);
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(servico.cStat, 107);
  EXPECT_EQ(metodos(), (std::vector<std::string>{"INTEGRADOR", "POST"}));
  // Still the one command of the first run: the NF-e request left nothing in the folders.
  EXPECT_EQ(fake.comandos().size(), 1u);
  EXPECT_EQ(nfe.Integrador(), &integrador);
}

// The cancellation depends on the batch before it, which gives the note its protocol number. Both
// commands carry the note's number and value next to the envelope.
TEST_F(IntegradorContraSefaz, SendsAnNFCeBatchWithTheNotesDataAndCancelsItThroughTheIntegrator) {
  NotaFiscal& n = NFCe();
  sefaz.script("/ws", {Resposta(RetEnvi(104, "Lote processado",
                                        "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") + "{/each}"))});
  ASSERT_TRUE(nfe.Enviar("1", false, true));
  EXPECT_TRUE(n.Confirmada());
  ASSERT_EQ(fake.comandos().size(), 1u);
  const std::string lote = fake.comandos()[0];
  EXPECT_NE(lote.find("<Metodo Nome=\"HNfeAutorizacaoLote12\">"), std::string::npos);
  EXPECT_EQ(FakeIntegrador::Parametro(lote, "versaoDados"), "4.00");
  EXPECT_EQ(FakeIntegrador::Parametro(lote, "NumeroNFCe"), n.NumID());
  const auto& e = n.NFe().Ide.dEmi;
  // Fourteen digits and the closing null need 15 bytes, so 16 are enough; 3:04:05 on 2 January
  // 2026 would read 20260102030405.
  char quando[16];
  std::snprintf(quando, sizeof quando, "%04d%02d%02d%02d%02d%02d", e.date.year, e.date.month, e.date.day, e.time.hour,
                e.time.minute, e.time.second);
  EXPECT_EQ(FakeIntegrador::Parametro(lote, "DataHoraNFCeGerado"), quando);
  // The value is written with two decimals and a point, whatever separator the texts for people
  // use.
  EXPECT_EQ(FakeIntegrador::Parametro(lote, "ValorNFCe"), n.NFe().Total.ICMSTot.vNF.toFixed(2, '.'));
  auto pedidos = sefaz.requests();
  // One request is enough because the reply to the batch already brings the note's protocol, so no
  // receipt query follows.
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].checks.schema, "enviNFe_v4.00.xsd");
  EXPECT_TRUE(pedidos[0].checks.schemaValid);
  ASSERT_EQ(pedidos[0].checks.signatures.size(), 1u);
  EXPECT_TRUE(pedidos[0].checks.signatures[0].valid);

  // Replaces the batch reply on the same path. The part between the each marks is repeated for
  // each event, with the key, type, sequence and protocol filled in.
  sefaz.script("/ws",
               {Resposta("<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>3</idLote>"
                         "<tpAmb>2</tpAmb><verAplic>FAKE</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
                         "<xMotivo>Lote de Evento Processado</xMotivo>{#each}<retEvento versao=\"1.00\"><infEvento>"
                         "<tpAmb>2</tpAmb><verAplic>FAKE</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
                         "<xMotivo>Evento registrado</xMotivo><chNFe>{chNFe}</chNFe><tpEvento>{tpEvento}</tpEvento>"
                         "<nSeqEvento>{nSeqEvento}</nSeqEvento><dhRegEvento>2026-01-02T03:04:05-03:00</dhRegEvento>"
                         "<nProt>{nProt}</nProt></infEvento></retEvento>{/each}</retEnvEvento>")});
  DadosEventoNFe cancelamento;
  cancelamento.tpEvento = teCancelamento;
  cancelamento.chNFe = n.NumID();
  // Set by the authorization above; before the batch is answered there is no protocol to cancel.
  cancelamento.nProt = n.NFe().procNFe.nProt;
  cancelamento.dhEvento = platform::DateTime(2026, 1, 2, 3, 4, 5);
  cancelamento.xJust = "Venda desfeita a pedido do cliente";
  nfe.EventoNFe()->Adicionar(cancelamento);
  ASSERT_TRUE(nfe.EnviarEvento(3));
  ASSERT_EQ(fake.comandos().size(), 2u);
  // The fake keeps its commands in order, so index 0 is the batch and index 1 the event.
  const std::string evento = fake.comandos()[1];
  EXPECT_NE(evento.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"HRecepcaoEvento\">"), std::string::npos);
  EXPECT_EQ(FakeIntegrador::Parametro(evento, "NumeroNFCe"), n.NumID());
  EXPECT_EQ(FakeIntegrador::Parametro(evento, "ValorNFCe"), n.NFe().Total.ICMSTot.vNF.toFixed(2, '.'));
  // The earlier list is a copy taken before the event was sent, so it has to be fetched again to
  // show the second request.
  pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].method, "INTEGRADOR");
  EXPECT_EQ(pedidos[1].checks.root, "envEvento");
  EXPECT_TRUE(pedidos[1].checks.schemaValid) << testing::PrintToString(pedidos[1].checks.schemaErrors);
  ASSERT_EQ(pedidos[1].checks.signatures.size(), 1u);
  EXPECT_TRUE(pedidos[1].checks.signatures[0].valid);
}

// Every service names its method for the integrator, in its homologation form here, under the
// component name of the model; whatever the authority answers.
struct CasoMetodo {
  const char* nome;
  std::function<void(WebServices&)> executar;
  // Without the leading H, which the test adds when it looks for the method in the frame.
  std::string metodo;
};
class MetodoDoServico : public IntegradorContraSefaz, public testing::WithParamInterface<CasoMetodo> {};
// The frame is complete before the authority answers, so a service that then rejects the reply has
// still shown what it sends. One command and one request must be there either way.
TEST_P(MetodoDoServico, GoesIntoTheCommandWithTheModelsComponentName) {
  const auto& c = GetParam();
  sefaz.script("/ws", {Resposta(kStatus)});
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  try {
    c.executar(ws());
  } catch (const std::exception&) {
    // The status reply is not what these services read; the command is what counts here.
  }
  ASSERT_EQ(fake.comandos().size(), 1u);
  const std::string frame = fake.comandos()[0];
  EXPECT_NE(frame.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"H" + c.metodo + "\">"), std::string::npos) << frame;
  // This holds for the registry query too, although its address is listed under version 2.00.
  EXPECT_EQ(FakeIntegrador::Parametro(frame, "versaoDados"), "4.00");
  EXPECT_EQ(FakeIntegrador::Parametro(frame, "cUF"), "35");
  EXPECT_EQ(sefaz.requests().size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(
    Casos, MetodoDoServico,
    testing::Values(
        CasoMetodo{"protocol query",
                   [](WebServices& w) {
                     // The key starts with 35, the state expected in cUF, and its digits 21 and 22
                     // are 65, the NFC-e model.
                     w.Consulta().SetNFeChave("35260111222333000181650010000000771000000772");
                     w.Consulta().Executar();
                   },
                   "NfeConsulta2Soap12"},
        CasoMetodo{"receipt query",
                   [](WebServices& w) {
                     w.Recibo().SetRecibo("351000000000001");
                     w.Recibo().Executar();
                   },
                   "NfeRetAutorizacaoLote12"},
        CasoMetodo{"voiding",
                   [](WebServices& w) {
                     // 65 is the NFC-e model again, here passed as an argument and not read from a
                     // key.
                     w.Inutiliza("11222333000181", "Numeracao pulada por falha no sistema", 2026, 65, 1, 10, 12);
                   },
                   "NfeInutilizacao2Soap12"},
        CasoMetodo{"registry query",
                   [](WebServices& w) {
                     w.ConsultaCadastro().SetCNPJ("11222333000181");
                     w.ConsultaCadastro().Executar();
                   },
                   "CadConsultaCadastro2Soap12"}),
    testsupport::nomeDoCaso<CasoMetodo>);

// The integrator's own answer without the authority's reply: a short reply names its failure in
// its third field; a shorter one is no reply at all.
struct CasoCurta {
  const char* nome;
  std::string retorno;
  // The text the exception must end with, after the line break that follows the service's own
  // error text.
  std::string mensagem;
};
class RespostaCurta : public IntegradorContraSefaz, public testing::WithParamInterface<CasoCurta> {};
// The authority's reply would be the seventh field, so these answers of one to six fields cannot
// hold it. The service has to fail with a message of its own choosing and not index a field that
// is not there.
TEST_P(RespostaCurta, IsAFailureOfTheCallAndNeverReadPastItsEnd) {
  const auto& c = GetParam();
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  // Answers the command itself, without the fake integrator.
  esperaIntegrador.aCada = [&] {
    for (const auto& f : std::filesystem::directory_iterator(raiz / "Integrador" / "Input")) {
      std::string frame = testsupport::readFile(f.path());
      // The first Valor in the frame is the Identificador's, and 7 is the length of its opening
      // tag. The number is read from the command because this fixture does not fix it, and a reply
      // with another number would not be accepted.
      std::string sessao = frame.substr(frame.find("<Valor>") + 7);
      sessao = sessao.substr(0, sessao.find('<'));
      // The command is taken away before the reply is written, as the integrator does, so it is
      // not found untaken later.
      std::filesystem::remove(f.path());
      testsupport::writeFile(raiz / "Integrador" / "Output" / "r.xml",
                              "<Integrador><Identificador><Valor>" + sessao + "</Valor></Identificador><retorno>" +
                                  c.retorno + "</retorno></Integrador>");
    }
  };
  NFeStatusServico servico(nfe);
  try {
    servico.Executar();
    FAIL();
  } catch (const EFyxoDFeException& e) {
    // After the status service's own error text.
    const std::string texto = e.what();
    // Without this check a shorter text would make the unsigned subtraction below wrap round. The
    // 2 stands for CR LF: "Sem comunicacao" has 15 characters, so the last 17 are compared.
    ASSERT_GE(texto.size(), c.mensagem.size() + 2);
    EXPECT_EQ(texto.substr(texto.size() - c.mensagem.size() - 2), "\r\n" + c.mensagem);
  }
  // The answer was made up in the folder, so no envelope may have reached the authority.
  EXPECT_TRUE(sefaz.requests().empty());
}
// From three fields on, the third is the message. With "1|2" or "nada" there is no third field,
// and the general text about an invalid reply takes its place.
INSTANTIATE_TEST_SUITE_P(
    Casos, RespostaCurta,
    testing::Values(CasoCurta{"six fields", "1|2|Rejeicao do integrador|4|5|6", "Rejeicao do integrador"},
                    CasoCurta{"three fields", "1|2|Sem comunicacao", "Sem comunicacao"},
                    CasoCurta{"two fields", "1|2", "Resposta do Integrador inválida"},
                    CasoCurta{"one field", "nada", "Resposta do Integrador inválida"}),
    testsupport::nomeDoCaso<CasoCurta>);

}  // namespace
}  // namespace fiscal::webservices::testes
