#pragma once
// Turns report definitions into a prepared report without painting: runs the record sources and
// handlers in page order, measures texts, breaks pages (PageFlow) and fills the fields that need the
// page count once a report's last page is known. Reports given together form one job: each starts
// on a new page and counts its pages from 1.

#include "platform/clock.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"
#include "platform/report/prepared_report.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::report {

class ReportPreparer {
 public:
  ReportPreparer(const FontTable& fonts, const platform::Clock& clock) : fonts_(fonts), clock_(clock) {}

  // Called after each finished page with the number of pages prepared so far.
  void onProgress(std::function<void(int pages)> progress) { progress_ = std::move(progress); }

  PreparedReport prepare(BandReport& report);
  PreparedReport prepare(const std::vector<BandReport*>& chain);

 private:
  class Run;
  friend class Run;

  std::shared_ptr<const QImage> pictureOf(const Element& e);
  std::shared_ptr<const BarcodeModules> modulesOf(const Element& e);

  const FontTable& fonts_;
  const platform::Clock& clock_;
  std::function<void(int)> progress_;
  std::unordered_map<std::string, std::shared_ptr<const QImage>> pictures_;
  std::unordered_map<std::string, std::shared_ptr<const BarcodeModules>> codes_;
};

}  // namespace platform::report
