// The payment validator's requests as the integrator receives them, and its replies read back.

#include "fiscal/webservices/integrator/pagamento_validador.h"

#include <gtest/gtest.h>

#include <string>

#include "fiscal/webservices/integrator/fyxo_integrador.h"
#include "platform/conversion_error.h"
#include "tests/fiscal/webservices/integrator/espera_integrador.h"
#include "tests/support/fake_integrador.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

// Tests that expect the sale total with a decimal comma build their request with this key. Another
// key, such as "outra-chave", gets the total with a point and two decimals.
const std::string Chave = kChaveAcessoValidadorFixa;

// Builds the complete expected request, so the tests compare exact text: order, name case and
// missing blanks all count. The identifier is fixed at 4321, so an object compared with it must
// carry that Identificador. The parameters go in as given and must already be escaped.
std::string frame(const std::string& metodo, const std::string& chave, const std::string& parametros) {
  return "<Integrador><Identificador><Valor>4321</Valor></Identificador><Componente Nome=\"VFP-e\"><Metodo Nome=\"" +
         metodo + "\"><Construtor><Parametros><Parametro><Nome>chaveAcessoValidador</Nome><Valor>" + chave +
         "</Valor></Parametro></Parametros></Construtor><Parametros>" + parametros +
         "</Parametros></Metodo></Componente></Integrador>";
}

// Gives one expected parameter. An empty value is expected as the self-closed <Valor/>, not as an
// open and close pair. Nothing is escaped here, so a caller expecting markup in a value passes the
// entities itself.
std::string p(const std::string& nome, const std::string& valor) {
  return "<Parametro><Nome>" + nome + "</Nome>" + (valor.empty() ? "<Valor/>" : "<Valor>" + valor + "</Valor>") +
         "</Parametro>";
}

// Fills every text field so that writing this payment raises no alert; the alert test relies on
// that before it spoils a single field. Tests take a fresh copy and change only what they are
// about.
EnviarPagamento pagamento(const std::string& chave) {
  EnviarPagamento e;
  e.Identificador = 4321;
  e.ChaveAcessoValidador = chave;
  e.ChaveRequisicao = "26359854-5698-1365-9856-965478231456";
  e.Estabelecimento = "10";
  e.SerialPOS = "ABC123";
  e.CNPJ = "10615281000140";
  e.IcmsBase = 0.23;
  // One decimal place is enough to tell the two notations apart: 25.5 is written "25,5" under the
  // fixed key and "25.50" under another.
  e.ValorTotalVenda = 25.5;
  e.HabilitarMultiplosPagamentos = true;
  e.HabilitarControleAntiFraude = false;
  e.CodigoMoeda = "BRL";
  e.EmitirCupomNFCE = false;
  e.OrigemPagamento = "Mesa 1234";
  return e;
}

TEST(PagamentoValidador, WritesThePaymentWithTheSaleTotalAsTheFixedKeyWantsIt) {
  // Only the total depends on the key. IcmsBase is expected as "0.23", with a point, in both
  // rounds, so the comma must not spread to the other amounts.
  for (const auto& [chave, total] :
       std::vector<std::pair<std::string, std::string>>{{Chave, "25,5"}, {"outra-chave", "25.50"}}) {
    // The names on the wire are not those of the fields: SerialPOS goes out as SerialPos and CNPJ
    // as Cnpj.
    EXPECT_EQ(pagamento(chave).AsXMLString(),
              frame("EnviarPagamento", chave,
                    p("ChaveRequisicao", "26359854-5698-1365-9856-965478231456") + p("Estabelecimento", "10") +
                        p("SerialPos", "ABC123") + p("Cnpj", "10615281000140") + p("IcmsBase", "0.23") +
                        p("ValorTotalVenda", total) + p("HabilitarMultiplosPagamentos", "true") +
                        p("HabilitarControleAntiFraude", "false") + p("CodigoMoeda", "BRL") +
                        p("EmitirCupomNFCE", "false") + p("OrigemPagamento", "Mesa 1234")));
  }
}

