#pragma once
// Calendar dates and date-times of the program. A default-constructed Date is the "zero date":
// the empty value of a date column or field, carried explicitly rather than as a magic number.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;

  constexpr Date() = default;
  constexpr Date(int y, int m, int d) : year(y), month(m), day(d) {}

  bool isNull() const { return year == 0 && month == 0 && day == 0; }
  bool isValid() const;
  auto operator<=>(const Date&) const = default;

  // Days since 1899-12-30 (the serial day number of the Windows/OLE date system).
  int64_t serial() const;
  static Date fromSerial(int64_t serial);
  Date addDays(int64_t days) const { return fromSerial(serial() + days); }
  // Same day n months later; the day is clamped to the month's length (31/01 + 1 month = 28/02 or 29/02).
  Date addMonths(int months) const;
  // 1 = Sunday .. 7 = Saturday.
  int dayOfWeek() const;
};

struct Time {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
  auto operator<=>(const Time&) const = default;
  int64_t totalMsec() const { return ((hour * 60LL + minute) * 60 + second) * 1000 + msec; }
};

struct DateTime {
  Date date;
  Time time;

  constexpr DateTime() = default;
  DateTime(Date d, Time t = {}) : date(d), time(t) {}
  DateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
      : date(y, mo, d), time{h, mi, s, ms} {}

  bool isNull() const { return date.isNull() && time == Time{}; }
  auto operator<=>(const DateTime&) const = default;

  // Windows/OLE serial value: whole days since 1899-12-30 plus the fraction of the day.
  double toSerial() const;
  static DateTime fromSerial(double serial);
  DateTime addSeconds(int64_t seconds) const;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// ISO forms used in SQL and XML: "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss".
std::string toIsoDate(const Date& d);
std::string toIsoDateTime(const DateTime& dt);
std::optional<Date> parseIsoDate(const std::string& text);
std::optional<DateTime> parseIsoDateTime(const std::string& text);

}  // namespace platform
