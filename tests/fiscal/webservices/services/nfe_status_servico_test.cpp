/*
 * Runs the NF-e service-status query against a canned transport: the fixture configures São Paulo
 * in homologation, points the address table at a temporary file and answers OnTransmit with a
 * prepared reply. A test adjusts the reply, the address file or the configuration, runs Executar,
 * then checks the envelope, the parsed fields, the status changes, the log or the error text.
 * Adjustments have to come before Executar, because the handler reads the reply at the moment of
 * the call. The daylight-saving cases call their function directly, without the fixture.
 */
#include "fiscal/webservices/services/nfe_status_servico.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/integrator/fyxo_integrador.h"
#include "fiscal/webservices/services/cons_stat_serv.h"
#include "fiscal/webservices/services/horario_verao.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

const std::string Wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";

// Wraps a status reply in a SOAP envelope. The extra text lands after tMed, still inside
// retConsStatServ, so a test can add a sibling such as xObs. Later expectations depend on the
// fixed values: tMed 3 becomes a wait of 3000, and dhRecbto shows up in the log line.
std::string retorno(const std::string& cStat, const std::string& extra = {}) {
  return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
         "<nfeResultMsg xmlns=\"" + Wsdl + "\"><retConsStatServ versao=\"4.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
         "<cStat>" + cStat + "</cStat><xMotivo>Motivo " + cStat + "</xMotivo><cUF>35</cUF>"
         "<dhRecbto>2026-01-02T10:00:00-03:00</dhRecbto><tMed>3</tMed>" + extra +
         "</retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>";
}

class NFeStatusServicoTest : public testing::Test {
 protected:
  testsupport::TempDir raiz;
  // Has to follow raiz: members are initialised in declaration order, so the folder's path exists
  // here, and destroyed in reverse, so this guard goes before the folder does.
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  FyxoNFe nfe;
  std::vector<std::string> enviados;
  std::vector<TStatusFyxoNFe> estados;
  std::string resposta = retorno("107");
  std::string url = "https://127.0.0.1:9/ws/nfestatusservico4.asmx";

