/*
 * Tests the document validator, both as an object with settings and through its static shortcuts.
 * An object takes a kind and a text, cleans the text of ignored characters, and on Validar()
 * checks it, leaving a message and the computed check digits behind. Setting a different text
 * discards the earlier result, so Validar() has to be called again. The shortcuts return the
 * message itself, and an empty message means the document is valid. Expected messages are compared
 * in full, so accents, spacing and punctuation count.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "fiscal/vocabulary/fyxo_validador.h"

namespace fiscal {
namespace {

std::string validar(TFyxoValTipoDocto tipo, std::string_view doc, std::string_view compl_ = {}) {
  return FyxoValidador::ValidarDocumento(tipo, doc, compl_);
}

TEST(FyxoValidador, NewValidatorAndTheDocumentSetter) {
  FyxoValidador v;
  EXPECT_EQ(v.TipoDocto(), docCPF);
  EXPECT_EQ(v.IgnorarChar(), "./-");
  EXPECT_EQ(v.MsgErro(), "");
  v.setDocumento("529.982.247-25");
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  // The cleaned text can be read before Validar() has run.
  EXPECT_EQ(v.DoctoValidado(), "52998224725");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "");
  // First digit: the weights 10 down to 2 give 295, 295 mod 11 = 9, 11 - 9 = 2. Second: the
  // weights 11 down to 2, now including that 2, give 347, 347 mod 11 = 6, 11 - 6 = 5.
  EXPECT_EQ(v.DigitoCalculado(), "25");
  v.setDocumento("529.982.247-25");  // the same text changes nothing
  EXPECT_EQ(v.MsgErro(), "");
  EXPECT_EQ(v.DigitoCalculado(), "25");
  v.setDocumento("11144477735");
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  EXPECT_EQ(v.DigitoCalculado(), "");
}

TEST(FyxoValidador, EmptyDocumentNamesItsKind) {
  const std::vector<std::pair<TFyxoValTipoDocto, std::string>> nomes = {
      {docCPF, "CPF"},
      {docCNPJ, "CNPJ"},
      {docUF, "UF"},
      {docInscEst, "Inscrição Estadual"},
      {docNumCheque, "Número de Cheque"},
      {docPIS, "PIS"},
      {docCEP, "CEP"},
      {docCartaoCredito, "Número de Cartão"},
      {docSuframa, "SUFRAMA"},
      {docGTIN, "GTIN"},
      {docRenavam, "Renavam"},
      {docEmail, "E-Mail"},
      {docCNH, "Carteira Nacional de Habilitação"},
      {docPrefixoGTIN, "Prefixo do Código GTIN"},
      {docCAEPF, "CAEPF"},
      {docPlacaMercosul, "Placa"},
      {docCNS, "Número Cartão Nacional do SUS"},
  };
  for (const auto& [tipo, nome] : nomes) {
    EXPECT_EQ(validar(tipo, ""), nome + " não pode ser vazio.");
    EXPECT_EQ(validar(tipo, "   "), nome + " não pode ser vazio.") << nome;
    // Only e-mail addresses keep the ignored characters.
    if (tipo != docEmail) {
      // Dropping the ignored characters leaves only blanks, which count as empty just as in the
      // line above.
      EXPECT_EQ(validar(tipo, " ./- "), nome + " não pode ser vazio.") << nome;
    }
  }
}

TEST(FyxoValidador, EmptyIsValidWhenAllowedAndNoHandlerIsCalled) {
  FyxoValidador v;
  int chamadas = 0;
  v.setOnMsgErro([&](const std::string&) { ++chamadas; });
  // Without this setting an empty document is a failure, so the handler would be called.
  v.setPermiteVazio(true);
  v.setDocumento("");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(chamadas, 0);
}

TEST(FyxoValidador, FailureCallsTheHandlerThenRaisesWhenAsked) {
  FyxoValidador v;
  std::vector<std::string> vistas;
  v.setOnMsgErro([&](const std::string& m) { vistas.push_back(m); });
  v.setDocumento("52998224724");
  EXPECT_FALSE(v.Validar());
  ASSERT_EQ(vistas.size(), 1u);
  EXPECT_EQ(vistas[0], "CPF inválido.");
  // With exceptions on, the handler still runs first, which is why two messages have been seen
  // after the catch. The setting persists, yet the valid document at the end returns true without
  // raising.
  v.setRaiseExcept(true);
  try {
    v.Validar();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "CPF inválido.");
  }
  EXPECT_EQ(vistas.size(), 2u);
  v.setDocumento("52998224725");
  EXPECT_TRUE(v.Validar());
}

TEST(FyxoValidador, KindOutsideTheEnumerationRaises) {
  FyxoValidador v;
  // An unknown kind raises even though setRaiseExcept was never called: it is an error of the
  // caller, not an invalid document. The text is not empty, so the answer cannot come from the
  // check for empty documents.
  v.setTipoDocto(static_cast<TFyxoValTipoDocto>(99));
  v.setDocumento("1");
  try {
    v.Validar();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Tipo de documento informado inválido!");
  }
}

TEST(FyxoValidador, Cpf) {
  // Eleven equal digits need a rule and message of their own because they can satisfy the
  // arithmetic: for all ones, 54 mod 11 = 10 gives 1, then 65 mod 11 = 10 gives 1 again. Blanks
  // inside the number are not among the ignored characters, so they make the text too long.
  const struct {
    const char* doc;
    const char* msg;
  } casos[] = {
      {"529.982.247-25", ""},
      {"111.444.777-35", ""},  // 162 mod 11 = 8 -> 3; 204 mod 11 = 6 -> 5
      {"52998224726", "CPF inválido."},
      {"52998224715", "CPF inválido."},
      {"11111111111", "CPF inválido !"},
      {"000.000.000-00", "CPF inválido !"},
      {"5299822472", "CPF deve ter 11 dígitos. (Apenas números)"},
      {"529982247251", "CPF deve ter 11 dígitos. (Apenas números)"},
      {"5299822472A", "CPF deve ter 11 dígitos. (Apenas números)"},
      {"529 982 247 25", "CPF deve ter 11 dígitos. (Apenas números)"},
  };
  for (const auto& c : casos) EXPECT_EQ(FyxoValidador::ValidarCPF(c.doc), c.msg) << c.doc;
}

TEST(FyxoValidador, CpfPaddingAndComputedDigits) {
  FyxoValidador v;
  // Ten digits fail on length until padding is on; then a zero goes in front. The last digit also
  // shows the overflow case: 210 mod 11 = 1, and 11 - 1 = 10 is written as 0.
  v.setDocumento("1234567890");  // 012.345.678-90
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");
  v.setAjustarTamanho(true);
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
  EXPECT_EQ(v.DoctoValidado(), "01234567890");
  v.setExibeDigitoCorreto(true);
  v.setDocumento("52998224700");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF inválido... Dígito calculado: 25");
}

TEST(FyxoValidador, Cnpj) {
  // Fourteen zeros would pass the arithmetic, since a sum of 0 gives the digits 00, so they are
  // refused separately. The last two rows do have 14 characters; it is the blank or the # that
  // fails them, with the same message as a wrong length.
  const struct {
    const char* doc;
    const char* msg;
  } casos[] = {
      {"11.222.333/0001-81", ""},
      {"11222333000181", ""},
      // Alphanumeric: A..E weigh 17..21; 459 mod 11 = 8 -> 3; 424 mod 11 = 6 -> 5.
      {"12.ABC.345/01DE-35", ""},
      {"12abc34501de35", ""},  // cleaning upper-cases the letters
      {"12ABC34501DE36", "CNPJ inválido."},
      {"11222333000182", "CNPJ inválido."},
      {"00000000000000", "CNPJ inválido."},
      {"1122233300018", "CNPJ deve ter 14 dígitos. (Apenas números)"},
      {"11222333 00181", "CNPJ deve ter 14 dígitos. (Apenas números)"},
      {"11222333#00181", "CNPJ deve ter 14 dígitos. (Apenas números)"},
  };
  for (const auto& c : casos) EXPECT_EQ(FyxoValidador::ValidarCNPJ(c.doc), c.msg) << c.doc;

  FyxoValidador v;
  v.setTipoDocto(docCNPJ);
  v.setExibeDigitoCorreto(true);
  v.setDocumento("11222333000100");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CNPJ inválido... Digito calculado: 81");
}

TEST(FyxoValidador, Caepf) {
  // 000000000010: DV 8 and 2 as for a CNPJ, 82 + 12 = 94.
  // 000000000001: DV 9 and 1, 91 + 12 = 103, written 03.
  EXPECT_EQ(validar(docCAEPF, "000.000.000/010-94"), "");
  EXPECT_EQ(validar(docCAEPF, "00000000000103"), "");
  // 91 are the digits before 12 is added, so an unshifted pair is refused. For twelve zeros the
  // sum is 0 + 12 = 12, which 00 does not match either.
  EXPECT_EQ(validar(docCAEPF, "00000000000191"), "CAEPF inválido.");
  EXPECT_EQ(validar(docCAEPF, "00000000000000"), "CAEPF inválido.");
  EXPECT_EQ(validar(docCAEPF, "0000000001094A"), "CAEPF deve ter 14 dígitos. (Apenas números)");
  FyxoValidador v;
  v.setTipoDocto(docCAEPF);
  v.setExibeDigitoCorreto(true);
  v.setDocumento("00000000000100");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CAEPF inválido... Digito calculado: 03");
  v.setAjustarTamanho(true);
  // Padding fills up to 14 digits, giving 00000000001094, the first number of this test.
  v.setDocumento("1094");
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
}

TEST(FyxoValidador, StateAbbreviation) {
  EXPECT_EQ(validar(docUF, "SP"), "");
  EXPECT_EQ(validar(docUF, "sp"), "");  // the cleaning upper-cases it
  // EX is accepted although it is not one of the 27 states and UFtoCUF gives -1 for it.
  EXPECT_EQ(validar(docUF, "EX"), "");
  EXPECT_EQ(validar(docUF, "XX"), "UF inválido: XX");
  EXPECT_EQ(validar(docUF, "S"), "UF inválido: S");
  // A text holding two abbreviations is no abbreviation.
  EXPECT_EQ(validar(docUF, "AC,AL"), "UF inválido: AC,AL");
  EXPECT_EQ(validar(docUF, ",AC"), "UF inválido: ,AC");
}

TEST(FyxoValidador, CnpjOrCpfByTheNumberOfDigits) {
  EXPECT_EQ(FyxoValidador::ValidarCNPJouCPF("11.222.333/0001-81"), "");
  EXPECT_EQ(FyxoValidador::ValidarCNPJouCPF("529.982.247-25"), "");
  // Twelve digits are judged as a CNPJ and ten as a CPF, so the length message names the kind that
  // the count selected.
  EXPECT_EQ(FyxoValidador::ValidarCNPJouCPF("112223330001"),
            "CNPJ deve ter 14 dígitos. (Apenas números)");
  EXPECT_EQ(FyxoValidador::ValidarCNPJouCPF("5299822472"),
            "CPF deve ter 11 dígitos. (Apenas números)");
}

TEST(FyxoValidador, IgnoredCharactersAreConfigurable) {
  FyxoValidador v;
  // Adding the blank to the list makes the spaced number valid, which the default list refuses.
  // With an empty list the dots and the hyphen stay in the text and break the length.
  v.setIgnorarChar("./- ");
  v.setDocumento(" 529 982 247 25 ");
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
  v.setIgnorarChar("");
  v.setDocumento("529.982.247-25");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");
}

}  // namespace
}  // namespace fiscal
