/*
 * Checks the other document kinds that FyxoValidador handles, from cheque numbers and postal codes
 * to GTINs, driving licences and health cards. Table-driven cases go through the static call and
 * compare the whole message, where an empty one means valid. Options are set on a validator object
 * instead: type, options and document first, then Validar, then the message is read. Health cards
 * are also built from random digits by a computation kept in this file, so those expected values
 * do not come from the validator.
 */
#include <gtest/gtest.h>

#include <random>

#include "fiscal/vocabulary/fyxo_validador.h"

namespace fiscal {
namespace {

struct Caso {
  const char* doc;
  // The complete message expected, or "" when the document is valid.
  const char* msg;
};

// The complement is the state code in the CEP tests. Left empty, it asks for no particular state.
void conferir(TFyxoValTipoDocto tipo, std::initializer_list<Caso> casos,
              std::string_view complemento = {}) {
  for (const auto& c : casos)
    EXPECT_EQ(FyxoValidador::ValidarDocumento(tipo, c.doc, complemento), c.msg)
        << c.doc << " / " << complemento;
}

// Validates with ExibeDigitoCorreto set and returns the message.
std::string comDigito(TFyxoValTipoDocto tipo, std::string_view doc) {
  // A new validator for each call keeps options and results from leaking between cases. The
  // message is filled in by Validar, so it has to be read afterwards; the returned bool is not
  // needed, since the message tells the same.
  FyxoValidador v;
  v.setTipoDocto(tipo);
  v.setExibeDigitoCorreto(true);
  v.setDocumento(doc);
  v.Validar();
  return v.MsgErro();
}

TEST(OutrosDocumentos, ChequeNumber) {
  // 6x2 + 5x3 + 4x4 + 3x5 + 2x6 + 1x7 = 77, 77 mod 11 = 0 -> 0.
  conferir(docNumCheque, {{"1234560", ""},
                          {"1234561", "Número de Cheque inválido."},
                          {"12345A0", "Digite apenas os números do Cheque"}});
  // The last digit given takes no part in the sum, so 1234561 still computes 77 and the digit 0.
  EXPECT_EQ(comDigito(docNumCheque, "1234561"), "Número de Cheque inválido... Dígito correto: 0");
  // Far longer than any cheque: refused as a number, never left to the check-digit sum.
  EXPECT_EQ(FyxoValidador::ValidarDocumento(docNumCheque, std::string(100000, '9')),
            "Número de Cheque inválido.");
}

// Dots and the dash are dropped before the digits are counted. A letter gets the same message as a
// wrong length, and so does a number one digit short.
TEST(OutrosDocumentos, Pis) {
  // 3+4+0+40+42+24+5+32+9+14 = 173, 173 mod 11 = 8, 11 - 8 = 3.
  conferir(docPIS, {{"120.5641.837-3", ""},
                    {"12056418373", ""},
                    {"12056418374", "PIS inválido."},
                    {"1205641837", "PIS deve ter 11 dígitos. (Apenas números)"},
                    {"1205641837X", "PIS deve ter 11 dígitos. (Apenas números)"}});
  // The wrong last digit stays out of the sum: the first ten digits still give 173 and the digit
  // 3.
  EXPECT_EQ(comDigito(docPIS, "12056418370"), "PIS inválido... Dígito calculado: 3");
}

TEST(OutrosDocumentos, CepAndItsStateRanges) {
  conferir(docCEP, {{"01310-100", ""},
                    {"01310100", ""},
                    {"00999999", "CEP inválido !"},
                    {"78900000", "CEP inválido !"},
                    {"1310100", "CEP deve ter 8 dígitos. (Apenas números)"},
                    {"0131010A", "CEP deve ter 8 dígitos. (Apenas números)"}});
  // With a state given, a CEP outside its ranges gets the message that names the state. This holds
  // even for 78999999, which lies in the gap between MT's last CEP, 78899999, and MS's first,
  // 79000000.
  conferir(docCEP, {{"01310100", ""}, {"78999999", "CEP inválido para SP !"}}, "SP");
  conferir(docCEP, {{"01310100", "CEP inválido para RJ !"}, {"20040020", ""}}, "RJ");
  // Spaces around the state are ignored, but its case is not, as the "sp" check below shows.
  conferir(docCEP, {{"01310100", ""}}, " SP ");
  conferir(docCEP, {{"01310100", "UF inválido: XX"}}, "XX");
  conferir(docCEP, {{"01310100", "UF inválido: sp"}}, "sp");
  // AM has two ranges around RR's.
  conferir(docCEP, {{"69000000", ""}, {"69899999", ""}, {"69300000", "CEP inválido para AM !"}},
           "AM");
  conferir(docCEP, {{"76800000", ""}, {"76999999", ""}, {"78000000", "CEP inválido para RO !"}},
           "RO");
  conferir(docCEP, {{"69300000", ""}, {"69399999", ""}, {"69400000", "CEP inválido para RR !"}},
           "RR");
  // Every bound of every state.
  const struct {
    // Both bounds belong to the range. DF and GO have two rows each because their ranges
    // alternate: DF up to 72799999, GO up to 72999999, DF again up to 73699999, then GO up to
    // 76799999. AM, RO and RR are checked separately above.
    const char* de;
    const char* ate;
    const char* uf;
  } faixas[] = {{"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"},
                {"29000000", "29999999", "ES"}, {"30000000", "39999999", "MG"},
                {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
                {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"},
                {"58000000", "58999999", "PB"}, {"59000000", "59999999", "RN"},
                {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
                {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"},
                {"68900000", "68999999", "AP"}, {"69900000", "69999999", "AC"},
                {"70000000", "72799999", "DF"}, {"72800000", "72999999", "GO"},
                {"73000000", "73699999", "DF"}, {"73700000", "76799999", "GO"},
                {"77000000", "77999999", "TO"}, {"78000000", "78899999", "MT"},
                {"79000000", "79999999", "MS"}, {"80000000", "87999999", "PR"},
                {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"}};
  for (const auto& f : faixas) {
    EXPECT_EQ(FyxoValidador::ValidarDocumento(docCEP, f.de, f.uf), "") << f.de;
    EXPECT_EQ(FyxoValidador::ValidarDocumento(docCEP, f.ate, f.uf), "") << f.ate;
  }

  FyxoValidador v;
  v.setTipoDocto(docCEP);
  // The same seven digits were refused above. With the size adjusted they gain a leading zero and
  // become 01310100.
  v.setAjustarTamanho(true);
  v.setDocumento("1310100");
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
}

TEST(OutrosDocumentos, PaymentCardCountsWeightsFromTheRight) {
  conferir(docCartaoCredito,
           {{"4111111111111111", ""},
            {"4111111111111112", "Numero do Cartão Inválido."},
            {"5555555555554444", ""},
            // 15-digit card: the odd length is where counting from the left fails.
            {"378282246310005", ""},
            {"378282246310006", "Numero do Cartão Inválido."},
            {"4111 1111", "Cartão deve ter apenas Números"}});
  // By the Luhn rule, every second digit from the right is doubled, starting beside the check
  // digit: the 4 gives 8 and seven 1s give 14. The other seven 1s bring the sum to 29, and 1
  // completes it to 30.
  EXPECT_EQ(comDigito(docCartaoCredito, "4111111111111112"),
            "Numero do Cartão Inválido... Dígito calculado: 1");
}

// The last case has nine characters, so its message comes from the letter and not from the length.
// A tenth digit is accepted and ignored.
TEST(OutrosDocumentos, Suframa) {
  // 1x9 + 1x6 = 15, 15 mod 11 = 4 -> 7.
  conferir(docSuframa,
           {{"100100007", ""},
            {"1001000079", ""},  // only the first nine count
            {"100100008", "Número SUFRAMA inválido."},
            {"10010000", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
            {"10010000A", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"}});
  // In this message and in the GTIN one the full stop stays before the computed digit, while the
  // cheque, PIS, card and RENAVAM messages replace it with "...".
  EXPECT_EQ(comDigito(docSuframa, "100100008"), "Número SUFRAMA inválido. Dígito calculado: 7");
}

// The sum opens with 0x3 because the code is aligned to the right in fourteen positions, which
// puts the weight 3 beside the check digit whatever the length. 73 needs 7 to reach 80. The
// fourteen-digit 17891000315504 adds 1x3 for its indicator, and 76 needs 4.
TEST(OutrosDocumentos, Gtin) {
  // 0x3+7+8x3+9+1x3+0+0+0+3x3+1+5x3+5+0 = 73 -> 7.
  conferir(
      docGTIN,
      {{"7891000315507", ""},
       {"17891000315504", ""},
       {"036000291452", ""},
       {"96385074", ""},
       {"7891000315508", "Código GTIN inválido."},
       {"78910003155", "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
       {"789100031550A", "Código GTIN inválido, o código GTIN deve conter somente números."}});
  EXPECT_EQ(comDigito(docGTIN, "7891000315508"), "Código GTIN inválido. Dígito calculado: 7");
  // The dedicated function must agree with the general call on the same code.
  EXPECT_EQ(FyxoValidador::ValidarGTIN("7891000315507"), "");
}

TEST(OutrosDocumentos, GtinPrefix) {
  EXPECT_EQ(FyxoValidador::ValidarPrefixoGTIN("7891000315507"), "");
  EXPECT_EQ(FyxoValidador::ValidarPrefixoGTIN("96385074"), "");        // GTIN-8: its own 963
  EXPECT_EQ(FyxoValidador::ValidarPrefixoGTIN("036000291452"), "");    // 003, GS1 US
  EXPECT_EQ(FyxoValidador::ValidarPrefixoGTIN("17891000315504"), "");  // after the indicator: 789
  // 0x3 + 1 + 4x3 = 13 -> 7; prefix 140 has no range.
  EXPECT_EQ(FyxoValidador::ValidarPrefixoGTIN("1400000000007"),
            "Prefixo \"140\" do GTIN \"1400000000007\" informado inválido");
  // Both the check digit and the prefix are wrong here, and the check digit is reported, so it is
  // tested first.
  EXPECT_EQ(FyxoValidador::ValidarPrefixoGTIN("1400000000008"), "Código GTIN inválido.");
}

TEST(OutrosDocumentos, GtinPrefixRangesAsPublished) {
  // GTIN-13s of each prefix followed by zeros and their check digit: the bounds of published
  // ranges pass, the prefixes in the gaps between them do not.
  const struct {
    // The check digit has to be right, or the prefix would not be reached. For prefix 139: 1 + 3x3
    // + 9 = 19, and 1 completes it to 20.
    const char* gtin;
    // An int drops leading zeros, so 019 is held as 19. That does no harm, because the number goes
    // into the message of refused prefixes alone, and those listed here have three digits.
    int prefixo;
    bool valido;
  } casos[] = {
      {"0190000000008", 19, true},    // GS1 US, 0-19
      {"1390000000001", 139, true},   // GS1 US, 60-139
      {"1990000000003", 199, false},  // nothing between 140 and 199
      {"2000000000008", 200, true},   // restricted circulation, 200-299
      {"3790000000007", 379, true},   // GS1 France, 300-379
      {"3810000000002", 381, false},  // between 380 and 383
      {"3830000000000", 383, true},
      {"4410000000003", 441, false},  // after 400-440
      {"4500000000001", 450, true},   // 450-459
      {"4700000000005", 470, true},
      {"4720000000003", 472, false},  // between 471 and 474
      {"7890000000000", 789, true},   // GS1 Brasil, 789-790
      {"7900000000006", 790, true},
      {"7910000000005", 791, false},
      {"9500000000006", 950, true},   // GS1 Global Office
      {"9520000000004", 952, false},
      {"9760000000004", 976, false},
      {"9770000000003", 977, true},   // ISSN
      {"9850000000002", 985, false},  // after the coupon ranges 981-984
      {"9900000000004", 990, true},   // coupons, 990-999
      {"9990000000005", 999, true},
  };
  for (const auto& c : casos) {
    const std::string esperado = c.valido ? "" : "Prefixo \"" + std::to_string(c.prefixo) +
                                                     "\" do GTIN \"" + c.gtin +
                                                     "\" informado inválido";
    EXPECT_EQ(FyxoValidador::ValidarPrefixoGTIN(c.gtin), esperado) << c.gtin;
  }
}

TEST(OutrosDocumentos, Renavam) {
  // 0x3+1x2+2x9+3x8+4x7+5x6+6x5+7x4+8x3+9x2 = 202; 2020 mod 11 = 7.
  conferir(docRenavam, {{"01234567897", ""},
                        {"01234567898", "RENAVAM inválido."},
                        {"1234567897", "RENAVAM deve ter 11 dígitos. (Apenas números)"}});
  // The final 0 given is left out of the sum, so the ten digits before it still give 7.
  EXPECT_EQ(comDigito(docRenavam, "01234567890"), "RENAVAM inválido... Dígito calculado: 7");
  FyxoValidador v;
  v.setTipoDocto(docRenavam);
  // The same ten digits were refused above for their length. Adjusting the size puts back the
  // leading zero, which gives 01234567897.
  v.setAjustarTamanho(true);
  v.setDocumento("1234567897");
  EXPECT_TRUE(v.Validar()) << v.MsgErro();
}

TEST(OutrosDocumentos, Email) {
  conferir(docEmail, {{"fulano@empresa.com.br", ""},
                      {"ab@c.com", ""},  // exactly eight characters
                      {"  fulano@empresa.com.br  ", ""},
                      {"a@b.com", "e-mail não pode conter menos do que 8 caracteres!"},
                      {"@empresa.com", "e-mail inválido!"},
                      {"fulano@empresa.com.", "e-mail inválido!"},
                      {".fulano@empresa.com", "e-mail inválido!"},
                      {"fulano..x@empresa.com", "e-mail inválido!"},
                      {"fulano@x@empresa.com", "e-mail inválido!"},
                      {"fulano.@empresa.com", "e-mail inválido!"},
                      {"fulano@.empresa.com", "e-mail inválido!"},
                      {"fulano@empresacom", "e-mail inválido!"},
                      {"joão@empresa.com", "e-mail inválido!"},
                      {"fulano de tal@empresa.com", "e-mail inválido!"},
                      {"fulano#1@empresa.com", "e-mail inválido!"},
                      {"fulano.empresa.com", "e-mail inválido!"}});
}

// The nine digits are weighed 9 to 1 for the first check digit and 1 to 9 for the second. For
// 100000001 both sums are 10; without the reduction by 2 the second digit would be 0, which is the
// refused 10000000100. Repeated digits need their own check: nine 2s sum to 90 both ways, 90 mod
// 11 = 2, so 22222222222 would fit.
TEST(OutrosDocumentos, Cnh) {
  // 165 mod 11 = 0 -> 0; 285 mod 11 = 10 -> above 9 -> 0.
  // 100000001: sum1 = 10 -> first digit 0 and the second lowered by 2: 10 - 2 = 8.
  conferir(docCNH, {{"12345678900", ""},
                    {"10000000108", ""},
                    {"10000000100", "C.N.H. Inválida !!"},
                    {"12345678901", "C.N.H. Inválida !!"},
                    {"22222222222", "C.N.H. não deve conter números repetidos !"},
                    {"1234567890", "C.N.H. deve ter 11 dígitos. (Apenas números)"}});
}

// Accepts the older ABC1234 pattern as well as ABC1D23, in either case. A dash is dropped before
// counting, but a space is not, so "ABC 1D23" is refused.
TEST(OutrosDocumentos, MercosulPlate) {
  conferir(docPlacaMercosul,
           {{"ABC1D23", ""},
            {"abc1234", ""},
            {"ABC-1D23", ""},
            {"AB1D23", "Placa deve ter 7 dígitos. (Somente letras e números)"},
            {"ABC 1D23", "Placa deve ter 7 dígitos. (Somente letras e números)"}});
}

// A definitive card as the health ministry issues it: the PIS-like eleven digits, then "000" and
// a modulo-11 digit, or "001" and the digit of the sum plus 2 when the first digit would be 10.
std::string cartaoDefinitivo(const std::string& base) {
  int soma = 0;
  // The eleven digits get the weights 15 down to 5, which leaves 4 to 1 for the suffix. The base
  // must have at least eleven digits.
  for (int i = 0; i < 11; ++i) soma += (base[i] - '0') * (15 - i);
  int dv = 11 - soma % 11;
  // Remainder 0 gives 11, which is written as 0. Remainder 1 gives 10, which does not fit one
  // digit and leads to the branch below.
  if (dv == 11) dv = 0;
  if (dv == 10) {
    // The 1 of "001" stands in the fourteenth position, whose weight is 2. This branch starts from
    // remainder 1, so adding 2 makes it 3 and the digit comes out as 11 - 3 = 8.
    soma += 2;
    dv = 11 - soma % 11;
    return base + "001" + std::to_string(dv);
  }
  return base + "000" + std::to_string(dv);
}

TEST(OutrosDocumentos, HealthCardUsesTheOfficialWeightedSum) {
  const std::string msg = "O número do Cartão Nacional do SUS informado é inválido!";
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(0, 9);
  int comSufixo001 = 0;
  for (int n = 0; n < 300; ++n) {
    // Alternates between the two first digits of definitive cards, 1 and 2; the ten digits after
    // it are random.
    std::string base(1, n % 2 ? '1' : '2');
    for (int i = 0; i < 10; ++i) base += static_cast<char>('0' + d(rng));
    const std::string cns = cartaoDefinitivo(base);
    if (cns.compare(11, 3, "001") == 0) {
      ++comSufixo001;
      // The same number with "000" and a 0 is no card: the old rule accepted it.
      EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, base + "0000"), msg) << base;
    }
    EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, cns), "") << cns;
    std::string errado = cns;
    // The last digit weighs 1, so raising it by one, or turning 9 into 0, moves the weighted sum
    // by 1 or by -9. In both cases it stops being a multiple of 11.
    errado[14] = static_cast<char>('0' + (errado[14] - '0' + 1) % 10);
    EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, errado), msg) << errado;
  }
  // The suffix "001" comes up for about one base in eleven. Without this count the loop could pass
  // without having met it.
  EXPECT_GT(comSufixo001, 0);

  // Provisional cards (7, 8, 9): the fifteen digits weighed 15..1 sum to a multiple of 11.
  // 7 x 15 = 105 and 105 + 5 x 1 = 110.
  EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, "700000000000005"), "");
  EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, "700000000000006"), msg);
  // 8 x 15 = 120 and 120 + 1 x 1 = 121 = 11 x 11.
  EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, "800000000000001"), "");
  // 3 starts neither kind of card, and its sum, 3 x 15 = 45, is no multiple of 11 either.
  EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, "300000000000000"), msg);
  EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, "70000000000005"),
            "O número do Cartão Nacional do SUS deve ter 15 dígitos");
  // Fifteen characters, but one is a letter, and that gets the message about length.
  EXPECT_EQ(FyxoValidador::ValidarDocumento(docCNS, "7000000000000A5"),
            "O número do Cartão Nacional do SUS deve ter 15 dígitos");
}