  void SetUp() override {
    // The section name follows model, state and environment, and the key follows service and
    // layout version. A test that changes one of these rewrites the file to match, as the 3.10 and
    // NFC-e cases do.
    testsupport::writeFile(raiz / "servicos.ini", "[NFe_SP_H]\nNfeStatusServico_4.00=" + url + "\n");
    nfe.Configuracoes().Arquivos().setPathSchemas(std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe");
    nfe.Configuracoes().Arquivos().setIniServicos((raiz / "servicos.ini").string());
    nfe.Configuracoes().WebServices().setUF("SP");
    nfe.Configuracoes().WebServices().setAmbiente(taHomologacao);
    nfe.Configuracoes().Geral().setSalvar(false);
    nfe.Configuracoes().WebServices().setSalvar(false);
    nfe.OnStatusChange = [this](FyxoDFe&) { estados.push_back(nfe.Status()); };
    // Takes the place of the network: keeps the envelope it was handed and gives back resposta as
    // it is at that moment. The two codes are left untouched, which counts as a successful send.
    nfe.OnTransmit = [this](const std::string& dados, const std::string&, const std::string&, const std::string&,
                            std::string& r, int&, int&) {
      enviados.push_back(dados);
      r = resposta;
    };
  }
};

// Compares the text byte for byte, so an added line break or an empty Header element fails it.
// SetUp supplies the values: taHomologacao gives tpAmb 2 and SP gives cUF 35.
TEST_F(NFeStatusServicoTest, TheLayout400EnvelopeIsExactlyOneLineWithoutHeader) {
  NFeStatusServico servico(nfe);
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(enviados.at(0),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"" + Wsdl +
                "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>");
  EXPECT_EQ(servico.SoapAction, Wsdl + "/nfeStatusServicoNF");
  EXPECT_EQ(servico.URL, url);
}

TEST_F(NFeStatusServicoTest, TheLayout310EnvelopeCarriesCUFAndVersaoDadosInItsHeader) {
  // The lookup key carries the version, and the entry SetUp wrote is for 4.00, which a 3.10 query
  // would not match.
  testsupport::writeFile(raiz / "servicos.ini", "[NFe_SP_H]\nNfeStatusServico_3.10=" + url + "\n");
  nfe.Configuracoes().Geral().setVersaoDF(ve310);
  NFeStatusServico servico(nfe);
  ASSERT_TRUE(servico.Executar());
  const std::string wsdl2 = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2";
  EXPECT_EQ(enviados.at(0),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Header><nfeCabecMsg xmlns=\"" + wsdl2 +
                "\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body>"
                "<nfeDadosMsg xmlns=\"" + wsdl2 + "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                "versao=\"3.10\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg>"
                "</soap12:Body></soap12:Envelope>");
  EXPECT_EQ(servico.SoapAction, wsdl2);
  // The header element is back for the next call.
  EXPECT_EQ(servico.HeaderElement, "nfeCabecMsg");
}

TEST_F(NFeStatusServicoTest, TheStatusGoesToTheServiceAndBackToIdleOnceEach) {
  NFeStatusServico servico(nfe);
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(estados, (std::vector<TStatusFyxoNFe>{stNFeStatusServico, stIdle}));
}

TEST_F(NFeStatusServicoTest, AMissingAddressIsReportedBeforeSendingAndLeavesTheStatusUnchanged) {
  testsupport::writeFile(raiz / "servicos.ini", "[NFe_SP_H]\nNfeStatusServico_4.00=\n");
  NFeStatusServico servico(nfe);
  try {
    servico.Executar();
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    // The address table's own lookup names what is missing.
    EXPECT_EQ(std::string(e.what()),
              "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_SP_H\" no arquivo "
              "\"FyxoNFeServicos\"");
  }
  EXPECT_TRUE(enviados.empty());
  // The lookup fails before the status changes, so there is no stIdle notification either.
  EXPECT_TRUE(estados.empty());
}

struct CasoCStat {
  const char* nome;
  std::string cStat;
  bool resultado;
};
class StatusPorCStat : public NFeStatusServicoTest, public testing::WithParamInterface<CasoCStat> {};
TEST_P(StatusPorCStat, IsTrueOnlyFor107WithMsgFromTheReply) {
  resposta = retorno(GetParam().cStat, "<xObs>Volta logo</xObs>");
  NFeStatusServico servico(nfe);
  // 108 and 109 are well-formed answers, so they return false without raising, and the fields
  // checked below are filled just as they are for 107.
  EXPECT_EQ(servico.Executar(), GetParam().resultado);
  EXPECT_EQ(servico.cStat, std::stoi(GetParam().cStat));
  EXPECT_EQ(servico.Msg, "Motivo " + GetParam().cStat + "\r\nVolta logo");
  EXPECT_EQ(servico.verAplic, "SP_NFE_PL009_V4");
}
INSTANTIATE_TEST_SUITE_P(Casos, StatusPorCStat,
                         testing::Values(CasoCStat{"in operation", "107", true},
                                         CasoCStat{"paralysed for a while", "108", false},
                                         CasoCStat{"paralysed with no forecast", "109", false}),
                         testsupport::nomeDoCaso<CasoCStat>);

TEST_F(NFeStatusServicoTest, AReplyThatDoesNotParseLeavesTheFieldsEmptyAndGivesFalse) {
  // retConsStatServ is not closed, so although 107 appears in the text it is not picked up: the
  // result is false, cStat stays 0 and no exception is raised.
  resposta = "<nfeResultMsg><retConsStatServ><cStat>107</cStat></nfeResultMsg>";
  NFeStatusServico servico(nfe);
  EXPECT_FALSE(servico.Executar());
  EXPECT_EQ(servico.cStat, 0);
}

TEST_F(NFeStatusServicoTest, ANoReplyErrorCarriesTheStatusErrorText) {
  // Unlike the malformed reply above, this one has no nfeResultMsg element, and the call raises
  // instead of returning false. The raw reply closes the message.
  resposta = "<soap:Fault>boom</soap:Fault>";
  NFeStatusServico servico(nfe);
  try {
    servico.Executar();
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    EXPECT_EQ(std::string(e.what()),
              "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n"
              "Erro ao obter resposta do webservice.\r\n<soap:Fault>boom</soap:Fault>");
  }
  // The status is restored on the error path too; otherwise the component would keep reporting a
  // query in progress.
  EXPECT_EQ(nfe.Status(), stIdle);
}

TEST_F(NFeStatusServicoTest, TMedSetsTheWaitBeforeTheFirstReceiptQueryOnlyWhenAsked) {
  nfe.Configuracoes().WebServices().setAguardarConsultaRet(1234);
  NFeStatusServico servico(nfe);
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(nfe.Configuracoes().WebServices().AguardarConsultaRet(), 1234u);
  nfe.Configuracoes().WebServices().setAjustaAguardaConsultaRet(true);
  ASSERT_TRUE(servico.Executar());
  // The first run also received tMed 3 but kept the configured 1234, because the adjustment was
  // off. Now the 3 seconds become 3 x 1000 = 3000 milliseconds, without building a new service
  // object.
  EXPECT_EQ(nfe.Configuracoes().WebServices().AguardarConsultaRet(), 3000u);
}

TEST_F(NFeStatusServicoTest, TheLogLineFollowsTheTemplateWithItsBlanks) {
  std::vector<std::string> log;
  nfe.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
  NFeStatusServico servico(nfe);
  ASSERT_TRUE(servico.Executar());
  // The reply has neither a return time nor an xObs, so those labels end in a blank with no value.
  // The receipt time is printed day first, with the clock time as sent and no conversion of its
  // -03:00 offset.
  EXPECT_EQ(log.back(),
            "Versão Layout: 4.00 \r\nAmbiente: 2\r\nVersão Aplicativo: SP_NFE_PL009_V4 \r\nStatus Código: 107\r\n"
            "Status Descrição: Motivo 107\r\nUF: SP\r\nRecebimento: 02/01/2026 10:00:00\r\nTempo Médio: 3\r\n"
            "Retorno: \r\nObservação: \r\n");
}

struct CasoSalvar {
  const char* nome;
  const char* bloqueado;  // the saved file that cannot be written
};
class FalhaAoSalvar : public NFeStatusServicoTest, public testing::WithParamInterface<CasoSalvar> {};
TEST_P(FalhaAoSalvar, NeitherStopsTheCallNorChangesItsResultAndIsToldToTheListener) {
  const auto& c = GetParam();
  nfe.Configuracoes().Geral().setSalvar(true);
  nfe.Configuracoes().Arquivos().setPathSalvar((raiz / "salvar").string());
  // A folder where the file should go: the write cannot replace it, whoever runs the test.
  const auto bloqueado = raiz / "salvar" / (std::string("20260102030405-") + c.bloqueado);
  std::filesystem::create_directories(bloqueado);
  struct Aviso : AvisoCopias {
    std::vector<std::filesystem::path> falhas;
    int gravadas = 0;
    void CopiaGravada(const std::filesystem::path&) override { ++gravadas; }
    void CopiaNaoGravada(const std::filesystem::path& a, const std::error_code&, const std::string&) override {
      falhas.push_back(a);
    }
  } aviso;
  nfe.SetAviso(&aviso);
  std::vector<std::string> log;
  nfe.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
  // Fixes the file name prefix: 2026-01-02 03:04:05 gives 20260102030405, which has to agree with
  // the blocked path built above.
  platform::FixedClock relogio({2026, 1, 2, 3, 4, 5});
  NFeStatusServico servico(nfe);
  servico.SetRelogio(relogio);
  // Starts false so that the check after EXPECT_NO_THROW cannot pass on a call that raised before
  // assigning.
  bool resultado = false;
  EXPECT_NO_THROW(resultado = servico.Executar());
  EXPECT_TRUE(resultado);
  EXPECT_EQ(enviados.size(), 1u);
  EXPECT_EQ(aviso.falhas, std::vector<std::filesystem::path>{bloqueado});
  // The request's and the reply's files: the other one is written.
  EXPECT_EQ(aviso.gravadas, 1);
  // rfind with position 0 matches at the start of the line or not at all, so this counts lines
  // that begin with the error text. One is expected because one copy fails.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("ERRO: Erro ao salvar.\r\n", 0) == 0; }), 1);
  EXPECT_EQ(nfe.Status(), stIdle);
}
INSTANTIATE_TEST_SUITE_P(Casos, FalhaAoSalvar,
                         testing::Values(CasoSalvar{"the request, before anything is sent", "ped-sta.xml"},
                                         CasoSalvar{"the reply", "sta.xml"}),
                         testsupport::nomeDoCaso<CasoSalvar>);

struct CasoIntegrador {
  const char* nome;
  TpcnModeloDF modelo;
  bool falhaNoEnvio;
  bool ligadoNoEnvio;
};
class LigacaoDoIntegrador : public NFeStatusServicoTest, public testing::WithParamInterface<CasoIntegrador> {};
TEST_P(LigacaoDoIntegrador, IsTakenAwayOnlyWhileAnNFeIsSentAndAlwaysPutBack) {
  const auto& c = GetParam();
  // Both sections are needed because the model picks one: moNFe reads NFe_SP_H and moNFCe reads
  // NFCe_SP_H.
  testsupport::writeFile(raiz / "servicos.ini", "[NFe_SP_H]\nNfeStatusServico_4.00=" + url +
                                                    "\n[NFCe_SP_H]\nNfeStatusServico_4.00=" + url + "\n");
  nfe.Configuracoes().Geral().setModeloDF(c.modelo);
  FyxoIntegrador integrador;
  nfe.SetIntegrador(&integrador);
  // Starts non-null so that the NF-e cases, which expect nullptr, fail if the handler is not
  // reached.
  IntegradorDFe* noEnvio = &integrador;
  nfe.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                       std::string& r, int&, int& interno) {
    noEnvio = nfe.Integrador();
    // This internal code makes Executar raise even though r receives a valid reply just below.
    if (c.falhaNoEnvio) interno = 12;
    r = resposta;
  };
  NFeStatusServico servico(nfe);
  if (c.falhaNoEnvio)
    EXPECT_THROW(servico.Executar(), EFyxoDFeException);
  else
    EXPECT_TRUE(servico.Executar());
  EXPECT_EQ(noEnvio, c.ligadoNoEnvio ? &integrador : nullptr);
  // Checked after both outcomes: a link lost on the exception path would leave later calls without
  // the integrator.
  EXPECT_EQ(nfe.Integrador(), &integrador);
}
INSTANTIATE_TEST_SUITE_P(Casos, LigacaoDoIntegrador,
                         testing::Values(CasoIntegrador{"an NF-e goes over HTTPS", moNFe, false, false},
                                         CasoIntegrador{"a failed NF-e send", moNFe, true, false},
                                         CasoIntegrador{"an NFC-e keeps the link", moNFCe, false, true}),
                         testsupport::nomeDoCaso<CasoIntegrador>);

