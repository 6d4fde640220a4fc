// The taxpayer registry query: the request and its identifiers, the reply reader, and the call
// against the fake tax authority, Mato Grosso's nested message included.

#include <gtest/gtest.h>

#include <string>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "tests/fiscal/webservices/services/servico_sefaz.h"

namespace fiscal::webservices::testes {
namespace {

// The arguments go into the XML as they are, so a caller passes text that is already escaped, such
// as "TERCEIRA &amp; CIA". An empty cnpj leaves an empty CNPJ element in place, not a missing one.
std::string infCad(const std::string& ie, const std::string& cnpj, const std::string& nome) {
  return "<infCad><IE>" + ie + "</IE><CNPJ>" + cnpj + "</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
         "<indCredCTe>4</indCredCTe><xNome>" + nome + "</xNome><xRegApur>NORMAL</xRegApur><CNAE>4781400</CNAE>"
         "<dIniAtiv>2010-05-03</dIniAtiv><dUltSit>2011-01-10</dUltSit><ender><xLgr>RUA DAS FLORES</xLgr>"
         "<nro>12</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>1001000</CEP>"
         "</ender></infCad>";
}

// The CNPJ here has 13 digits, as if its leading zero had been lost, which lets the reader's
// padding to 14 be checked. The registrations go in last, inside infCons.
std::string retConsCad(const std::string& cStat, const std::string& cadastros) {
  return "<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons><verAplic>FAKE-2"
         "</verAplic><cStat>" + cStat + "</cStat><xMotivo>Consulta cadastro com uma ocorrencia</xMotivo><UF>SP</UF>"
         "<CNPJ>1222333000181</CNPJ><dhCons>2026-01-02T03:04:05-03:00</dhCons><cUF>35</cUF>" + cadastros +
         "</infCons></retConsCad>";
}

// The rows fix the order of precedence: IE, then CNPJ, then CPF. In row two both CNPJ and CPF are
// filled and just the CNPJ is written. With nothing filled, an empty CPF element still goes out,
// and the last row shows that the identifier is escaped.
TEST(ConsCadRequest, CarriesTheFirstIdentifierGivenOrAnEmptyCPF) {
  struct Caso {
    std::string ie, cnpj, cpf, esperado;
  } casos[] = {
      {"110042490114", "11222333000181", "", "<IE>110042490114</IE>"},
      {"", "11222333000181", "12345678909", "<CNPJ>11222333000181</CNPJ>"},
      {"", "", "12345678909", "<CPF>12345678909</CPF>"},
      {"", "", "", "<CPF></CPF>"},
      {"A&B<", "", "", "<IE>A&amp;B&lt;</IE>"},
  };
  for (const auto& c : casos) {
    ConsCad cons;
    cons.UF = "SP";
    cons.IE = c.ie;
    cons.CNPJ = c.cnpj;
    cons.CPF = c.cpf;
    cons.Versao = "2.00";
    // The whole text is compared, so attribute order and the absence of white space between
    // elements are part of what is fixed here.
    EXPECT_EQ(cons.GerarXML(), "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                               "<xServ>CONS-CAD</xServ><UF>SP</UF>" + c.esperado + "</infCons></ConsCad>");
  }
}

TEST(RetConsCadReply, ReadsEveryRegistrationInOrderAndPadsShortNumbers) {
  RetConsCad ret;
  // The three registrations carry a 13-digit, an empty and a full 14-digit CNPJ, one for each way
  // the padding can go.
  ret.XmlRetorno = retConsCad("112", infCad("1", "1222333000181", "PRIMEIRA") + infCad("2", "", "SEGUNDA") +
                                         infCad("3", "11222333000181", "TERCEIRA &amp; CIA"));
  ASSERT_TRUE(ret.LerXML());
  EXPECT_EQ(ret.cStat, 112);
  EXPECT_EQ(ret.CNPJ, "01222333000181");
  EXPECT_EQ(ret.cUF, 35);
  // The clock reading is kept as sent: 03:04:05-03:00 reads as 03:04:05, with no shift for the
  // offset.
  EXPECT_EQ(ret.dhCons, platform::DateTime(2026, 1, 2, 3, 4, 5));
  // The count is asserted, not just expected, because the lines below index up to 2.
  ASSERT_EQ(ret.InfCad().Count(), 3u);
  EXPECT_EQ(ret.InfCad()[0].xNome, "PRIMEIRA");
  EXPECT_EQ(ret.InfCad()[0].CNPJ, "01222333000181");
  // An empty number stays empty; padding it would give fourteen zeros, which would look like an
  // identifier.
  EXPECT_EQ(ret.InfCad()[1].CNPJ, "");
  EXPECT_EQ(ret.InfCad()[2].xNome, "TERCEIRA & CIA");
  const auto& c = ret.InfCad()[0];
  EXPECT_EQ(c.CNAE, 4781400);
  EXPECT_EQ(c.dIniAtiv, platform::DateTime(2010, 5, 3));
  EXPECT_EQ(c.xLgr, "RUA DAS FLORES");
  EXPECT_EQ(c.cMun, 3550308);
  EXPECT_EQ(c.CEP, 1001000);
}

// Reading is all or nothing. The inputs are an empty text, a truncated one, and a well-formed
// reply whose only fault is month 13, day 45. In the last one cStat 111 is readable, yet it must
// end as 0, so a caller never sees half a reply.
TEST(RetConsCadReply, AReplyThatDoesNotReadGivesFalseAndEmptyFields) {
  for (const std::string& texto : {std::string(), std::string("<retConsCad><infCons><cStat>111"),
                                  retConsCad("111", "<infCad><dIniAtiv>2010-13-45</dIniAtiv></infCad>")}) {
    RetConsCad ret;
    ret.XmlRetorno = texto;
    EXPECT_FALSE(ret.LerXML());
    EXPECT_EQ(ret.cStat, 0);
    EXPECT_EQ(ret.InfCad().Count(), 0u);
  }
}

class CadastroContraSefaz : public ServicoContraSefaz {
 protected:
  // The base set-up comes first, since the addresses and the service used here belong to the base
  // fixture. Both states get the same {url}, so changing UF alters the message and not its
  // destination.
  void SetUp() override {
    ServicoContraSefaz::SetUp();
    Enderecos("[NFe_SP_H]\nNfeConsultaCadastro_2.00={url}\n[NFe_MT_H]\nNfeConsultaCadastro_2.00={url}\n");
    // Setting the clock makes the names of saved files predictable; the test of a valid query
    // looks for 20260102030405 in both.
    ws().ConsultaCadastro().SetRelogio(relogio);
  }
};

// A filled identifier clears the others, so a query never holds two. An empty one is ignored in
// that respect: IE "1" survives SetCPF("") and goes only when a real CPF arrives.
TEST_F(CadastroContraSefaz, IdentifiersReplaceEachOtherAndAnEmptyOneLeavesTheOthers) {
  auto& s = ws().ConsultaCadastro();
  s.SetIE("110042490114");
  s.SetCNPJ("11222333000181");
  EXPECT_EQ(s.IE(), "");
  s.SetCNPJ("");
  s.SetIE("1");
  s.SetCPF("");
  EXPECT_EQ(s.IE(), "1");
  s.SetCPF("12345678909");
  EXPECT_EQ(s.IE(), "");
  EXPECT_EQ(s.CPF(), "12345678909");
}

TEST_F(CadastroContraSefaz, AQueryOfTheConfiguredStateIsValidAndReadsEveryRegistration) {
  Responder("nfeResultMsg", retConsCad("112", infCad("1", "11222333000181", "A") + infCad("2", "", "B") +
                                                   infCad("3", "", "C")));
  // UF is left unset on purpose: the run itself has to end with SP in it.
  auto& s = ws().ConsultaCadastro();
  s.SetCNPJ("11222333000181");
  ASSERT_TRUE(s.Executar());
  EXPECT_EQ(s.UF, "SP");
  EXPECT_EQ(s.cStat(), 112);
  EXPECT_EQ(s.cUF(), 35);
  ASSERT_EQ(s.RetConsCad().InfCad().Count(), 3u);
  EXPECT_EQ(s.RetConsCad().InfCad()[2].xNome, "C");

  auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& c = pedidos[0].checks;
  EXPECT_EQ(c.schema, "consCad_v2.00.xsd");
  // The message list is tested before its first entry is taken, because indexing an empty vector
  // is undefined.
  EXPECT_TRUE(c.schemaValid) << (c.schemaErrors.empty() ? "" : c.schemaErrors[0]);
  EXPECT_EQ(c.bodyElement, "nfeDadosMsg");
  // At this layout the envelope has no header; the test below layout 4.00 expects one.
  EXPECT_FALSE(c.hasHeader);
  EXPECT_EQ(pedidos[0].header("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro\"");
  EXPECT_TRUE(std::filesystem::exists(raiz / "salvar" / "20260102030405-ped-cad.xml"));
  EXPECT_TRUE(std::filesystem::exists(raiz / "salvar" / "20260102030405-cad.xml"));
}

TEST_F(CadastroContraSefaz, MatoGrossoTakesTheMessageInsideConsultaCadastroAndTheBodyIsRestored) {
  Responder("consultaCadastroResult", retConsCad("111", infCad("1", "11222333000181", "A")));
  auto& s = ws().ConsultaCadastro();
  // Lower case shows that the state is matched without regard to case when the address and the
  // nesting are chosen, while the message keeps "mt" as typed.
  s.UF = "mt";
  s.SetIE("131234567");
  ASSERT_TRUE(s.Executar());
  // The nesting changes BodyElement for the length of one run. Were it left changed, a later query
  // of another state through the same object would be nested too.
  EXPECT_EQ(s.BodyElement, "nfeDadosMsg");

  // A failed run restores it as well.
  sefaz.script("/ws", {testsupport::FakeSefaz::Reply{200, {}, "<html>fora do ar</html>"}});
  // The reply has HTTP status 200 but is not a SOAP answer, so the run leaves by an exception and
  // the restoring has to happen on that path as well.
  EXPECT_THROW(s.Executar(), EFyxoDFeException);
  EXPECT_EQ(s.BodyElement, "nfeDadosMsg");

  auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 2u);
  const auto& c = pedidos[0].checks;
  EXPECT_EQ(c.bodyElement, "consultaCadastro");
  EXPECT_EQ(c.root, "ConsCad");
  // The state goes out as typed: the rest of the message is what the schema asks for.
  ASSERT_EQ(c.schemaErrors.size(), 1u);
  EXPECT_NE(c.schemaErrors[0].find("The value 'mt' is not an element"), std::string::npos);
  // The outer element carries the service's namespace and the inner nfeDadosMsg declares none of
  // its own.
  EXPECT_NE(pedidos[0].body.find("<consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                 "CadConsultaCadastro4\"><nfeDadosMsg><ConsCad"),
            std::string::npos);
}

TEST_F(CadastroContraSefaz, BelowLayout400TheHeaderCarriesTheQueriedStatesCode) {
  nfe.Configuracoes().Geral().setVersaoDF(ve310);
  Responder("consultaCadastro2Result", retConsCad("111", infCad("1", "11222333000181", "A")));
  auto& s = ws().ConsultaCadastro();
  s.UF = "MT";
  s.SetIE("131234567");
  ASSERT_TRUE(s.Executar());
  auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  const std::string servico = "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro2";
  // In this older service the action is the bare namespace, with no method name after it, unlike
  // the "/consultaCadastro" ending used at layout 4.00.
  EXPECT_EQ(pedidos[0].header("SOAPAction"), "\"" + servico + "\"");
  // The code 51 belongs to MT, the state asked about, and not to SP, which is 35. The data version
  // stays 2.00 although the note layout is set to 3.10.
  EXPECT_NE(pedidos[0].body.find("<nfeCabecMsg xmlns=\"" + servico + "\"><cUF>51</cUF><versaoDados>2.00"
                                 "</versaoDados></nfeCabecMsg>"),
            std::string::npos)
      << pedidos[0].body;
  // Only layout 4.00 nests Mato Grosso's message.
  EXPECT_EQ(pedidos[0].checks.bodyElement, "nfeDadosMsg");
}

TEST_F(CadastroContraSefaz, AnyOtherStatusOrAnUnreadableReplyIsAFailedRun) {
  TratarErros();
  auto& s = ws().ConsultaCadastro();
  // The same service object serves both runs below, so the second also shows what is left over
  // from the first.
  s.SetCPF("12345678909");
  Responder("nfeResultMsg", "<retConsCad versao=\"2.00\"><infCons><cStat>259</cStat><xMotivo>Rejeicao: CNPJ da "
                            "consulta nao cadastrado como contribuinte na UF</xMotivo></infCons></retConsCad>");
  EXPECT_FALSE(s.Executar());
  EXPECT_EQ(s.Msg, "Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF");

  // The reply breaks off inside a closing tag. The status must drop to 0 and not stay at the 259
  // of the previous run.
  Responder("nfeResultMsg", "<retConsCad versao=\"2.00\"><infCons><cStat>111</cSt");
  EXPECT_FALSE(s.Executar());
  EXPECT_EQ(s.cStat(), 0);
  EXPECT_EQ(s.RetConsCad().InfCad().Count(), 0u);
}

}  // namespace
}  // namespace fiscal::webservices::testes