TEST(PagamentoValidador, WritesTheShortestFormOfAWholeTotalWithTheFixedKey) {
  auto e = pagamento(Chave);
  // The sum 0.1 + 0.2 is slightly more than 0.3 as a double, so "0,3" shows that the writer rounds
  // before dropping trailing zeros. A whole 10 gets no comma at all, and 1234.5 gets no thousands
  // separator.
  for (const auto& [valor, texto] : std::vector<std::pair<double, std::string>>{{10, "10"}, {1234.5, "1234,5"},
                                                                                {0.1 + 0.2, "0,3"}}) {
    e.ValorTotalVenda = valor;
    EXPECT_NE(e.AsXMLString().find(p("ValorTotalVenda", texto)), std::string::npos) << texto;
  }
}

TEST(PagamentoValidador, WritesTheStatusOfAPaymentWithZerosAndAnEmptyTipo) {
  // Parcelas, ValorPagamento, Tipo and UltimosQuatroDigitos stay unset on purpose: their defaults
  // must still be written, as zeros and an empty value. ValorPagamento is "0.00" even under the
  // fixed key, unlike the sale total of a payment.
  StatusPagamento s;
  s.Identificador = 4321;
  s.ChaveAcessoValidador = Chave;
  s.CodigoAutorizacao = "20551";
  s.Bin = "123456";
  s.DonoCartao = "TESTE";
  s.DataExpiracao = "01/01";
  s.InstituicaoFinanceira = "STONE";
  s.CodigoPagamento = "12846";
  s.IDFila = 1674068;
  EXPECT_EQ(s.AsXMLString(),
            frame("EnviarStatusPagamento", Chave,
                  p("CodigoAutorizacao", "20551") + p("Bin", "123456") + p("DonoCartao", "TESTE") +
                      p("DataExpiracao", "01/01") + p("InstituicaoFinanceira", "STONE") + p("Parcelas", "0") +
                      p("CodigoPagamento", "12846") + p("ValorPagamento", "0.00") + p("idFila", "1674068") +
                      p("Tipo", "") + p("UltimosQuatroDigitos", "0")));
}

TEST(PagamentoValidador, WritesTheValidatorCheckAndTheFiscalAnswerWithTheirOwnNameCase) {
  VerificarStatusValidador v;
  v.Identificador = 4321;
  v.ChaveAcessoValidador = Chave;
  v.IDFila = 7;
  v.CNPJ = "10615281000140";
  // The same tax number is named "cnpj" here, "CNPJ" in the fiscal answer below and "Cnpj" in a
  // payment, so the name belongs to each request and cannot be unified.
  EXPECT_EQ(v.AsXMLString(),
            frame("VerificarStatusValidador", Chave, p("idFila", "7") + p("cnpj", "10615281000140")));
  RespostaFiscal r;
  r.Identificador = 4321;
  r.ChaveAcessoValidador = Chave;
  r.IDFila = 7;
  r.ChaveAcesso = "35170408723218000186599000113100000279731880";
  r.Nsu = "1";
  r.NumerodeAprovacao = "2";
  r.Bandeira = "VISA";
  r.Adquirente = "STONE";
  r.CNPJ = "10615281000140";
  // Markup inside a value must reach the integrator as text. The expected request therefore holds
  // &lt;b&gt;, which keeps the receipt from adding elements to the frame.
  r.ImpressaoFiscal = "<b>ok</b>";
  r.NumeroDocumento = "3";
  EXPECT_EQ(r.AsXMLString(),
            frame("RespostaFiscal", Chave,
                  p("idFila", "7") + p("ChaveAcesso", "35170408723218000186599000113100000279731880") + p("Nsu", "1") +
                      p("NumerodeAprovacao", "2") + p("Bandeira", "VISA") + p("Adquirente", "STONE") +
                      p("CNPJ", "10615281000140") + p("ImpressaoFiscal", "&lt;b&gt;ok&lt;/b&gt;") +
                      p("NumeroDocumento", "3")));
}

TEST(PagamentoValidador, AnEmptyOrTooLongValueOnlyRaisesAnAlertAndIsStillWritten) {
  auto e = pagamento(Chave);
  // The result of GerarXml tells whether the values passed without an alert, not whether there is
  // XML: the overlong payment below gives false and is written all the same.
  EXPECT_TRUE(EnviarPagamentoW(e).GerarXml());
  // Since the other fields are acceptable, this one value accounts for the single alert expected.
  e.OrigemPagamento = std::string(120, 'x');
  EnviarPagamentoW longo(e);
  EXPECT_FALSE(longo.GerarXml());
  ASSERT_EQ(longo.Gerador.ListaDeAlertas.size(), 1u);
  EXPECT_NE(longo.Gerador.ListaDeAlertas[0].find("Tamanho maior que o máximo permitido"), std::string::npos);
  // All 120 characters are expected in the request; a value over the limit is not cut.
  EXPECT_NE(e.AsXMLString().find(p("OrigemPagamento", std::string(120, 'x'))), std::string::npos);
  // A default status has empty text fields, so the first alert is about a missing value rather
  // than its length.
  StatusPagamento s;
  StatusPagamentoW vazio(s);
  EXPECT_FALSE(vazio.GerarXml());
  EXPECT_NE(vazio.Gerador.ListaDeAlertas[0].find("Nenhum valor informado"), std::string::npos);
}