struct CasoVerao {
  const char* nome;
  platform::DateTime quando;
  const char* uf;
  bool verao;
};
class HorarioDeVerao : public testing::TestWithParam<CasoVerao> {};
TEST_P(HorarioDeVerao, FollowsTheDecreesPeriods) {
  EXPECT_EQ(EstaNoHorarioDeVerao(GetParam().quando, GetParam().uf), GetParam().verao);
}
// The cases sit on the edges of the periods. In 2017 summer time starts on Sunday 15 October, so
// 23:59 on the 14th is still standard time. In 2012 the third Sunday of February, the 19th, was
// Carnival Sunday, so the end moves to the 26th and the 25th still counts as summer.
INSTANTIATE_TEST_SUITE_P(
    Casos, HorarioDeVerao,
    testing::Values(CasoVerao{"summer in Sao Paulo", {2015, 1, 10, 12}, "SP", true},
                    CasoVerao{"the same day in Bahia", {2015, 1, 10, 12}, "BA", false},
                    CasoVerao{"the start Sunday from midnight", {2017, 10, 15, 0}, "RS", true},
                    CasoVerao{"the Saturday before the start", {2017, 10, 14, 23, 59}, "RS", false},
                    CasoVerao{"an end moved by Carnival", {2012, 2, 25, 12}, "SP", true},
                    CasoVerao{"the end Sunday is standard time", {2012, 2, 26, 0}, "SP", false},
                    CasoVerao{"the 2018 start in November", {2018, 10, 28, 12}, "SP", false},
                    CasoVerao{"the last period", {2019, 2, 16, 12}, "SP", true},
                    CasoVerao{"none since 2019", {2020, 1, 10, 12}, "SP", false}),
    testsupport::nomeDoCaso<CasoVerao>);

}  // namespace
}  // namespace fiscal::webservices