TEST(OutrosDocumentos, DefinitiveHealthCardIsRebuiltFromItsFirstElevenDigits) {
  // The first eleven digits weighed 15..5 give the card's last four: "000" and 11 - remainder
  // (0 for remainder 0), or, when that would be 10, "001" and 11 - ((sum + 2) mod 11).
  const char* msg = "O número do Cartão Nacional do SUS informado é inválido!";
  // The bases are nearly all zeros, so the sums can be followed by hand. In 100000010000018 the
  // two leading 1s weigh 15 and 8, and 23 mod 11 = 1 calls for "001" and the digit 8. The same
  // base with "0000" is the last refused row.
  conferir(docCNS, {
                       {"100000000000007", ""},  // 15: remainder 4 -> 7
                       {"200000000000003", ""},  // 30: remainder 8 -> 3
                       {"100000001000000", ""},  // 15 + 7 = 22: remainder 0 -> 0
                       {"100000000100001", ""},  // 15 + 6 = 21: remainder 10 -> 1
                       {"100000010000018", ""},  // 15 + 8 = 23: remainder 1 -> 25 -> 3 -> 8
                       // The fifteen digits weighed 15..1 sum to a multiple of 11, but these
                       // are not the cards their first eleven digits give.
                       {"100000000001003", msg},  // 15 + 4 + 3 = 22
                       {"100000000000031", msg},  // 15 + 6 + 1 = 22
                       {"100000001001007", msg},  // 22 + 4 + 7 = 33
                       {"100000010000000", msg},  // remainder 1 written as "0000"
                   });
}

TEST(OutrosDocumentos, ShowingTheDigitNeverChangesTheResult) {
  for (const char* doc : {"1234560", "1234561"}) {
    // Two validators that differ in nothing but the option. One document is valid and the other is
    // not, so the option must neither cause an error nor hide one.
    FyxoValidador com, sem;
    for (auto* v : {&com, &sem}) {
      v->setTipoDocto(docNumCheque);
      v->setDocumento(doc);
    }
    com.setExibeDigitoCorreto(true);
    EXPECT_EQ(com.Validar(), sem.Validar()) << doc;
  }
}

}  // namespace
}  // namespace fiscal
