/*
 * Checks the functions that build, read, validate and display the 44-digit access key of a fiscal
 * document. Most tests build a key with GerarChaveAcesso or assemble 43 digits by hand, then
 * compare what the Extrair readers and ValidarChave say about it. The check digit is recomputed by
 * a helper local to the tests, so an error in the library's own digit cannot confirm itself.
 * Positions named in comments and case names count from 1, while substr and index expressions
 * count from 0: the numeric code at positions 36-43 is substr(35, 8).
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "platform/text.h"

namespace fiscal {
namespace {

using platform::DateTime;

// The check digit computed here on its own: weights 2..9 from the rightmost digit, modulo 11,
// 0 for the remainders 0 and 1.
int digitoIndependente(const std::string& corpo43) {
  int soma = 0;
  int peso = 2;
  for (auto it = corpo43.rbegin(); it != corpo43.rend(); ++it) {
    soma += (*it - '0') * peso;
    // The weight runs 2, 3, ... 9 and then starts again at 2, so the ninth digit from the right
    // weighs 2 like the first.
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  // A remainder of 4 gives 11 - 4 = 7. Remainders 0 and 1 would give 11 and 10, which do not fit
  // in one digit, so both are written 0.
  return resto < 2 ? 0 : 11 - resto;
}

// Completes a hand-made body with its correct digit. A refusal by ValidarChave then comes from the
// field that was altered and not from a stale check digit. The body must hold only digits, since
// each character is weighed as its distance from '0'.
std::string comDigito(const std::string& corpo43) {
  return corpo43 + std::to_string(digitoIndependente(corpo43));
}

// One issuer and document with the values expected back. The document appears three times because
// it changes form: a CPF "529.982.247-25" fills the 14-digit field as "00052998224725" and is read
// back as "52998224725", without punctuation or padding.
struct CasoChave {
  const char* nome;
  int uf;
  DateTime emissao;
  const char* documento;    // as the issuer record holds it
  const char* campoDoc;     // key positions 7-20
  const char* docExtraido;  // what ExtrairCNPJCPFChaveAcesso gives back
  int serie;
  int numero;
  int tpEmis;
  int codigo;
  int modelo;
};

// The CPF rows need their series, 920 and 910: the reader decides from model and series whether
// the 14-digit field holds a CPF. With series 1 the same field would come back as 14 digits.
const CasoChave kCasos[] = {
    {"NF-e of a CNPJ issuer", 35, DateTime(2024, 1, 15), "11.222.333/0001-81", "11222333000181",
     "11222333000181", 1, 123, 1, 12345678, 55},
    {"NFC-e of a CNPJ issuer", 33, DateTime(2025, 12, 31, 23, 59), "11222333000181", "11222333000181",
     "11222333000181", 2, 987654321, 9, 40302010, 65},
    {"NF-e of a CPF issuer, series 920", 41, DateTime(2024, 7, 1), "529.982.247-25", "00052998224725",
     "52998224725", 920, 1, 1, 7654321, 55},
    {"NFC-e of a CPF issuer, series 910", 43, DateTime(2023, 3, 9), "52998224725", "00052998224725",
     "52998224725", 910, 45, 1, 99, 65},
};

TEST(ChaveAcesso, BuiltKeysCarryEveryFieldAndAnIndependentlyCheckedDigit) {
  for (const auto& c : kCasos) {
    SCOPED_TRACE(c.nome);
    // The last argument, -1, leaves out the site digit, so the code keeps all eight places.
    const std::string chave = GerarChaveAcesso(c.uf, c.emissao, c.documento, c.serie, c.numero,
                                               c.tpEmis, c.codigo, c.modelo, -1);
    ASSERT_EQ(chave.size(), 44u);
    char esperado[64];
    // The widths add up to 43: 2 + 2 + 2 + 14 + 2 + 3 + 9 + 1 + 8. Year 2024 is written "24" and
    // code 99 becomes "00000099".
    std::snprintf(esperado, sizeof esperado, "%02d%02d%02d%s%02d%03d%09d%d%08d", c.uf,
                  c.emissao.date.year % 100, c.emissao.date.month, c.campoDoc, c.modelo, c.serie,
                  c.numero, c.tpEmis, c.codigo);
    EXPECT_EQ(chave.substr(0, 43), esperado);
    EXPECT_EQ(chave[43] - '0', digitoIndependente(chave.substr(0, 43)));
    EXPECT_TRUE(ValidarChave(chave));

    // Every reader gives the fields back, from the bare key and from the Id "NFe" + key.
    for (const std::string& texto : {chave, "NFe" + chave}) {
      // The numeric readers return integers, so padding is lost: series "001" reads as 1. The
      // model and the document come back as text.
      EXPECT_EQ(ExtrairUFChaveAcesso(texto), c.uf);
      EXPECT_EQ(ExtrairModeloChaveAcesso(texto), std::to_string(c.modelo));
      EXPECT_EQ(ExtrairSerieChaveAcesso(texto), c.serie);
      EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(texto), c.tpEmis);
      EXPECT_EQ(ExtrairCodigoChaveAcesso(texto), c.codigo);
      EXPECT_EQ(ExtrairDigitoChaveAcesso(texto), chave[43] - '0');
      EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(texto), c.docExtraido);
      EXPECT_TRUE(ValidarChave(texto));
    }
  }
}

// The NF-e writer reads the numeric code back from the Id "NFe" + key. Read from the text as
// written, the "model" would be key positions 18-19, inside the issuer's document: issuers whose
// document has "59", "62", "66" or "99" there got back a code cut to six or seven digits that no
// longer matched their key.
TEST(ChaveAcesso, NumericCodeReadBackFromTheIdMatchesTheKeyWhateverTheIssuerDocument) {
  // Series 920 makes the CPF rows read as CPF under both models. The CNPJ rows use series 1, which
  // keeps all 14 digits.
  struct Caso {
    const char* documento;
    int serie;
  };
  const Caso casos[] = {
      {"123.456.025-97", 920},      // CPF whose digits 9-10 are "59"
      {"123.456.006-24", 920},      // CPF with "62" there
      {"11.222.333/0099-95", 1},    // CNPJ with "99" there
      {"11.222.333/0085-90", 1},    // CNPJ with "59" there
  };
  for (const auto& c : casos) {
    for (int modelo : {55, 65}) {
      SCOPED_TRACE(std::string(c.documento) + " model " + std::to_string(modelo));
      const std::string chave =
          GerarChaveAcesso(35, DateTime(2024, 5, 2), c.documento, c.serie, 321, 1, 87654321, modelo);
      const std::string id = "NFe" + chave;
      EXPECT_EQ(ExtrairCodigoChaveAcesso(id), 87654321);
      EXPECT_EQ(chave.substr(35, 8), "87654321");
      EXPECT_EQ(ExtrairDigitoChaveAcesso(id), chave[43] - '0');
      EXPECT_EQ(ExtrairModeloChaveAcesso(id), std::to_string(modelo));
      EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(id), std::string(platform::onlyDigits(c.documento)));
      EXPECT_TRUE(ValidarChave(id));
    }
  }
}

TEST(ChaveAcesso, CodeMinusTwoMeansZeroWhileMinusOneAndZeroDrawACode) {
  const std::string zero = GerarChaveAcesso(35, DateTime(2024, 1, 1), "11222333000181", 1, 5, 1, -2);
  EXPECT_EQ(zero.substr(35, 8), "00000000");
  for (int codigo : {-1, 0}) {
    // The code is drawn at random, so one key proves little; 50 draws for each argument make a
    // forbidden code more likely to show up.
    for (int i = 0; i < 50; ++i) {
      const std::string chave = GerarChaveAcesso(35, DateTime(2024, 1, 1), "11222333000181", 1,
                                                 12345678, 1, codigo);
      // stoi drops leading zeros, so the width 8 has to be passed separately for the rule to see
      // the code as it stands in the key.
      const int sorteado = std::stoi(chave.substr(35, 8));
      EXPECT_TRUE(ValidarCodigoDFe(sorteado, 12345678, 8)) << sorteado;
      EXPECT_EQ(chave[43] - '0', digitoIndependente(chave.substr(0, 43)));
    }
  }
}

TEST(ChaveAcesso, SiteDigitPrecedesASevenDigitCodeAndLongFieldsKeepTheirLeftmostDigits) {
  const std::string site = GerarChaveAcesso(35, DateTime(2024, 1, 1), "11222333000181", 1, 5, 1,
                                            12345678, 55, 4);
  // Position 35 is the emission type 1, followed by site digit 4 and the code cut to seven places:
  // 12345678 becomes "1234567". The tenth character is the check digit.
  EXPECT_EQ(site.substr(34, 10), "14" "1234567" + std::to_string(digitoIndependente(site.substr(0, 43))));
  EXPECT_EQ(ExtrairCodigoChaveAcesso(site), 41234567);  // position 36 belongs to the code field

  const std::string longo = GerarChaveAcesso(350, DateTime(2024, 1, 1), "112223330001819", 12345,
                                             1234567890, 12, 123456789, 555);
  // Each oversized field loses digits on the right: state 350 becomes "35", series 12345 becomes
  // "123" and emission type 12 becomes "1". The total stays at 43 whatever the caller passes.
  EXPECT_EQ(longo.substr(0, 43), "35" "2401" "11222333000181" "55" "123" "123456789" "1" "12345678");
}

TEST(ChaveAcesso, DrawnCodesSkipTheDocumentNumberAndTheForbiddenCodes) {
  // Five draws are refused before 42: zero, an ascending run, the document number 555, a repeated
  // digit, and 1234567, which is the run 01234567 in eight places. The acceptable value must stay
  // last, because the lambda calls front() without checking for an empty queue.
  std::deque<int> sorteios = {0, 12345678, 555, 11111111, 1234567, 42};
  int limiteVisto = 0;
  const int codigo = GerarCodigoDFe(555, 8, [&](int limite) {
    limiteVisto = limite;
    const int v = sorteios.front();
    sorteios.pop_front();
    return v;
  });
  EXPECT_EQ(codigo, 42);
  EXPECT_TRUE(sorteios.empty());
  EXPECT_EQ(limiteVisto, 99999999);  // 0 .. 99999998

  struct Caso {
    int codigo, numero, digitos;
    bool valido;
  };
  // Whether a code is forbidden depends on its width. 123456 is refused in seven places, where it
  // reads 0123456, but accepted in eight as 00123456. Likewise 12345678 is refused in eight places
  // and accepted in seven.
  const Caso casos[] = {
      {87654321, 1, 8, true},  {1, 1, 8, false},        {0, 5, 8, false},
      {90123456, 5, 8, false}, {1234567, 5, 8, false},  {1234567, 5, 7, false},
      {123456, 5, 7, false},   {123456, 5, 8, true},    {9012345, 5, 7, false},
      {12345678, 5, 7, true},  {11111111, 5, 9, true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ValidarCodigoDFe(c.codigo, c.numero, c.digitos), c.valido)
        << c.codigo << " / " << c.numero << " / " << c.digitos;
}

TEST(ChaveAcesso, GerarDigitoNeedsExactly43Digits) {
  const std::string corpo = "3524011122233300018155001000000123112345678";
  int d = -1;
  EXPECT_TRUE(GerarDigito(d, corpo));
  EXPECT_EQ(d, digitoIndependente(corpo));
  EXPECT_TRUE(GerarDigito(d, "35.2401-" + corpo.substr(6)));  // punctuation is dropped
  d = -1;
  EXPECT_FALSE(GerarDigito(d, corpo + "9"));
  EXPECT_EQ(d, digitoIndependente(corpo));  // the digit of the first 43 all the same
  EXPECT_FALSE(GerarDigito(d, corpo.substr(1)));

  // A body whose weighted sum leaves remainder 0 or 1 gets 0.
  for (int resto : {0, 1}) {
    // Only the last two digits vary. The final one weighs 2, so its ten values reach ten of the
    // eleven remainders; changing the digit before it, which weighs 3, brings the remaining one
    // within reach.
    std::string b = corpo;
    for (char c = '0'; c <= '9'; ++c) {
      b[41] = c;
      for (char e = '0'; e <= '9'; ++e) {
        b[42] = e;
        int soma = 0, peso = 2;
        for (auto it = b.rbegin(); it != b.rend(); ++it) {
          soma += (*it - '0') * peso;
          peso = peso == 9 ? 2 : peso + 1;
        }
        // The jump leaves both loops with b holding the body just found. It also passes over the
        // FAIL below, which is reached only when no pair of digits fits.
        if (soma % 11 == resto) goto achou;
      }
    }
    FAIL() << "no body with remainder " << resto;
  achou:
    ASSERT_TRUE(GerarDigito(d, b));
    EXPECT_EQ(d, 0) << b;
  }
}

TEST(ChaveAcesso, ValidarChaveRefusesEachBrokenRule) {
  const std::string boa = GerarChaveAcesso(35, DateTime(2024, 12, 1), "11222333000181", 1, 9, 1, 12345678);
  ASSERT_TRUE(ValidarChave(boa));
  std::string digitoErrado = boa;
  // Moves the digit up by one, with 9 wrapping to 0, so it is still a digit but never the right
  // one.
  digitoErrado[43] = static_cast<char>('0' + (boa[43] - '0' + 1) % 10);

  const std::string corpo = boa.substr(0, 43);
  struct Caso {
    const char* nome;
    std::string chave;
  };
  // Apart from the wrong digit, the 43-digit body and the empty text, each row breaks one field
  // and carries a freshly computed check digit.
  const Caso casos[] = {
      {"wrong check digit", digitoErrado},
      {"43 digits", corpo},
      {"state 00", comDigito("00" + corpo.substr(2))},
      {"state 10", comDigito("10" + corpo.substr(2))},
      {"month 13", comDigito(corpo.substr(0, 4) + "13" + corpo.substr(6))},
      {"month 00", comDigito(corpo.substr(0, 4) + "00" + corpo.substr(6))},
      {"invalid CNPJ", comDigito(corpo.substr(0, 6) + "11222333000182" + corpo.substr(20))},
      {"invalid CPF at series 930", comDigito(corpo.substr(0, 6) + "00052998224726" + "55930" + corpo.substr(25))},
      {"empty", ""},
  };
  for (const auto& c : casos) EXPECT_FALSE(ValidarChave(c.chave)) << c.nome;

  // Series 920, model 55: a CPF issuer whose CPF is valid.
  EXPECT_TRUE(ValidarChave(comDigito(corpo.substr(0, 6) + "00052998224725" + "55920" + corpo.substr(25))));
  // Model, series and number are not checked.
  EXPECT_TRUE(ValidarChave(comDigito(corpo.substr(0, 20) + "00" + corpo.substr(22))));
}

TEST(ChaveAcesso, IssuerDocumentFollowsModelSeriesAndEmissionType) {
  // Fields after the document: model, series, number (position 30 is the number's 5th digit),
  // emission type, code.
  const std::string doc = "12345678901234";
  struct Caso {
    const char* nome;
    std::string resto;  // positions 21-43
    bool cpf;
  };
  // Emission type 3 is the contingency case. For model 55 the fifth digit of the number then
  // decides instead of the series: 2 means CPF, while 1 means CNPJ even at series 930, which would
  // otherwise mean CPF.
  const Caso casos[] = {
      {"55 series 930", "55930000000001112345678", true},
      {"55 series 001", "55001000000001112345678", false},
      {"65 series 969", "65969000000001112345678", true},
      {"65 series 970", "65970000000001112345678", false},
      {"55 contingency, position 30 is 2", "55001000020001312345678", true},
      {"55 contingency, position 30 is 1", "55930000010001312345678", false},
      {"57 contingency", "57001000000001312345678", true},
      {"57 normal", "57001000000001112345678", false},
      {"58 series 920", "58920000000001112345678", true},
      {"58 series 919", "58919000000001112345678", false},
      {"59 never", "59930000000001112345678", false},
  };
  for (const auto& c : casos) {
    const std::string chave = comDigito("352401" + doc + c.resto);
    // A CPF result drops the first three digits, giving "45678901234". Those digits need not be
    // zeros here, which shows that the choice does not rest on the padding.
    EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(chave), c.cpf ? doc.substr(3) : doc) << c.nome;
  }
}

TEST(ChaveAcesso, ModelsWithOtherLayoutsReadTheirOwnCodeAndSeries) {
  const std::string antes = "35240111222333000181";
  struct Caso {
    const char* modelo;
    std::string resto;  // positions 23-43
    int serie, tpEmis, codigo;
  };
  // Model 59 has a nine-digit series, a six-digit number and a six-digit code, and no emission
  // type, hence the 0. Models 62, 66 and 99 have one digit between the emission type and a
  // seven-digit code: "1" "4" "1234567" reads as code 1234567.
  const Caso casos[] = {
      {"65", "001000000123100012345", 1, 1, 12345},
      {"59", "123456789000123987654", 123456789, 0, 987654},
      {"62", "001000000123141234567", 1, 1, 1234567},
      {"66", "001000000123149999999", 1, 1, 9999999},
      {"99", "001000000123140000001", 1, 1, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    const std::string chave = comDigito(antes + c.modelo + c.resto);
    EXPECT_EQ(ExtrairSerieChaveAcesso(chave), c.serie);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(chave), c.tpEmis);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(chave), c.codigo);
  }
  // With 19 digits the text ends before the model at positions 21-22, and the code reader throws.
  // The state, series and digit readers below answer 0 for short input instead.
  EXPECT_THROW(ExtrairCodigoChaveAcesso("3524011122233300018"), EFyxoDFeException);
  EXPECT_EQ(ExtrairUFChaveAcesso(""), 0);
  EXPECT_EQ(ExtrairSerieChaveAcesso("35"), 0);
  EXPECT_EQ(ExtrairDigitoChaveAcesso("NFe"), 0);
}

TEST(ChaveAcesso, DisplayForms) {
  const std::string chave = "35240111222333000181550010000001231123456780";
  EXPECT_EQ(FormatarChaveAcesso(chave),
            "3524 0111 2223 3300 0181 5500 1000 0001 2311 2345 6780");
  EXPECT_EQ(FormatarChaveAcesso("NFe" + chave), FormatarChaveAcesso(chave));
  const std::string doze = FormatarChaveAcesso(chave + "7");
  // 44 digits make eleven groups with ten spaces. The 45th digit opens a twelfth group, so nothing
  // is cut off.
  EXPECT_EQ(std::count(doze.begin(), doze.end(), ' '), 11);
  EXPECT_EQ(doze.substr(doze.size() - 2), " 7");
  EXPECT_EQ(FormatarChaveAcesso(""), "");

  EXPECT_EQ(FormatarNumeroDocumentoFiscal("123"), "000.000.123");
  EXPECT_EQ(FormatarNumeroDocumentoFiscal(" 45 "), "000.000.045");
  // Ten digits are cut to the first nine, while shorter numbers are padded with zeros on the left.
  EXPECT_EQ(FormatarNumeroDocumentoFiscal("1234567890"), "123.456.789");
  EXPECT_EQ(FormatarNumeroDocumentoFiscal(""), "000.000.000");
}

}  // namespace
}  // namespace fiscal
