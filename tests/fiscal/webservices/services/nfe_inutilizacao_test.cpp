// Number voiding: the request's identifier and text, the justification's rules, the reader of a
// processed-voiding file, and the whole call against the fake tax authority (schema and signature
// checked there, the ProcInutNFe file checked against its own schema here).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/services/inut_nfe.h"
#include "tests/fiscal/webservices/services/servico_sefaz.h"
#include "tests/support/sefaz_checks.h"

namespace fiscal::webservices::testes {
namespace {

namespace fs = std::filesystem;

const std::string kCNPJ = "11222333000181";
const std::string kJust = "Falha de sistema na numeracao";

// Builds the request the tests start from: model 55, series 1, numbers 10 to 12. The year is
// stored just as given, because bringing it to two digits is the work of GerarXML, which also
// fills in ID.
InutNFe pedido(int cUF, int ano, const std::string& emitente) {
  InutNFe p;
  p.tpAmb = taHomologacao;
  p.cUF = cUF;
  p.ano = ano;
  p.CNPJ = emitente;
  p.modelo = 55;
  p.serie = 1;
  p.nNFIni = 10;
  p.nNFFin = 12;
  p.xJust = kJust;
  p.Versao = "4.00";
  return p;
}

// One issuer and year with the three results that depend on them: the identifier, the text of ano,
// and the tag (CNPJ or CPF) that holds the issuer.
struct CasoId {
  const char* nome;
  int cUF, ano;
  std::string emitente;
  std::string id, anoXml, elemento;
};

TEST(InutNFeRequest, IdentifierAndYearFollowTheIssuerAndTheYearAsGiven) {
  // The identifier is the letters ID, then state 35, year 24, the issuer, model 55, series 001 and
  // the two numbers in nine digits each, 000000010 and 000000012. An eleven-digit issuer in state
  // 51 is filled with zeros to fourteen (00012345678909) and tagged CPF; in state 35 it goes in as
  // its eleven digits and is tagged CNPJ.
  const CasoId casos[] = {
      {"four-digit year", 35, 2024, kCNPJ, "ID3524" + kCNPJ + "55001000000010000000012", "24", "CNPJ"},
      {"two-digit year", 35, 24, kCNPJ, "ID3524" + kCNPJ + "55001000000010000000012", "24", "CNPJ"},
      // The schema wants two digits: 2005 is written as 05, as the identifier has it.
      {"year 2005", 35, 2005, kCNPJ, "ID3505" + kCNPJ + "55001000000010000000012", "05", "CNPJ"},
      {"CPF in Mato Grosso", 51, 2024, "12345678909", "ID512400012345678909" "55001000000010000000012", "24", "CPF"},
      {"CPF elsewhere", 35, 2024, "12345678909", "ID352412345678909" "55001000000010000000012", "24", "CNPJ"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    InutNFe p = pedido(c.cUF, c.ano, c.emitente);
    const std::string xml = p.GerarXML();
    EXPECT_EQ(p.ID, c.id);
    EXPECT_NE(xml.find("<ano>" + c.anoXml + "</ano>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<" + c.elemento + ">" + c.emitente + "</" + c.elemento + ">"), std::string::npos) << xml;
    // The file name drops the two letters ID and keeps only the digits.
    EXPECT_EQ(p.ObterNomeArquivo(), c.id.substr(2) + "-ped-inu.xml");
    // A second generation gives the same identifier (the year was already brought to two digits).
    p.GerarXML();
    EXPECT_EQ(p.ID, c.id);
  }
}

TEST(InutNFeRequest, WritesTheWholeRequestOnOneLineInTheLayoutOrder) {
  InutNFe p = pedido(35, 2024, kCNPJ);
  // Comparing the whole text pins the order of the elements and the absence of blanks or line
  // breaks between them. tpAmb is 2 because the request was built with taHomologacao.
  EXPECT_EQ(p.GerarXML(),
            "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID3524" + kCNPJ +
                "55001000000010000000012\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano>"
                "<CNPJ>" + kCNPJ + "</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
                "<xJust>" + kJust + "</xJust></infInut></inutNFe>");
}

TEST(InutNFeRequest, ANumberLongerThanItsPlaceInTheIdentifierKeepsItsLeftmostDigits) {
  InutNFe p = pedido(35, 2024, kCNPJ);
  p.serie = 12345;
  p.GerarXML();
  // The offset skips ID, state, year, the fourteen digits of the CNPJ and the model, 22 characters
  // in all, and lands on the three places of the series. 12345 is cut to 123, so the fields after
  // it keep their positions.
  EXPECT_EQ(p.ID.substr(2 + 2 + 2 + 14 + 2, 3), "123");
}

TEST(InutNFeRequest, AJustificationWithMarkupCharactersIsEscaped) {
  InutNFe p = pedido(35, 2024, kCNPJ);
  p.xJust = "Erro & falha <grave> na serie";
  const std::string xml = p.GerarXML();
  EXPECT_NE(xml.find("<xJust>Erro &amp; falha &lt;grave&gt; na serie</xJust>"), std::string::npos) << xml;
}

TEST(InutNFeRequest, ASignedCPFRequestOfMatoGrossoIsValidAgainstThatStatesSchema) {
  InutNFe p = pedido(51, 2024, "12345678909");
  auto facade = pkitest::Facade();
  // The request is signed before it is validated, since the schema is applied to the signed text.
  const std::string assinado = facade->Assinar(p.GerarXML(), "inutNFe", "infInut");
  const auto erros = testsupport::validateAgainst(
      assinado, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/MT_inutNFe_v4.00.xsd");
  // GoogleTest evaluates the streamed text only when the expectation fails, so front() is not
  // reached while the list is empty.
  EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST(InutNFeRequest, TextsThatAreNotXmlReadAsFalse) {
  InutNFe p;
  // Empty text, a cut-off tag, plain words and a document that declares its own entity all give
  // false instead of an exception.
  for (const char* texto : {"", "<inutNFe", "nada", "<!DOCTYPE x [<!ENTITY a \"b\">]><inutNFe>&a;</inutNFe>"})
    EXPECT_FALSE(p.LerXMLFromString(texto)) << texto;
  RetInutNFe ret;
  // A reply cut off inside cStat is refused as a whole: the 102 already readable in it does not
  // count as an answer.
  ret.XmlRetorno = "<retInutNFe><infInut><cStat>102";
  EXPECT_FALSE(ret.LerXml());
}

// Runs the whole voiding call against the fake authority. The addresses are given for both the
// NF-e and the NFC-e section of SP, so models 55 and 65 reach the same server, and the service
// gets the fixture's clock.
class InutilizacaoContraSefaz : public ServicoContraSefaz {
 protected:
  void SetUp() override {
    // An override replaces the base SetUp, so it has to be called by hand, and first, because the
    // lines below add to what it prepares.
    ServicoContraSefaz::SetUp();
    Enderecos("[NFe_SP_H]\nNfeInutilizacao_4.00={url}\n[NFCe_SP_H]\nNfeInutilizacao_4.00={url}\n");
    nfe.Configuracoes().Arquivos().setPathInu((raiz / "inu").string());
    ws().Inutilizacao().SetRelogio(relogio);
  }

  // Scripts a reply with the given status and reason. The names in braces are left for the fake to
  // fill in, but year, issuer, model, series and numbers are fixed text: a test that asks for 2005
  // or for a CPF issuer still gets 24 and kCNPJ back, so it should check the request and not the
  // echo.
  void Responder(const std::string& cStat, const std::string& xMotivo) {
    ServicoContraSefaz::Responder(
        "nfeResultMsg",
        "<retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut><tpAmb>{tpAmb}</tpAmb>"
        "<verAplic>FAKE-1</verAplic><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>{cUF}</cUF>"
        "<ano>24</ano><CNPJ>" + kCNPJ + "</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
        "<dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt></infInut></retInutNFe>");
  }

  // The identifier without its ID letters for the usual request (SP, year 24, kCNPJ, model 55,
  // series 1, numbers 10 to 12). The filed documents take their names from it.
  const std::string prefixo = "3524" + kCNPJ + "55001000000010000000012";
  fs::path arquivoProc() const { return raiz / "inu" / (prefixo + "-procInutNFe.xml"); }
};

TEST_F(InutilizacaoContraSefaz, AGrantedVoidingIsSignedValidAndFiledWithItsProtocol) {
  Responder("102", "Inutilizacao de numero homologado");
  // The arguments are given in the untidy form a user might type: the CNPJ with punctuation, the
  // justification with outer blanks and an ampersand. The request must carry bare digits, and the
  // trimmed, escaped justification.
  ws().Inutiliza("11.222.333/0001-81", "  " + kJust + " & acerto  ", 2024, 55, 1, 10, 12);

  auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& c = pedidos[0].checks;
  EXPECT_EQ(c.schema, "inutNFe_v4.00.xsd");
  EXPECT_TRUE(c.schemaValid) << (c.schemaErrors.empty() ? "" : c.schemaErrors[0]);
  ASSERT_EQ(c.signatures.size(), 1u);
  EXPECT_TRUE(c.signatures[0].valid);
  EXPECT_EQ(c.signatures[0].id, "ID" + prefixo);
  EXPECT_FALSE(c.hasHeader);
  // The quotation marks are part of the header's value, as SOAP 1.1 writes a SOAPAction.
  EXPECT_EQ(pedidos[0].header("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/nfeInutilizacaoNF\"");
  EXPECT_NE(c.message.find("<xJust>" + kJust + " &amp; acerto</xJust>"), std::string::npos);

  auto& s = ws().Inutilizacao();
  EXPECT_EQ(s.cStat(), 102);
  EXPECT_EQ(s.Protocolo.size(), 15u);
  EXPECT_EQ(s.ID, "ID" + prefixo);
  // After a granted voiding NomeArquivo points at the processed file in the inu folder, not at the
  // request or reply saved under salvar.
  EXPECT_EQ(s.NomeArquivo, arquivoProc().string());
  ASSERT_TRUE(fs::exists(arquivoProc()));
  const std::string proc = testsupport::readFile(arquivoProc());
  // The file on disk and the text kept in memory must be the same, so either one can be used
  // afterwards.
  EXPECT_EQ(proc, s.XML_ProcInutNFe());
  const auto erros = testsupport::validateAgainst(proc, schemas() + "/procInutNFe_v4.00.xsd");
  EXPECT_TRUE(erros.empty()) << erros.front();
  // The request and reply files are named by the identifier's digits.
  EXPECT_TRUE(fs::exists(raiz / "salvar" / (prefixo + "-ped-inu.xml")));
  EXPECT_TRUE(fs::exists(raiz / "salvar" / (prefixo + "-inu.xml")));
  EXPECT_EQ(nfe.Status(), stIdle);
}

TEST_F(InutilizacaoContraSefaz, AProcessedVoidingFileReadsBackWithRequestSignatureAndReply) {
  Responder("102", "Inutilizacao de numero homologado");
  ws().Inutiliza(kCNPJ, kJust, 24, 55, 1, 10, 12);

  // A fresh object is used so that each value checked below can only have come from the file.
  InutNFe lido;
  ASSERT_TRUE(lido.LerXML(arquivoProc().string()));
  EXPECT_EQ(lido.ID, "ID" + prefixo);
  EXPECT_EQ(lido.Versao, "4.00");
  EXPECT_EQ(lido.ano, 24);
  EXPECT_EQ(lido.CNPJ, kCNPJ);
  EXPECT_EQ(lido.nNFFin, 12);
  EXPECT_EQ(lido.xJust, kJust);
  // The reference is a hash sign plus the identifier of infInut, which ties the signature to that
  // element.
  EXPECT_EQ(lido.signature.URI, "#ID" + prefixo);
  EXPECT_FALSE(lido.signature.SignatureValue.empty());
  EXPECT_EQ(lido.RetInutNFe.cStat, 102);
  EXPECT_EQ(lido.RetInutNFe.nProt, ws().Inutilizacao().Protocolo);
  // The scripted reply has no xJust, so this value has to come from the request stored in the same
  // file.
  EXPECT_EQ(lido.RetInutNFe.xJust, kJust);
  EXPECT_TRUE(lido.RetInutNFe.versao.empty());
  // Written again, the request read back carries its signature.
  EXPECT_NE(lido.GerarXML().find("<SignatureValue>" + lido.signature.SignatureValue), std::string::npos);
}

TEST_F(InutilizacaoContraSefaz, ARangeVoidedBeforeIsFiledButTheRunFails) {
  Responder("563", "Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa");
  // The fields are set one by one and Executar is called directly in order to see its false
  // result; Inutiliza turns the same result into an exception.
  auto& s = ws().Inutilizacao();
  s.CNPJ = kCNPJ;
  s.Modelo = 55;
  s.Serie = 1;
  s.Ano = 2024;
  s.NumeroInicial = 10;
  s.NumeroFinal = 12;
  s.SetJustificativa(kJust);
  EXPECT_FALSE(s.Executar());
  EXPECT_EQ(s.Msg, "Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa");
  // Status 563 still produces the processed file, even though Executar returned false.
  EXPECT_TRUE(fs::exists(arquivoProc()));

  // The same refusal through Inutiliza: the reason that stood in Msg becomes the text of the
  // exception.
  try {
    ws().Inutiliza(kCNPJ, kJust, 2024, 55, 1, 10, 12);
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa");
  }
}

TEST_F(InutilizacaoContraSefaz, BadInputIsRefusedBeforeAnythingIsSent) {
  Responder("102", "ok");
  struct Caso {
    std::string cnpj, just;
    int modelo;
    // Each row breaks one rule only. The first CNPJ ends in 80 where the valid one ends in 81, and
    // the message shows it without punctuation. Three blanks are trimmed to nothing and get the
    // text for a missing justification. " 14 caracteres " has 15 characters as typed but 13 once
    // trimmed, so the length must be counted after trimming.
    std::string texto;
  } casos[] = {
      {"11.222.333/0001-80", kJust, 55, "CNPJ: 11222333000180, inválido."},
      {"123", kJust, 55, "CNPJ: 123, inválido."},
      {kCNPJ, kJust, 57, "Modelo Inválido: 57"},
      {kCNPJ, "   ", 55, "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
      {kCNPJ, " 14 caracteres ", 55,
       "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    try {
      ws().Inutiliza(c.cnpj, c.just, 2024, c.modelo, 1, 10, 12);
      ADD_FAILURE() << "nothing raised";
    } catch (const EFyxoDFeException& e) {
      EXPECT_EQ(std::string(e.what()), c.texto);
    }
  }
  EXPECT_TRUE(sefaz.requests().empty());
  // An eleven-digit valid CPF is an issuer as well; a 15-character justification is enough.
  ws().Inutiliza("123.456.789-09", "123456789012345", 2024, 65, 1, 10, 12);
  // The fake's list is never emptied in this test, so a count of one also confirms that the
  // refused calls sent nothing.
  EXPECT_EQ(sefaz.requests().size(), 1u);
}

TEST_F(InutilizacaoContraSefaz, TheYear2005GoesOutWithTheTwoDigitsTheSchemaWants) {
  Responder("102", "ok");
  ws().Inutiliza(kCNPJ, kJust, 2005, 55, 1, 10, 12);
  auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  // The last two digits of 2005 are the number 5, which needs its leading zero to fill the two
  // places.
  EXPECT_NE(pedidos[0].checks.message.find("<ano>05</ano>"), std::string::npos);
  EXPECT_TRUE(pedidos[0].checks.schemaValid)
      << (pedidos[0].checks.schemaErrors.empty() ? "" : pedidos[0].checks.schemaErrors[0]);
}

TEST_F(InutilizacaoContraSefaz, ASigningFailureIsReportedWithItsTextAndNothingIsSent) {
  Responder("102", "ok");
  // The cast to a reference throws std::bad_cast if the component holds some other kind of SSL
  // object, so a wrong setup cannot pass unnoticed.
  DFeSSL& ssl = dynamic_cast<DFeSSLComponente&>(nfe.SSL()).SSL();
  ssl.SetArquivoPFX(pkitest::Arquivo("nao-existe.pfx"));
  try {
    ws().Inutiliza(kCNPJ, kJust, 2024, 55, 1, 10, 12);
    FAIL() << "nothing raised";
  } catch (const EFyxoDFeException& e) {
    // rfind with position 0 tests for a prefix: what follows the line break is the signer's own
    // text, which the test leaves open.
    EXPECT_EQ(std::string(e.what()).rfind("Falha ao assinar Inutilização Nota Fiscal Eletrônica \r\n", 0), 0u)
        << e.what();
  }
  EXPECT_TRUE(sefaz.requests().empty());
  // The status has to return to idle on the way out through an exception as well.
  EXPECT_EQ(nfe.Status(), stIdle);
}

TEST_F(InutilizacaoContraSefaz, LogsTheReplyInItsTemplate) {
  nfe.OnGerarLog = [this](const std::string& linha, bool&) { logs.push_back(linha); };
  Responder("102", "Inutilizacao de numero homologado");
  ws().Inutiliza(kCNPJ, kJust, 2024, 55, 1, 10, 12);
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0], "Inicio TNFeInutilizacao");
  // Each value in the template is followed by a blank, and the line break comes after it. Only the
  // part up to the receipt time is compared as text, since the fake fills in that time; the rest
  // is checked by its length, 19 + 3 = 22 characters.
  const std::string esperado = "Versão Layout: 4.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: FAKE-1 \r\n"
                               "Status Código: 102 \r\nStatus Descrição: Inutilizacao de numero homologado \r\n"
                               "UF: SP \r\nRecebimento: ";
  EXPECT_EQ(logs[1].substr(0, esperado.size()), esperado);
  EXPECT_EQ(logs[1].size(), esperado.size() + 19 + 3);  // dd/mm/yyyy hh:nn:ss, a blank, CR LF
}

TEST(WebServicesContainer, TheComponentGetsItsVoidingRequestAndTheDocumentServices) {
  // The factory is declared before the component that receives its address, so it is destroyed
  // after it.
  FabricaServicosNFe fabrica;
  FyxoNFe nfe(&fabrica);
  EXPECT_NE(dynamic_cast<InutNFe*>(nfe.InutNFe()), nullptr);
  // The component hands out a general type; the cast to the concrete container gives access to the
  // single services, and each is recognised by the status it reports.
  auto& ws = dynamic_cast<WebServices&>(*nfe.WebServices());
  EXPECT_EQ(ws.Inutilizacao().Status(), stNFeInutilizacao);
  EXPECT_EQ(ws.ConsultaCadastro().Status(), stNFeCadastro);
  EXPECT_EQ(ws.AdministrarCSCNFCe().Status(), stAdmCSCNFCe);
  EXPECT_EQ(ws.DistribuicaoDFe().Status(), stDistDFeInt);
}

TEST_F(InutilizacaoContraSefaz, AShortJustificationMarkedHandledIsKept) {
  // With errors marked as handled, the short text is reported to the log instead of raised, and
  // SetJustificativa goes on to store it trimmed. Without this call, the same rule stops Inutiliza
  // in the bad-input test above.
  TratarErros();
  auto& s = ws().Inutilizacao();
  s.SetJustificativa(" curta ");
  EXPECT_EQ(s.Justificativa(), "curta");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("no minimo 15 caracteres"), std::string::npos);
}

}  // namespace
}  // namespace fiscal::webservices::testes
