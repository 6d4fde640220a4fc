/*
 * Checks how text typed into a form's boxes becomes numbers, integers and dates, and how bad text
 * is refused. The readers return the value or throw a FieldError whose message joins the box's
 * caption, the reason and the text as typed. The refusal helper turns that exception into an
 * optional message, so one comparison covers both that the text was refused and what the user is
 * told. The optional variants return nothing for a blank box but still refuse wrong text.
 */
#include "platform/typed_field.h"

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {

// The message of a refusal, or nothing when the text was read.
template <typename F>
std::optional<std::string> refusal(F&& read) {
  // Only FieldError counts as a refusal; an exception of another type escapes and fails the test.
  try {
    read();
  } catch (const FieldError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace

TEST(TypedNumberBox, ReadsPtBrNumbersAndRefusesAnythingElseNamingTheCaption) {
  struct Case {
    const char* text;
    std::optional<double> value;  // nothing: refused
  };
  // A point only groups thousands: "1.234" is 1234, while "2.5" and "1.2345" are refused because
  // their last group is not three digits long. The currency sign may follow a minus but needs a
  // number after it.
  const Case cases[] = {
      {"1.234,50", 1234.5},  {"1234,5", 1234.5},   {"0,3456", 0.3456},     {"1,5", 1.5},
      {"12", 12},            {"1.234", 1234},      {"1.234.567,89", 1234567.89}, {" 3,25 ", 3.25},
      {"-3", -3},            {"R$ 1.234,500", 1234.5}, {"-R$ 2,00", -2},  {"-0", 0},
      {"abc", {}},           {"2.5", {}},          {"1.2.3", {}},          {"1,2,3", {}},
      {"12.34,5", {}},       {"1.2345", {}},       {"", {}},               {"   ", {}},
      {"1e5", {}},           {"3,5abc", {}},       {".5", {}},             {"1 234", {}},
      {"--1", {}},           {"R$", {}},           {"0x10", {}},           {"١٢", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.value) {
      EXPECT_DOUBLE_EQ(readNumberField("Quant", c.text), *c.value);
    } else {
      EXPECT_EQ(refusal([&] { readNumberField("Quant", c.text); }),
                std::string("Quant: valor inválido: '") + c.text + "'");
    }
  }
}

TEST(TypedNumberBox, RefusesValuesOutsideTheColumnsRangeAndReadsAnEmptyOptionalBoxAsNothing) {
  EXPECT_EQ(refusal([] { readNumberField("Desc %", "150", kPercent); }), "Desc %: valor inválido: '150'");
  EXPECT_EQ(refusal([] { readNumberField("Desc %", "-1", kPercent); }), "Desc %: valor inválido: '-1'");
  EXPECT_DOUBLE_EQ(readNumberField("Desc %", "100", kPercent), 100);
  // The text is well formed, but its value, 10 to the 15th, lies above what kPositiveAmount
  // admits.
  EXPECT_EQ(refusal([] { readNumberField("Vr. Unit", "1.000.000.000.000.000", kPositiveAmount); }),
            "Vr. Unit: valor inválido: '1.000.000.000.000.000'");
  EXPECT_EQ(readOptionalNumberField("Valor do Frete", "  "), std::nullopt);
  EXPECT_EQ(refusal([] { readOptionalNumberField("Valor do Frete", "x"); }), "Valor do Frete: valor inválido: 'x'");

  EXPECT_EQ(readIntegerField("Número", " 13 ", 1, 999999999), 13);
  // The first four texts fail as integers, even "1.000", which the number box would accept as a
  // thousand. The last two are integers just outside the bounds of 1 and 999999999.
  for (const char* t : {"abc", "1,5", "1.000", "", "0", "1000000000"})
    EXPECT_EQ(refusal([&] { readIntegerField("Número", t, 1, 999999999); }),
              std::string("Número: valor inválido: '") + t + "'")
        << t;
}

TEST(TypedDateBox, ReadsDatesThatExistAndRefusesTheRestNamingTheCaption) {
  struct Case {
    const char* text;
    std::optional<Date> value;
  };
  // The year needs four digits, unlike in parseDateBr, which takes "7/3/26"; four digits alone are
  // not enough, as "15/03/0027" is refused too. 29 February is read for 2028, a leap year, and
  // refused for 2027.
  const Case cases[] = {
      {"15/12/2026", Date(2026, 12, 15)}, {"1/2/2027", Date(2027, 2, 1)}, {"29/02/2028", Date(2028, 2, 29)},
      {" 31/12/1999 ", Date(1999, 12, 31)},
      {"31/02/2027", {}}, {"15/13/2027", {}}, {"29/02/2027", {}}, {"00/01/2027", {}},
      {"2027-03-15", {}}, {"15/03/27", {}},   {"15-03-2027", {}}, {"15/03/2027 10:00", {}},
      {"+1/03/2027", {}}, {"1/ 3/2027", {}},  {"abc", {}},        {"", {}},
      {"15/03/0027", {}}, {"15/03/20277", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.value) {
      EXPECT_EQ(readDateField("Entrada", c.text), *c.value);
    } else {
      EXPECT_EQ(refusal([&] { readDateField("Entrada", c.text); }),
                std::string("Entrada: data inválida: '") + c.text + "'");
    }
  }
  EXPECT_EQ(readOptionalDateField("Entrada", ""), std::nullopt);
  // An input mask with nothing filled in, just its slashes and blanks, counts as an empty box.
  EXPECT_EQ(readOptionalDateField("Entrada", "  /  /    "), std::nullopt);
  EXPECT_EQ(refusal([] { readOptionalDateField("Entrada", "31/02/2027"); }), "Entrada: data inválida: '31/02/2027'");
}

TEST(TypedField, TheRefusalCarriesTheCaptionOfTheBox) {
  try {
    readNumberField("Vr. Unit", "x");
    // Reached only if the text was accepted; without it the test would pass with no exception
    // thrown.
    FAIL();
  } catch (const FieldError& e) {
    EXPECT_EQ(e.caption(), "Vr. Unit");
  }
}
