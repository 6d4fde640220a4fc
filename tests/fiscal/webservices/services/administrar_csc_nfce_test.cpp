// The NFC-e security-code administration: the request by operation, the reply's codes, and the
// call against the fake tax authority with the SOAP header this service always sends.

#include <gtest/gtest.h>

#include <string>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "tests/fiscal/webservices/services/servico_sefaz.h"

namespace fiscal::webservices::testes {
namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// Wraps the given codes in a reply with a fixed environment and operation, so a test varies only
// the status and the list. An empty list leaves out dadosCsc altogether.
std::string retAdm(const std::string& cStat, const std::string& codigos) {
  return "<retAdmCscNFCe versao=\"1.00\" xmlns=\"" + kNs + "\"><tpAmb>2</tpAmb><indOp>1</indOp><cStat>" + cStat +
         "</cStat><xMotivo>Consulta realizada</xMotivo>" + codigos + "</retAdmCscNFCe>";
}

std::string codigo(const std::string& id, const std::string& csc) {
  return "<dadosCsc><idCsc>" + id + "</idCsc><codigoCsc>" + csc + "</codigoCsc></dadosCsc>";
}

TEST(AdmCSCNFCeRequest, OnlyARevocationCarriesTheCodeWithASixDigitIdentifier) {
  struct Caso {
    // The end of the expected request, from indOp on; what comes before it is the same for the
    // three operations.
    TpcnIndOperacao op;
    std::string fim;
  } casos[] = {
      {ioConsultaCSC, "<indOp>1</indOp><raizCNPJ>11222333</raizCNPJ></admCscNFCe>"},
      {ioNovoCSC, "<indOp>2</indOp><raizCNPJ>11222333</raizCNPJ></admCscNFCe>"},
      {ioRevogaCSC, "<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>000001</idCsc>"
                    "<codigoCsc>A&amp;B</codigoCsc></dadosCsc></admCscNFCe>"},
  };
  for (const auto& c : casos) {
    AdmCSCNFCe pedido;
    pedido.Versao = "1.00";
    pedido.tpAmb = taHomologacao;
    pedido.indOP = c.op;
    pedido.raizCNPJ = "11222333";
    // The identifier and code are set for every operation, so their absence from the first two
    // requests shows that the operation decides, not an empty field. The number 1 goes out as
    // "000001" and "A&B" as "A&amp;B".
    pedido.idCsc = 1;
    pedido.codigoCsc = "A&B";
    EXPECT_EQ(pedido.GerarXML(), "<admCscNFCe xmlns=\"" + kNs + "\" versao=\"1.00\"><tpAmb>2</tpAmb>" + c.fim);
  }
}

TEST(RetAdmCSCNFCeReply, ReadsTheCodesInOrderAndAnUnknownOperationAsAConsult) {
  RetAdmCSCNFCe ret;
  ret.XmlRetorno = retAdm("150", codigo("1", "AAAA") + codigo("2", "BBBB"));
  ASSERT_TRUE(ret.LerXml());
  EXPECT_EQ(ret.cStat, 150);
  EXPECT_EQ(ret.tpAmb, taHomologacao);
  ASSERT_EQ(ret.dadosCsc().Count(), 2u);
  EXPECT_EQ(ret.dadosCsc()[0].idCsc, 1);
  EXPECT_EQ(ret.dadosCsc()[1].codigoCsc, "BBBB");

  // Reading into the object that already holds two codes must leave none, so LerXml empties the
  // list first. The unknown operation 9 falls back to the consult instead of failing the read.
  ret.XmlRetorno = "<retAdmCscNFCe><indOp>9</indOp><cStat>151</cStat></retAdmCscNFCe>";
  ASSERT_TRUE(ret.LerXml());
  EXPECT_EQ(ret.indOP, ioConsultaCSC);
  EXPECT_EQ(ret.dadosCsc().Count(), 0u);

  // A new object is used so that a cStat of 0 is the untouched default and not something left from
  // the replies above.
  RetAdmCSCNFCe ruim;
  ruim.XmlRetorno = "<retAdmCscNFCe><cStat>150";
  EXPECT_FALSE(ruim.LerXml());
  EXPECT_EQ(ruim.cStat, 0);
}

class CSCContraSefaz : public ServicoContraSefaz {
 protected:
  void SetUp() override {
    ServicoContraSefaz::SetUp();
    // The model has to be NFC-e to match the [NFCe_SP_H] section that holds the address; the base
    // set-up must already have run.
    nfe.Configuracoes().Geral().setModeloDF(moNFCe);
    Enderecos("[NFCe_SP_H]\nAdministrarCSCNFCe_1.00={url}\n");
    ws().AdministrarCSCNFCe().SetRelogio(relogio);
  }
};

TEST_F(CSCContraSefaz, SendsTheHeaderAtLayout400AndHandsBackTheCodes) {
  Responder("admCscNFCeResult", retAdm("150", codigo("1", "AAAA") + codigo("2", "BBBB")));
  auto& s = ws().AdministrarCSCNFCe();
  s.RaizCNPJ = "11222333";
  s.indOP = ioConsultaCSC;
  // Filled although a consult has no use for them: the request is checked below for the absence of
  // dadosCsc, and the revocation later sends these same values.
  s.idCsc = 7;
  s.codigoCsc = "nao vai";
  ASSERT_TRUE(s.Executar());
  ASSERT_EQ(s.retAdmCSCNFCe().dadosCsc().Count(), 2u);
  EXPECT_EQ(s.retAdmCSCNFCe().dadosCsc()[1].idCsc, 2);

  auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_TRUE(pedidos[0].checks.hasHeader);
  EXPECT_NE(pedidos[0].body.find("<soap12:Header><nfeCabecMsg xmlns=\"" + kNs + "/wsdl/CscNFCe\"><cUF>35</cUF>"
                                 "<versaoDados>1.00</versaoDados></nfeCabecMsg></soap12:Header>"),
            std::string::npos)
      << pedidos[0].body;
  EXPECT_EQ(pedidos[0].checks.message.find("dadosCsc"), std::string::npos);
  EXPECT_EQ(pedidos[0].header("SOAPAction"), "\"" + kNs + "/wsdl/CscNFCe/admCscNFCe\"");
  EXPECT_EQ(s.HeaderElement, "nfeCabecMsg");

  // A second run starts from an empty list.
  Responder("admCscNFCeResult", retAdm("152", ""));
  // Only the operation changes between the runs. The identifier 7 and the code kept from the first
  // run now appear, with the number padded to "000007".
  s.indOP = ioRevogaCSC;
  ASSERT_TRUE(s.Executar());
  EXPECT_EQ(s.retAdmCSCNFCe().dadosCsc().Count(), 0u);
  EXPECT_NE(sefaz.requests()[1].checks.message.find("<idCsc>000007</idCsc><codigoCsc>nao vai</codigoCsc>"),
            std::string::npos);
}

TEST_F(CSCContraSefaz, AStatusOutside150To153OrNoResultElementFails) {
  auto& s = ws().AdministrarCSCNFCe();
  s.RaizCNPJ = "11222333";
  Responder("admCscNFCeResult", "<retAdmCscNFCe versao=\"1.00\"><cStat>462</cStat><xMotivo>Rejeicao: CSC "
                                "inexistente</xMotivo></retAdmCscNFCe>");
  // A refusal by the authority is an ordinary false result with its reason in Msg; nothing is
  // raised.
  EXPECT_FALSE(s.Executar());
  EXPECT_EQ(s.Msg, "Rejeicao: CSC inexistente");

  // The content is a valid reply with status 150, but it stands under an element name the service
  // does not look for. It therefore counts as no reply and raises, where a refused status only
  // returns false.
  Responder("outroResult", retAdm("150", ""));
  try {
    s.Executar();
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    // Searching backwards from position 0 and expecting 0 is a prefix check, so whatever follows
    // this text in the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente "
                                          "novamente.\r\nErro ao obter resposta do webservice.",
                                          0),
              0u)
        << e.what();
  }
}

}  // namespace
}  // namespace fiscal::webservices::testes
