// What the till decides rather than shows, asked with values alone: the customer's document, the
// quantity typed, the split's text and the uncertain sales F9 asks about. One row per case, each
// saying why; the till's own tests run the same rules through the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/pdv/venda_pdv.h"
#include "platform/typed_field.h"

namespace {

TEST(RegrasVendaPdv, TheCustomersDocumentIsACpfUpToElevenCharactersAndACnpjAbove) {
  const std::string cpfTamanho = "Preenchimento inválido! Informe um valor composto de 11 dígitos.";
  const std::string cnpjTamanho = "Preenchimento inválido! Informe um valor composto de 14 dígitos.";
  const struct {
    const char* porque;
    std::string documento;
    bool valido;
    std::string erroDoDocumento, recusa;
  } casos[] = {
      {"a valid CPF", "39053344705", true, "", ""},
      {"a valid CNPJ", "11444777000161", true, "", ""},
      // The check digits are the check's own refusal, told before the till's.
      {"a CPF with a wrong check digit", "39053344706", false, "CPF inválido! Informe um CPF correto.",
       VendaPdv::kMsgCpfInvalido},
      {"a CNPJ with a wrong check digit", "11444777000162", false, "CNPJ inválido! Informe um CNPJ correto.",
       VendaPdv::kMsgCnpjInvalido},
      // Eleven characters or fewer are read as a CPF, whatever their count.
      {"ten digits are a CPF too short", "3905334470", false, cpfTamanho, VendaPdv::kMsgCpfInvalido},
      {"twelve digits are a CNPJ too short", "114447770001", false, cnpjTamanho, VendaPdv::kMsgCnpjInvalido},
      {"fifteen digits are a CNPJ too long", "114447770001610", false, cnpjTamanho, VendaPdv::kMsgCnpjInvalido},
      // Punctuation is no typed document: refused without the check's text (it would throw on it).
      {"a CPF with its dots and dash", "390.533.447-05", false, "", VendaPdv::kMsgCnpjInvalido},
      {"a short text with a letter", "3905x", false, "", VendaPdv::kMsgCpfInvalido},
      // An empty box names no one and refuses nothing: the till leaves the box alone.
      {"an empty box", "", false, "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const VendaPdv::Identificacao id = VendaPdv::identificarCliente(c.documento);
    EXPECT_EQ(id.valido, c.valido);
    EXPECT_EQ(id.erroDoDocumento, c.erroDoDocumento);
    EXPECT_EQ(id.recusa, c.recusa);
  }
}

TEST(RegrasVendaPdv, AQuantityKeepsAtMostFourDecimals) {
  const struct {
    const char* porque;
    std::string digitado;
    double quantidade;  // < 0: refused
  } casos[] = {
      {"a whole quantity", "3", 3},
      {"grams of a product sold by the kilo", "0,125", 0.125},
      {"four decimals, the layout's qCom", "1,2345", 1.2345},
      // Trailing zeros add no precision: they are not counted.
      {"four decimals and trailing zeros", "1,234500", 1.2345},
      // A fifth decimal would be rounded away by the document: refused, never rounded.
      {"five decimals", "1,23456", -1},
      {"no number", "um", -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    if (c.quantidade < 0) {
      try {
        VendaPdv::lerQuantidade("Quantidade", c.digitado);
        ADD_FAILURE() << "accepted";
      } catch (const platform::FieldError& e) {
        EXPECT_EQ(e.caption(), "Quantidade");
        EXPECT_EQ(std::string(e.what()), platform::invalidValueMessage("Quantidade", c.digitado));
      }
    } else {
      EXPECT_DOUBLE_EQ(VendaPdv::lerQuantidade("Quantidade", c.digitado), c.quantidade);
    }
  }
}

TEST(RegrasVendaPdv, TheSplitsTextNamesEachPaymentInTheOrderEntered) {
  const struct {
    const char* porque;
    std::vector<std::pair<std::string, double>> pagamentos;
    std::string texto;
  } casos[] = {
      {"no payment: the type box shows instead", {}, ""},
      {"one payment", {{"Dinheiro", 10}}, "Pagamento dividido: Dinheiro 10,00"},
      {"two payments in the order entered",
       {{"Cartão de Crédito", 1234.5}, {"Dinheiro", 0.5}},
       "Pagamento dividido: Cartão de Crédito 1.234,50 + Dinheiro 0,50"},
      // An amount is shown to the cent, as the split stored it.
      {"an amount with a fraction of a cent", {{"PIX", 10.006}}, "Pagamento dividido: PIX 10,01"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(VendaPdv::textoDosPagamentos(c.pagamentos), c.texto);
  }
}

TEST(RegrasVendaPdv, F9AsksOnlyAboutUncertainSalesNotYetAnsweredInTheWindow) {
  const struct {
    const char* porque;
    std::vector<long long> marcadas, respondidas, perguntar;
  } casos[] = {
      {"none marked", {}, {7}, {}},
      {"one marked, never answered", {7}, {}, {7}},
      // Answered "Sim" once in this window, a sale is not asked about again.
      {"the marked sale answered already", {7}, {7}, {}},
      {"a new one beside one answered, oldest first", {5, 7, 9}, {7}, {5, 9}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(VendaPdv::incertasAPerguntar(c.marcadas, c.respondidas), c.perguntar);
  }
  EXPECT_EQ(VendaPdv::textoVendasSemConfirmacao({"41", "42"}),
            "NFC-e sem confirmação da SEFAZ: nº 41, 42. Use \"Transmitir para SEFAZ\" na lista de NFC-e.");
  // Sales whose numbers could not be read are still told, without numbers.
  EXPECT_EQ(VendaPdv::textoVendasSemConfirmacao({}),
            "NFC-e sem confirmação da SEFAZ: nº . Use \"Transmitir para SEFAZ\" na lista de NFC-e.");
}

}  // namespace
