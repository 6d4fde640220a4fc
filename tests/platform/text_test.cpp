/*
 * Checks the conversions between text and numbers or dates in Brazilian form, along with helpers
 * for UTF-8 text, mostly by running tables of inputs against literal results. Formatting turns
 * doubles and DateTime values into text, and parsing goes the other way. The parsers for decimals
 * and dates return an empty optional for text they refuse, while parseIntStrict throws
 * ConversionError. The table loops use EXPECT checks, so a failing row is reported and the
 * remaining rows still run. The tests share no state and need no order.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/conversion_error.h"

using namespace platform;

struct FixedCase {
  double value;
  int places;
  const char* expected;
};

// The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
// 1.00; the expected 1.01 holds only if the decimal digits are what gets rounded. A negative value
// that rounds to zero loses its sign, as -0.001 does at two places.
TEST(FormatFixed, RoundsHalfAwayFromZeroOnTheDecimalDigits) {
  const FixedCase cases[] = {
      {1.005, 2, "1.01"},   {0.285, 2, "0.29"},     {2.675, 2, "2.68"},       {1.015, 2, "1.02"},
      {-1.005, 2, "-1.01"}, {0, 4, "0.0000"},       {-0.001, 2, "0.00"},      {0.5, 0, "1"},
      {-0.5, 0, "-1"},      {9.995, 2, "10.00"},    {123456789.125, 2, "123456789.13"},
      {1e-7, 10, "0.0000001000"}, {0.0049, 2, "0.00"}, {1234.5, 1, "1234.5"}, {99.99999, 4, "100.0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFixed(c.value, c.places), c.expected) << c.value;
  // Without the third argument the decimal separator is a point, as the table above expects.
  EXPECT_EQ(formatFixed(2.5, 2, ','), "2,50");
  EXPECT_DOUBLE_EQ(roundHalfAway(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(roundHalfAway(-2.675, 2), -2.68);
}

struct PatternCase {
  const char* pattern;
  double value;
  const char* expected;
};

TEST(FormatFloat, FollowsThePatternsWithBrazilianSeparators) {
  const PatternCase cases[] = {
      {",0.00", 1234.5, "1.234,50"},
      {",0.00", 0, "0,00"},
      {",0.00", -1234567.891, "-1.234.567,89"},
      {"#,##0.00", 1000000, "1.000.000,00"},
      {"#,##0.00", 0.125, "0,13"},
      {"0.00", 1.005, "1,01"},
      {"0.000", 2.5, "2,500"},
      {"0.####", 2.5, "2,5"},
      {"#.##", 3, "3"},
      {"000", 7, "007"},
      {"00000000", 123, "00000123"},
      {"#", 0, ""},
      {"0", 12.5, "13"},
      {"R$ ,0.00", 10, "R$ 10,00"},
      {"0.00 %", 12.3456, "12,35 %"},
      {"0.00;(0.00)", -5, "(5,00)"},
      {"0.00;-0.00;'zero'", 0, "zero"},
      {"0.00;-0.00;'zero'", 0.001, "zero"},
      {"000-000", 12345, "012-345"},
      {"###-###", 12, "12"},
      {"##-##", 123456, "1234-56"},
      {"0.00E+00", 1234.5, "1,23E+03"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}

TEST(FloatToStr, WritesTheShortestFormWithAComma) {
  EXPECT_EQ(floatToStr(12.5), "12,5");
  EXPECT_EQ(floatToStr(3), "3");
  EXPECT_EQ(floatToStr(-0.1), "-0,1");
  // The sum is really 0.30000000000000004; its seventeenth digit must not reach the text.
  EXPECT_EQ(floatToStr(0.1 + 0.2), "0,3");
  EXPECT_EQ(floatToStr(0), "0");
}

TEST(FloatToStr, KeepsFifteenSignificantDigitsWhateverTheMagnitude) {
  // Sums and products of amounts leave a trace in the 17th digit; FloatToStr's 15 significant
  // digits hide it in the integer part's magnitude too, not only below 1.
  EXPECT_EQ(floatToStr(100.1 * 3), "300,3");               // 300.29999999999995
  EXPECT_EQ(floatToStr(1234.5600000000002), "1234,56");
  EXPECT_EQ(floatToStr(-1234.5600000000002), "-1234,56");
  EXPECT_EQ(floatToStr(1.0 / 3), "0,333333333333333");
  EXPECT_EQ(floatToStr(1000.0 / 3), "333,333333333333");
  // Zeros ahead of the first significant digit do not count towards the fifteen, so this value
  // keeps eighteen decimals.
  EXPECT_EQ(floatToStr(0.000123456789012345678), "0,000123456789012346");
}

// A point is accepted only as a thousands separator with exactly three digits after it, which is
// why "12.34" and "1.23,4" are refused while "1.234.567" is read. The comparison is exact, so a
// parsed value must be the same double as the literal.
TEST(ParseFloatBr, AcceptsBrazilianNumbersAndRefusesTheRest) {
  struct {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"1.234,56", 1234.56}, {"1234,56", 1234.56}, {"-0,5", -0.5}, {" 12 ", 12.0},
      {"1.234.567", 1234567.0}, {"+3", 3.0}, {"0,001", 0.001},
      {"", std::nullopt}, {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"12.34", std::nullopt},
      {"1.23,4", std::nullopt}, {"1'; drop table x", std::nullopt}, {",", std::nullopt}, {"1e5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseFloatBr(c.text), c.expected) << c.text;
}

TEST(ParseIntStrict, ReadsWholeNumbersWithin32BitsAndRefusesTheRestQuotingTheText) {
  struct {
    const char* text;
    std::optional<int32_t> expected;  // nothing: refused
  } cases[] = {
      {"30", 30}, {" 30 ", 30}, {"\t-7\r\n", -7}, {"+5", 5}, {"007", 7},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"", std::nullopt}, {"   ", std::nullopt}, {"12x", std::nullopt}, {"1 2", std::nullopt},
      {"1,5", std::nullopt}, {"1.000", std::nullopt}, {"+-5", std::nullopt}, {"--5", std::nullopt},
      {"+", std::nullopt}, {"-", std::nullopt}, {"0x10", std::nullopt}, {"dez", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.expected) {
      EXPECT_EQ(parseIntStrict(c.text), *c.expected);
      continue;
    }
    try {
      parseIntStrict(c.text);
      // Reached only when the call returned instead of throwing. ADD_FAILURE records that and lets
      // the loop go on to the next row.
      ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
      // The message quotes the text as given, untrimmed, so the row of three blanks expects three
      // blanks between the quotes.
      EXPECT_EQ(e.what(), std::string("'") + c.text + "' não é um valor inteiro válido");
    }
  }
}

TEST(FormatDateTime, WritesTheBrazilianForms) {
  // Single-digit parts show where a pattern pads with zeros, and their differing values expose a
  // swapped field.
  DateTime dt(2026, 3, 7, 9, 5, 4, 12);
  EXPECT_EQ(formatDateTime("dd/mm/yyyy", dt), "07/03/2026");
  EXPECT_EQ(formatDateTime("dd/mm/yyyy hh:nn:ss", dt), "07/03/2026 09:05:04");
  EXPECT_EQ(formatDateTime("d/m/yy", dt), "7/3/26");
  EXPECT_EQ(formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dt), "2026-03-07T09:05:04");
  // After hh, mm means minutes; in the date patterns it means the month, so the same letters give
  // 05 here and 03 in "mmyy".
  EXPECT_EQ(formatDateTime("hh:mm", dt), "09:05");
  EXPECT_EQ(formatDateTime("mmmm 'de' yyyy", dt), "março de 2026");
  EXPECT_EQ(formatDateTime("ddd, dddd", dt), "sáb, sábado");
  EXPECT_EQ(formatDateTime("mmyy", dt), "0326");
  EXPECT_EQ(formatDateTime("zzz", dt), "012");
}

TEST(ParseDateBr, ReadsShortDatesAndRefusesImpossibleOnes) {
  EXPECT_EQ(parseDateBr("07/03/2026"), Date(2026, 3, 7));
  EXPECT_EQ(parseDateBr("7/3/26"), Date(2026, 3, 7));
  EXPECT_EQ(parseDateBr("29/02/2024"), Date(2024, 2, 29));
  EXPECT_EQ(parseDateBr("29/02/2023"), std::nullopt);
  EXPECT_EQ(parseDateBr("31/04/2026"), std::nullopt);
  EXPECT_EQ(parseDateBr("2026-03-07"), std::nullopt);
  EXPECT_EQ(parseDateBr(""), std::nullopt);
  EXPECT_EQ(parseDateBr("01/01/2026x"), std::nullopt);
  auto dt = parseDateTimeBr("01/02/2026 13:14:15");
  // Stops the test here if nothing was parsed, since the next line dereferences the optional.
  ASSERT_TRUE(dt);
  EXPECT_EQ(*dt, DateTime(2026, 2, 1, 13, 14, 15));
  EXPECT_EQ(parseDateTimeBr("01/02/2026 25:00"), std::nullopt);
}

TEST(TextHelpers, HandleUtf8Text) {
  EXPECT_EQ(upper("ação é"), "AÇÃO É");
  EXPECT_EQ(lower("AÇÃO É"), "ação é");
  EXPECT_EQ(utf8Length("ação"), 4u);
  EXPECT_EQ(utf8Left("ação", 3), "açã");
  EXPECT_EQ(utf8Left("ab", 5), "ab");
  EXPECT_EQ(onlyDigits("12.345-678/0001"), "123456780001");
  EXPECT_EQ(trim("  a b \r\n"), "a b");
  EXPECT_TRUE(equalsIgnoreCase("Vondrel", "VONDREL"));
  EXPECT_EQ(replaceAll("a.b.c", ".", ""), "abc");
  EXPECT_EQ(removeAccents("São Paulo, AÇÚCAR, Pão de Açúcar ÿ"), "Sao Paulo, ACUCAR, Pao de Acucar y");
  EXPECT_EQ(removeAccents("Æ ß ø € 中"), "Æ ß ø € 中");  // letters without a plain form stay
  EXPECT_EQ(plainLetter(0xE7), 'c');
  // A letter that is already plain yields 0, not itself, so a caller must keep the original
  // character when it gets 0.
  EXPECT_EQ(plainLetter(0x41), 0);
}
