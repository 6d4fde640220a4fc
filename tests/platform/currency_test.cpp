/*
 * Checks a money type that keeps amounts as whole ten-thousandths, so 1.0001 has the raw value
 * 10001. The tests cover conversion from doubles and text, rounding, exact sums and the limits of
 * the range.
 */
#include "platform/currency.h"

#include <gtest/gtest.h>

using platform::Currency;

TEST(Currency, ConvertsFromDoubleByDecimalDigits) {
  // The fifth decimal is a 5 and rounds away from zero, on the negative side too.
  EXPECT_EQ(Currency::fromDouble(1.00005).raw(), 10001);
  EXPECT_EQ(Currency::fromDouble(-1.00005).raw(), -10001);
  EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).raw(), 3000);
  EXPECT_EQ(Currency::fromDouble(1234.56).toFixed(2), "1234.56");
}

TEST(Currency, SumsExactlyWhereDoublesDrift) {
  Currency total;
  // Each 0.1 is exactly 1000 raw, so the sum is 1000000 raw, which is 100.
  for (int i = 0; i < 1000; ++i) total += Currency::fromDouble(0.1);
  EXPECT_EQ(total, Currency::fromInt(100));
}

TEST(Currency, RoundsAndParses) {
  EXPECT_EQ(Currency::fromRaw(12345).rounded(2).raw(), 12300);
  EXPECT_EQ(Currency::fromRaw(12350).rounded(2).raw(), 12400);
  EXPECT_EQ(Currency::fromRaw(-12350).rounded(2).raw(), -12400);
  EXPECT_EQ(Currency::fromRaw(-12350).toFixed(2, ','), "-1,24");
  EXPECT_EQ(Currency::parse("1.234,5678")->raw(), 12345678);
  EXPECT_FALSE(Currency::parse("12a"));
  EXPECT_EQ((Currency::fromDouble(2.5) * 3).toFixed(2), "7.50");
}

TEST(Currency, RefusesValuesBeyondItsRange) {
  // The largest 64-bit raw value is 9223372036854775807, or 922337203685477.5807; hence .0 fits
  // and .9 does not.
  EXPECT_EQ(Currency::fromDouble(922337203685477.0).toFixed(0), "922337203685477");
  EXPECT_THROW(Currency::fromDouble(922337203685478.0), std::out_of_range);
  EXPECT_THROW(Currency::fromDouble(922337203685477.9), std::out_of_range);
  EXPECT_THROW(Currency::fromDouble(-1e300), std::out_of_range);
  EXPECT_THROW(Currency::parse("1.000.000.000.000.000,00"), std::out_of_range);
}
