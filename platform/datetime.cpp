/*
 * Does calendar arithmetic by way of a serial day number: a date becomes a count of days, the
 * count is changed, and the result is turned back into a date. daysFromCivil and civilFromDays are
 * the two directions and must stay exact inverses. The ISO readers check ranges after scanning and
 * return nullopt for text that is no real date.
 */
#include "platform/datetime.h"

#include <cmath>
#include <cstdio>

namespace platform {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index in range; with 0 days, no day of such a month can be valid.
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool Date::isValid() const {
  // The zero date fails this test, so an empty date must be recognised with isNull.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the year's end; January and February
  // belong to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
  // negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: for 1 April the month index is 1, (153 + 2) / 5 = 31, plus 1 - 1 gives 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

Date civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters only on an era's last
  // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return Date(static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d));
}

constexpr int64_t kSerialEpochFromUnix = 25569;  // 1970-01-01 is serial day 25569
}  // namespace

int64_t Date::serial() const { return daysFromCivil(year, month, day) + kSerialEpochFromUnix; }

Date Date::fromSerial(int64_t serial) { return civilFromDays(serial - kSerialEpochFromUnix); }

Date Date::addMonths(int months) const {
  // Months are counted from year 0 so that the year carries by itself: November 2023 plus 3 is
  // 24289, which is 2024 with remainder 1, February; day 30 then becomes 29.
  int total = year * 12 + (month - 1) + months;
  int y = total / 12;
  int m = total % 12 + 1;
  int d = std::min(day, daysInMonth(y, m));
  return Date(y, m, d);
}

int Date::dayOfWeek() const {
  // 1899-12-30 was a Saturday (7).
  int64_t s = serial();
  // The second modulo brings negative serials into 0..6: -1 gives 6, a Friday.
  int64_t r = ((s % 7) + 7) % 7;  // 0 = Saturday
  return r == 0 ? 7 : static_cast<int>(r);
}

double DateTime::toSerial() const {
  // A time without a date becomes a bare fraction, 06:00 being 0.25. fromSerial reads that back
  // with the date 1899-12-30, not the zero date.
  double days = date.isNull() ? 0.0 : static_cast<double>(date.serial());
  return days + static_cast<double>(time.totalMsec()) / 86400000.0;
}

DateTime DateTime::fromSerial(double serial) {
  double whole = std::floor(serial);
  int64_t ms = std::llround((serial - whole) * 86400000.0);
  int64_t days = static_cast<int64_t>(whole);
  // Rounding to milliseconds can fill the whole day: a fraction of 0.999999999 gives 86400000,
  // which must become midnight of the next day and not hour 24.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++days;
  }
  DateTime dt;
  dt.date = Date::fromSerial(days);
  dt.time.hour = static_cast<int>(ms / 3600000);
  dt.time.minute = static_cast<int>(ms / 60000 % 60);
  dt.time.second = static_cast<int>(ms / 1000 % 60);
  dt.time.msec = static_cast<int>(ms % 1000);
  return dt;
}

DateTime DateTime::addSeconds(int64_t seconds) const {
  int64_t total = date.serial() * 86400 + time.totalMsec() / 1000 + seconds;
  // Rounds down for totals below zero too: -1 gives day -1 and a rest of 86399, 23:59:59 of the
  // day before.
  int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  int64_t rest = total - days * 86400;
  DateTime dt;
  dt.date = Date::fromSerial(days);
  dt.time = Time{static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                 static_cast<int>(rest % 60), time.msec};
  return dt;
}

std::string toIsoDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string toIsoDateTime(const DateTime& dt) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.date.year, dt.date.month,
                dt.date.day, dt.time.hour, dt.time.minute, dt.time.second);
  return buf;
}

std::optional<Date> parseIsoDate(const std::string& text) {
  int y, m, d;
  char tail;
  // The extra %c is there to fail: exactly three conversions mean nothing follows the day, and
  // "2024-05-01x" makes four.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  Date date(y, m, d);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<DateTime> parseIsoDateTime(const std::string& text) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  // The skipped separator is not counted, so a date alone gives 3 and a full time 6; 4 or 5 mean a
  // time cut short, which is refused.
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%*[ T]%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
  if (n != 3 && n != 6) return std::nullopt;
  DateTime dt(y, mo, d, h, mi, s);
  if (!dt.date.isValid() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return dt;
}

}  // namespace platform
