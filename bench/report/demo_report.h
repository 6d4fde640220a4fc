#pragma once
// The fixed demonstration report of bench_report: a title with a Code 128 and a QR code, column
// headers, groups with totals, detail rows with wrapping memos, a summary and page numbers.

#include "platform/report/band_report.h"

#include <cstdint>
#include <string>

struct DemoOptions {
  int rows = 1000;
  int groupEvery = 40;
  std::string key = "35250193623057000128550010000012261197086947";
  std::string url =
      "https://www.example.com.br/nfce?p=35250193623057000128550010000012261197086947|2|1|1|"
      "0123456789ABCDEF0123456789ABCDEF01234567";
};

// The layout keeps its own cursor and totals; the report reads them through its callbacks, so the
// object must outlive every preparation of `report`.
class DemoReport {
 public:
  explicit DemoReport(DemoOptions options);
  DemoReport(const DemoReport&) = delete;
  DemoReport& operator=(const DemoReport&) = delete;

  platform::report::BandReport report;

 private:
  void build();

  DemoOptions options_;
  int row_ = 0;
  int group_ = 0;
  int64_t groupCents_ = 0;
  int64_t totalCents_ = 0;
};

// pt-BR money text of an amount in cents: 125000 -> "1.250,00".
std::string brazilianAmount(int64_t cents);