namespace fiscal::webservices {
namespace {

struct CasoSVRS {
  const char* nome;
  std::string url;
  std::string dhRecbto;   // as the authority sent it
  platform::DateTime agora;
  platform::DateTime esperado;
};
class CorrecaoSVRS : public NFeStatusServicoTest, public testing::WithParamInterface<CasoSVRS> {};
// The reply's time loses one hour when three conditions meet: the address is an SVRS one, the gap
// to the local clock exceeds 50 minutes in either direction, and the date is outside daylight
// saving.
TEST_P(CorrecaoSVRS, TakesAnHourOffOnlyFromAnSVRSReplyMoreThan50MinutesAwayOutsideDaylightSaving) {
  const auto& c = GetParam();
  testsupport::writeFile(raiz / "servicos.ini", "[NFe_SP_H]\nNfeStatusServico_4.00=" + c.url + "\n");
  resposta = "<nfeResultMsg><retConsStatServ versao=\"4.00\"><cStat>107</cStat><cUF>35</cUF><dhRecbto>" +
             c.dhRecbto + "</dhRecbto></retConsStatServ></nfeResultMsg>";
  platform::FixedClock relogio(c.agora);
  NFeStatusServico servico(nfe);
  // Has to be set before Executar; with the system clock, the gap to these fixed dates would be
  // arbitrary.
  servico.SetRelogio(relogio);
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(servico.dhRecbto, c.esperado);
}
const std::string SVRS = "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx";
// With a reply of 11:00, a clock at 10:09 is 51 minutes away and gives 10:00, while 10:10 is
// exactly 50 and leaves 11:00, so the limit is strict. A clock at 11:51 also gives 10:00: the hour
// is taken off, not added, even when the reply is behind. The last case has the same 51 minutes
// but falls in daylight saving.
INSTANTIATE_TEST_SUITE_P(
    Casos, CorrecaoSVRS,
    testing::Values(
        CasoSVRS{"51 minutes ahead", SVRS, "2026-03-10T11:00:00-03:00", {2026, 3, 10, 10, 9}, {2026, 3, 10, 10, 0}},
        CasoSVRS{"51 minutes behind", SVRS, "2026-03-10T11:00:00-03:00", {2026, 3, 10, 11, 51}, {2026, 3, 10, 10, 0}},
        CasoSVRS{"exactly 50 minutes", SVRS, "2026-03-10T11:00:00-03:00", {2026, 3, 10, 10, 10}, {2026, 3, 10, 11, 0}},
        CasoSVRS{"another host", "https://127.0.0.1:9/ws", "2026-03-10T11:00:00-03:00", {2026, 3, 10, 10, 9},
                 {2026, 3, 10, 11, 0}},
        CasoSVRS{"a date in daylight saving", SVRS, "2015-01-10T11:00:00-02:00", {2015, 1, 10, 10, 9},
                 {2015, 1, 10, 11, 0}}),
    testsupport::nomeDoCaso<CasoSVRS>);

}  // namespace
}  // namespace fiscal::webservices
