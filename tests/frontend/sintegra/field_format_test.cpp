/*
 * Checks how a value becomes the text of one SINTEGRA field, with one table row for each format
 * and edge case. Rows go through appendField, which pads, cuts or leaves whole what the format
 * asks and adds the result to the end of the line it is given. Values with no written form are
 * expected to raise ValorInvalido, whose text is compared too. A last table sets the verdict of
 * confereField beside what the writer produces for the same format, width and value, so that the
 * two cannot drift apart.
 */
#include "frontend/sintegra/field_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace sintegra {
namespace {

using platform::DateTime;

// One row of the first two tables. In the first, esperado is the text of the field; in the second
// it is the message of the exception.
struct Caso {
  const char* descricao;
  Fmt formato;
  int largura;
  FieldValue valor;
  std::string esperado;
};

// Starts from an empty line, so the result is the field alone. An exception from appendField
// passes through to the caller.
std::string formata(Fmt f, int largura, const FieldValue& v) {
  std::string linha;
  appendField(linha, f, largura, v);
  return linha;
}

TEST(SintegraFieldFormat, EveryKindFormatsItsValueAsTheLayoutsRequire) {
  using SV = std::string_view;
  // The A rows with 0.285, 1.005 and 2.675 are there because a double holds each of them slightly
  // below the half. Rounding the binary value itself would give 28, 100 and 267, one hundredth
  // short of what these rows expect.
  const Caso casos[] = {
      {"C constant", Fmt::C, 3, SV("60M"), "60M"},
      {"N punctuated CNPJ", Fmt::N, 14, SV("12.345.678/0001-90"), "12345678000190"},
      {"N short is zero-filled", Fmt::N, 5, SV("12 3"), "00123"},
      {"N letters stay", Fmt::N, 14, SV("ISENTO"), "00000000ISENTO"},
      {"N longer is written whole", Fmt::N, 14, SV("123456789012345"), "123456789012345"},
      {"N cut keeps the first digits", Fmt::NCut, 10, SV("(11) 3333-44445"), "1133334444"},
      {"N cut zero-fills a short one", Fmt::NCut, 10, SV("3333-4444"), "0033334444"},
      {"Z zero-fills", Fmt::Z, 6, SV("12"), "000012"},
      {"Z longer whole", Fmt::Z, 6, SV("1234567"), "1234567"},
      {"Z keeps punctuation", Fmt::Z, 6, SV("1.2"), "0001.2"},
      {"R keeps the last six", Fmt::R, 6, SV("1234567"), "234567"},
      {"R zero-fills", Fmt::R, 6, SV("45"), "000045"},
      {"X pads on the right", Fmt::X, 4, SV("ab"), "ab  "},
      {"X cuts", Fmt::X, 4, SV("abcdef"), "abcd"},
      {"X empty", Fmt::X, 3, SV(""), "   "},
      {"X writes Windows-1252", Fmt::X, 5, SV("ação"), "a\xE7\xE3o "},
      {"X cuts by character", Fmt::X, 3, SV("ãããã"), "\xE3\xE3\xE3"},
      {"X foreign character becomes ?", Fmt::X, 3, SV("日本"), "?? "},
      {"X line breaks become blanks", Fmt::X, 5, SV("a\r\nb"), "a  b "},
      {"P ISENTO keeps its letters", Fmt::P, 14, SV("ISENTO"), "ISENTO        "},
      {"P removes punctuation", Fmt::P, 14, SV("110.042.490.114"), "110042490114  "},
      {"P cuts", Fmt::P, 4, SV("5.1020"), "5102"},
      {"T trims", Fmt::T, 3, SV("  U  "), "U  "},
      {"T cuts after trimming", Fmt::T, 2, SV(" 2DX"), "2D"},
      {"L zero-fills", Fmt::L, 6, SV("32024"), "032024"},
      {"L cuts", Fmt::L, 6, SV("1234567"), "123456"},
      {"I zero-fills", Fmt::I, 3, int64_t{7}, "007"},
      {"I cuts to its first digits", Fmt::I, 3, int64_t{1000}, "100"},
      {"J longer whole", Fmt::J, 3, int64_t{1234}, "1234"},
      {"J zero-fills", Fmt::J, 14, int64_t{7891234567895}, "07891234567895"},
      {"K last six", Fmt::K, 6, int64_t{1234567}, "234567"},
      {"K zero-fills", Fmt::K, 6, int64_t{12}, "000012"},
      {"A two implied decimals", Fmt::A, 4, 18.0, "1800"},
      {"A drops the sign", Fmt::A, 13, -12.5, "0000000001250"},
      {"A rounds to hundredths", Fmt::A, 13, 1234567.891, "0000123456789"},
      {"A 0.285 rounds up", Fmt::A, 4, 0.285, "0029"},
      {"A 1.005 rounds up", Fmt::A, 4, 1.005, "0101"},
      {"A 2.675 rounds up", Fmt::A, 4, 2.675, "0268"},
      {"A negative half away from zero", Fmt::A, 4, -2.675, "0268"},
      {"A zero", Fmt::A, 4, 0.0, "0000"},
      {"A longer whole", Fmt::A, 4, 123456.78, "12345678"},
      {"Q three implied decimals", Fmt::Q, 11, 50.0, "00000050000"},
      {"Q rounds to thousandths", Fmt::Q, 11, 1.0005, "00000001001"},
      {"D date", Fmt::D, 8, DateTime(2024, 3, 5, 13, 45), "20240305"},
      {"D zero date is the start of the scale", Fmt::D, 8, DateTime(), "18991230"},
      {"Y date", Fmt::Y, 8, DateTime(2024, 1, 2), "20240102"},
      {"Y zero date", Fmt::Y, 8, DateTime(), "00000000"},
      {"Y start of the scale", Fmt::Y, 8, DateTime(1899, 12, 30), "00000000"},
      {"Y before the scale", Fmt::Y, 8, DateTime(1850, 1, 1), "00000000"},
      {"G unchanged", Fmt::G, 2, SV("2"), "2"},
      {"S spaces", Fmt::S, 3, std::monostate{}, "   "},
      {"E position plus one", Fmt::E, 1, int64_t{1}, "2"},
      {"H unfilled", Fmt::H, 1, int64_t{10}, "10"},
      {"V unchanged", Fmt::V, 2, SV("08"), "08"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the description tells which row failed.
  for (const Caso& c : casos) EXPECT_EQ(formata(c.formato, c.largura, c.valor), c.esperado) << c.descricao;
}

// Y writes zeros for real days before the scale, yet year -1 is refused there as well: whether the
// day exists is decided ahead of that rule.
TEST(SintegraFieldFormat, AmountsThatAreNoNumberAndDatesOfNoDayAreRefusedLeavingTheLineAsItWas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The messages show the date as it was given: day and month take two digits, the year as many as
  // it needs, as in 01/01/0. A year of 10000 would need nine digits in a field of eight.
  const Caso casos[] = {
      {"A not a number", Fmt::A, 13, nan, "valor não numérico"},
      {"A infinite", Fmt::A, 13, inf, "valor infinito"},
      {"A minus infinite", Fmt::A, 4, -inf, "valor infinito"},
      {"Q not a number", Fmt::Q, 11, -nan, "valor não numérico"},
      {"Q infinite", Fmt::Q, 13, inf, "valor infinito"},
      {"D year -1", Fmt::D, 8, DateTime(-1, 6, 15), "data inexistente (15/06/-1)"},
      {"D year 0", Fmt::D, 8, DateTime(0, 1, 1), "data inexistente (01/01/0)"},
      {"D year 10000", Fmt::D, 8, DateTime(10000, 1, 1), "data inexistente (01/01/10000)"},
      {"D month 13", Fmt::D, 8, DateTime(2024, 13, 1), "data inexistente (01/13/2024)"},
      {"D month 0", Fmt::D, 8, DateTime(2024, 0, 10), "data inexistente (10/00/2024)"},
      {"D day 32", Fmt::D, 8, DateTime(2024, 1, 32), "data inexistente (32/01/2024)"},
      {"D day 0", Fmt::D, 8, DateTime(2024, 5, 0), "data inexistente (00/05/2024)"},
      {"D 30 February", Fmt::D, 8, DateTime(2024, 2, 30), "data inexistente (30/02/2024)"},
      {"D 29 February of a common year", Fmt::D, 8, DateTime(2023, 2, 29), "data inexistente (29/02/2023)"},
      {"D 31 April", Fmt::D, 8, DateTime(2024, 4, 31), "data inexistente (31/04/2024)"},
      {"Y month 13", Fmt::Y, 8, DateTime(2024, 13, 1), "data inexistente (01/13/2024)"},
      {"Y year -1", Fmt::Y, 8, DateTime(-1, 1, 1), "data inexistente (01/01/-1)"},
  };
  for (const Caso& c : casos) {
    // The line starts with content so that a field written in part before the exception would
    // show.
    std::string linha = "50";
    try {
      appendField(linha, c.formato, c.largura, c.valor);
      // Reached only when appendField returned normally, which is the failure here.
      ADD_FAILURE() << c.descricao << ": written as " << linha;
    } catch (const ValorInvalido& e) {
      EXPECT_EQ(std::string(e.what()), c.esperado) << c.descricao;
    }
    // Stands after the try block so that the line is compared whether or not the exception came.
    EXPECT_EQ(linha, "50") << c.descricao;
  }
  // Days that exist at the edges stay as they were.
  EXPECT_EQ(formata(Fmt::D, 8, DateTime(2024, 2, 29)), "20240229");
  // The last year that fits the four digits the field has for it.
  EXPECT_EQ(formata(Fmt::D, 8, DateTime(9999, 12, 31)), "99991231");
  // A real day far before the scale: Y writes zeros instead of refusing it.
  EXPECT_EQ(formata(Fmt::Y, 8, DateTime(1, 1, 1)), "00000000");
  // The sign of a negative zero must not reach the field.
  EXPECT_EQ(formata(Fmt::A, 4, -0.0), "0000");
}

// impliedDecimalDigits gives bare digits, without sign, separator or leading zeros. Padding to a
// width is not its part.
TEST(SintegraFieldFormat, ImpliedDecimalsRoundHalfAwayFromZeroOnTheDecimalDigits) {
  EXPECT_EQ(impliedDecimalDigits(0.285, 2), "29");
  EXPECT_EQ(impliedDecimalDigits(1.005, 2), "101");
  EXPECT_EQ(impliedDecimalDigits(2.675, 2), "268");
  // This is half a hundredth below zero, so it moves away from zero to one whole hundredth, and
  // the sign is dropped.
  EXPECT_EQ(impliedDecimalDigits(-0.005, 2), "1");
  // 0.4 hundredths round to zero, and zero leaves no digits: the result is an empty string, not
  // "0".
  EXPECT_EQ(impliedDecimalDigits(0.004, 2), "");
  // 99999.5 thousandths round up and carry through all the nines, which makes the result one digit
  // longer.
  EXPECT_EQ(impliedDecimalDigits(99.9995, 3), "100000");
  // A large amount must come out in plain digits, a 1 followed by 17 zeros, with no exponent.
  EXPECT_EQ(impliedDecimalDigits(1e15, 2), "100000000000000000");
}

TEST(SintegraFieldFormat, FieldsAppendToTheLineBuiltSoFar) {
  std::string linha = "50";
  appendField(linha, Fmt::N, 4, std::string_view("1-2"));
  appendField(linha, Fmt::A, 4, 1.5);
  // The hyphen goes and 12 is filled to 0012; 1.5 becomes 150 hundredths and is filled to 0150.
  // Both stand behind the 50 that was there.
  EXPECT_EQ(linha, "5000120150");
}

}  // namespace
}  // namespace sintegra

namespace sintegra {
namespace {

// The check made as a record is built answers what the writer would write: a value is said to fit
// exactly when its field comes out at its width (and in digits where the field holds a number),
// at the rounding edges too.
TEST(SintegraFieldFormat, TheCheckOfAFieldAgreesWithWhatTheFieldWrites) {
  using SV = std::string_view;
  using E = Encaixe;
  const struct {
    const char* descricao;
    Fmt formato;
    int largura;
    FieldValue valor;
    Encaixe esperado;
  } casos[] = {
      {"a rate of 99,99", Fmt::A, 4, 99.99, E::Cabe},
      {"a rate that rounds down to 99,99", Fmt::A, 4, 99.994, E::Cabe},
      {"a rate that rounds up to 100,00", Fmt::A, 4, 99.995, E::Excede},
      {"a rate of 100", Fmt::A, 4, 100.0, E::Excede},
      {"a rate of 1000", Fmt::A, 4, 1000.0, E::Excede},
      {"a negative amount, written without its sign", Fmt::A, 4, -12.5, E::Cabe},
      {"the largest amount of 13 digits", Fmt::A, 13, 99999999999.99, E::Cabe},
      {"an amount of 14 digits", Fmt::A, 13, 100000000000.0, E::Excede},
      {"the largest quantity of 11 digits", Fmt::Q, 11, 99999999.999, E::Cabe},
      {"a quantity that rounds up past 11 digits", Fmt::Q, 11, 99999999.9995, E::Excede},
      {"a punctuated CNPJ", Fmt::N, 14, SV("12.345.678/0001-90"), E::Cabe},
      {"a CNPJ of 15 digits", Fmt::N, 14, SV("123456789012345"), E::Excede},
      {"letters in a digits field", Fmt::N, 14, SV("ISENTO"), E::NaoNumerico},
      {"an empty digits field", Fmt::N, 14, SV(""), E::Cabe},
      {"a telephone cut to its field", Fmt::NCut, 10, SV("(11) 3333-44445"), E::Cabe},
      {"a telephone with words", Fmt::NCut, 10, SV("ramal 12"), E::NaoNumerico},
      {"a model of two characters", Fmt::Z, 2, SV("65"), E::Cabe},
      {"a model of three", Fmt::Z, 2, SV("655"), E::Excede},
      {"an integer of three digits", Fmt::J, 3, int64_t{999}, E::Cabe},
      {"an integer of four", Fmt::J, 3, int64_t{1000}, E::Excede},
      {"a negative integer", Fmt::J, 3, int64_t{-1}, E::NaoNumerico},
      {"an item number cut to its field", Fmt::I, 3, int64_t{1000}, E::Cabe},
      {"a negative item number", Fmt::I, 3, int64_t{-5}, E::NaoNumerico},
      {"a number kept by its last digits", Fmt::K, 6, int64_t{1234567}, E::Cabe},
      {"a month in digits", Fmt::L, 6, SV("012026"), E::Cabe},
      {"a month in words", Fmt::L, 6, SV("jan/26"), E::NaoNumerico},
      {"a code one character short", Fmt::G, 2, SV("2"), E::Curto},
      {"a code of its width", Fmt::G, 2, SV("2D"), E::Cabe},
      {"a code one character long", Fmt::G, 2, SV("2DX"), E::Excede},
      {"a text cut to its field", Fmt::X, 3, SV("ABCDEF"), E::Cabe},
      {"the last enumeration of one digit", Fmt::E, 1, int64_t{8}, E::Cabe},
      {"an enumeration of two", Fmt::E, 1, int64_t{9}, E::Excede},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    EXPECT_EQ(confereField(c.formato, c.largura, c.valor), c.esperado);
    // Writes the same field for real, so a wrong expectation in the table fails as well as a wrong
    // verdict.
    const std::string escrito = formata(c.formato, c.largura, c.valor);
    const bool digitos = escrito.find_first_not_of("0123456789") == std::string::npos;
    // Converted because size() is unsigned and the width is an int.
    const size_t largura = static_cast<size_t>(c.largura);
    // NaoNumerico promises only a character that is no digit and leaves the width open. Cabe is
    // compared by width alone, because a text field such as X may rightly hold letters.
    switch (c.esperado) {
      case E::Cabe: EXPECT_EQ(escrito.size(), largura) << escrito; break;
      case E::Excede: EXPECT_GT(escrito.size(), largura) << escrito; break;
      case E::Curto: EXPECT_LT(escrito.size(), largura) << escrito; break;
      case E::NaoNumerico: EXPECT_FALSE(digitos) << escrito; break;
    }
  }
}

}  // namespace
}  // namespace sintegra
