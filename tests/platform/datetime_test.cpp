/*
 * Checks dates, date-times, their serial day numbers, the ISO text forms and a clock that moves
 * only when told. The expected values sit at edges: leap days, month ends, midnight and the turn
 * of the year.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

using namespace platform;

TEST(Date, SerialNumbersMatchTheWindowsDateSystem) {
  EXPECT_EQ(Date(1899, 12, 30).serial(), 0);
  EXPECT_EQ(Date(1900, 1, 1).serial(), 2);
  EXPECT_EQ(Date(2000, 1, 1).serial(), 36526);
  EXPECT_EQ(Date::fromSerial(46000), Date(2025, 12, 9));
  EXPECT_EQ(Date(2024, 2, 28).addDays(1), Date(2024, 2, 29));
  // February has no 31st, so the result stops at the month's last day.
  EXPECT_EQ(Date(2026, 1, 31).addMonths(1), Date(2026, 2, 28));
  EXPECT_EQ(Date(2026, 12, 12).dayOfWeek(), 7);  // a Saturday
  EXPECT_EQ(Date(2026, 12, 13).dayOfWeek(), 1);
}

TEST(Date, TheZeroDateIsExplicit) {
  Date d;
  EXPECT_TRUE(d.isNull());
  EXPECT_FALSE(d.isValid());
  // An impossible day does not throw on construction; the caller has to ask isValid.
  EXPECT_FALSE(Date(2026, 2, 30).isValid());
}

TEST(DateTime, SerialRoundTripsToTheMillisecond) {
  DateTime dt(2026, 12, 12, 23, 59, 59, 999);
  // A millisecond is about 0.0000000116 of a day, so the way back must recover it without slipping
  // into the next day.
  EXPECT_EQ(DateTime::fromSerial(dt.toSerial()), dt);
  EXPECT_EQ(DateTime(2026, 12, 31, 23, 59, 30).addSeconds(45), DateTime(2027, 1, 1, 0, 0, 15));
}

TEST(IsoForms, ParseAndWrite) {
  EXPECT_EQ(toIsoDate(Date(2026, 1, 5)), "2026-01-05");
  EXPECT_EQ(toIsoDateTime(DateTime(2026, 1, 5, 7, 8, 9)), "2026-01-05 07:08:09");
  EXPECT_EQ(parseIsoDate("2026-01-05"), Date(2026, 1, 5));
  EXPECT_EQ(parseIsoDate("2026-13-05"), std::nullopt);
  EXPECT_EQ(parseIsoDateTime("2026-01-05T07:08:09"), DateTime(2026, 1, 5, 7, 8, 9));
}

TEST(FixedClock, GivesTheTimeItWasSet) {
  FixedClock c(DateTime(2026, 12, 12, 10, 0, 0));
  EXPECT_EQ(c.today(), Date(2026, 12, 12));
  c.advanceSeconds(3600 * 14);
  EXPECT_EQ(c.now(), DateTime(2026, 12, 13, 0, 0, 0));
}