TEST(PagamentoValidador, ClearKeepsTheTillsFlagsCurrencyAndOrigin) {
  auto e = pagamento(Chave);
  // Clear empties what belongs to one sale and leaves the settings that stay the same between
  // sales. Whoever reuses the object must set the identifier and the key again before sending.
  e.Clear();
  EXPECT_EQ(e.Identificador, 0);
  EXPECT_EQ(e.ChaveAcessoValidador, "");
  EXPECT_EQ(e.CNPJ, "");
  EXPECT_EQ(e.ValorTotalVenda, 0);
  EXPECT_TRUE(e.HabilitarMultiplosPagamentos);
  EXPECT_EQ(e.CodigoMoeda, "BRL");
  EXPECT_EQ(e.OrigemPagamento, "Mesa 1234");
}

// Deliberately left open: each reply test appends its own Resposta and the closing Integrador tag.
// Alone, this text is not well formed.
const std::string Envelope =
    "<Integrador><Identificador><Valor>77</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo>"
    "<Valor>Processado</Valor></IntegradorResposta>";

TEST(PagamentoValidador, ReadsThePaymentReplyAndItsEnvelope) {
  RespostaPagamento r;
  r.SetAsXMLString(Envelope +
                   "<Resposta><IDPagamento>12a3</IDPagamento><Mensagem> Pagamento &amp; ok </Mensagem>"
                   "<StatusPagamento>1</StatusPagamento><retorno>r</retorno></Resposta></Integrador>");
  // The letter in "12a3" is skipped and the digits on both sides are joined, giving 123 instead of
  // an error or 12.
  EXPECT_EQ(r.IDPagamento, 123) << "only the digits count";
  // Blanks at both ends are trimmed and the entity is decoded, while the blanks inside the text
  // remain.
  EXPECT_EQ(r.Mensagem, "Pagamento & ok");
  EXPECT_EQ(r.StatusPagamento, "1");
  EXPECT_EQ(r.Retorno, "r");
  EXPECT_EQ(r.IntegradorResposta.Identificador, 77);
  EXPECT_EQ(r.IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(r.IntegradorResposta.Valor, "Processado");
}

TEST(PagamentoValidador, ReadsTheValidatorStatusReply) {
  RespostaVerificarStatusValidador r;
  r.SetAsXMLString(Envelope +
                   "<Resposta><CodigoAutorizacao>A1</CodigoAutorizacao><Bin>123456</Bin><DonoCartao>X</DonoCartao>"
                   "<DataExpiracao>01/30</DataExpiracao><InstituicaoFinanceira>B</InstituicaoFinanceira>"
                   "<Parcelas>3</Parcelas><UltimosQuatroDigitos>4321</UltimosQuatroDigitos><CodigoPagamento>C"
                   "</CodigoPagamento><ValorPagamento>25.50</ValorPagamento><idFila>9</idFila><Tipo>1</Tipo>"
                   "<retorno>ok</retorno></Resposta></Integrador>");
  EXPECT_EQ(r.CodigoAutorizacao, "A1");
  EXPECT_EQ(r.Parcelas, 3);
  EXPECT_EQ(r.UltimosQuatroDigitos, 4321);
  // Amounts in a reply are read with a decimal point, whatever notation the request used.
  EXPECT_DOUBLE_EQ(r.ValorPagamento, 25.5);
  EXPECT_EQ(r.IDFila, 9);
  EXPECT_EQ(r.Tipo, "1");
  EXPECT_EQ(r.Retorno, "ok");
  EXPECT_EQ(r.IntegradorResposta.Identificador, 77);
}

TEST(PagamentoValidador, APlainTextReplyBecomesTheWholeStatusOrFiscalAnswer) {
  RespostaStatusPagamento s;
  // Text that is not XML is kept whole in Retorno, and the envelope fields stay at their defaults,
  // so an Identificador of 0 marks a reply that had no envelope.
  s.SetAsXMLString("Pagamento confirmado");
  EXPECT_EQ(s.Retorno, "Pagamento confirmado");
  EXPECT_EQ(s.IntegradorResposta.Identificador, 0);
  RetornoRespostaFiscal f;
  f.SetAsXMLString("98765");
  EXPECT_EQ(f.IdRespostaFiscal, "98765");
  // The same object then reads an XML reply: the value now comes from the retorno element and
  // replaces the plain text kept before.
  f.SetAsXMLString(Envelope + "<Resposta><retorno>555</retorno></Resposta></Integrador>");
  EXPECT_EQ(f.IdRespostaFiscal, "555");
  EXPECT_EQ(f.IntegradorResposta.Codigo, "AP");
}

TEST(PagamentoValidador, LoadsAPaymentRequestFromItsFieldsAndRefusesAnIdentifierThatIsNoNumber) {
  EnviarPagamento e;
  // Loading takes flat elements named after the fields, not the Nome and Valor pairs that
  // AsXMLString writes, so a written request is no input for this form. The root name does not
  // matter here.
  e.SetAsXMLString("<x><identificador>12</identificador><chaveAcessoValidador>K</chaveAcessoValidador>"
                   "<chaveRequisicao>R</chaveRequisicao><Estabelecimento>E</Estabelecimento><CNPJ>C</CNPJ>"
                   "<SerialPOS>S</SerialPOS><IcmsBase>1.50</IcmsBase><ValorTotalVenda>25.50</ValorTotalVenda></x>");
  EXPECT_EQ(e.Identificador, 12);
  EXPECT_EQ(e.ChaveAcessoValidador, "K");
  EXPECT_EQ(e.SerialPOS, "S");
  EXPECT_DOUBLE_EQ(e.IcmsBase, 1.5);
  EXPECT_DOUBLE_EQ(e.ValorTotalVenda, 25.5);
  // An identifier is strict, unlike the IDPagamento of a reply: "1a" raises a conversion error and
  // is not reduced to 1.
  EXPECT_THROW(e.SetAsXMLString("<x><identificador>1a</identificador></x>"), platform::ConversionError);
}

TEST(PagamentoValidador, SendsAPaymentThroughTheIntegratorUnderItsSessionNumber) {
  testsupport::TempDir raiz;
  testsupport::ScopedEnv env{"CORVANEX_ROOT", raiz.path().c_str()};
  platform::FixedClock relogio{platform::DateTime(2026, 1, 2, 3, 4, 5)};
  testes::EsperaDoIntegrador espera{relogio};
  testsupport::FakeIntegrador fake{raiz / "in", raiz / "out", [](const std::string&) { return std::string(); }};
  // The fake integrator gets its turn from inside the wait for the reply, so request and answer
  // pass through the two folders without a second thread or a real delay.
  espera.aCada = [&] { fake.Processar(); };
  FyxoIntegrador integrador;
  integrador.SetPastaInput((raiz / "in").string());
  integrador.SetPastaOutput((raiz / "out").string());
  integrador.SetRelogio(relogio);
  integrador.SetEspera(espera);
  integrador.OnGetNumeroSessao = [](int32_t& n) { n = 4321; };
  std::vector<std::string> log;
  integrador.OnGravarLog = [&](const std::string& l, bool& t) {
    log.push_back(l);
    t = true;
  };
  auto e = pagamento(Chave);
  // Zeroed so that the 4321 found after the call can only have come from OnGetNumeroSessao.
  e.Identificador = 0;
  auto resposta = integrador.EnviarPagamento(e);
  EXPECT_EQ(e.Identificador, 4321);
  ASSERT_EQ(fake.comandos().size(), 1u);
  // Sending stores the session number in the request object itself. That is why writing the object
  // again afterwards gives the very text the fake received.
  EXPECT_EQ(fake.comandos()[0], e.AsXMLString());
  EXPECT_EQ(log.front(), "EnviarPagamento( " + e.AsXMLString() + " )");
  EXPECT_EQ(resposta->IntegradorResposta.Identificador, 4321);
  EXPECT_EQ(resposta->Retorno.substr(0, 10), "4321|06000");
  EXPECT_EQ(resposta->XML, integrador.UltimaResposta());
}

}  // namespace
}  // namespace fiscal::webservices
