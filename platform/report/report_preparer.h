#pragma once
// Turns report definitions into a prepared report without painting: runs the record sources and
// handlers in page order, measures texts, breaks pages (PageFlow) and fills the fields that need the
// page count once a report's last page is known. Reports given together form one job: each starts
// on a new page and counts its pages from 1.

#include "platform/clock.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"
#include "platform/report/page_store.h"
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
  // Page by page: each finished page goes to `sink` and is let go, so a report of any length holds
  // one page in memory. A page that prints the page count ({lastpage}) waits, with the pages after
  // it, until its report's last page is known.
  void prepare(BandReport& report, PageSink& sink);

  // The most pages the last preparation held in memory at once.
  int mostPagesHeld() const { return mostHeld_; }

 private:
  class Run;
  friend class Run;

  std::shared_ptr<const QImage> pictureOf(const Element& e);
  std::shared_ptr<const BarcodeModules> modulesOf(const Element& e);

  const FontTable& fonts_;
  const platform::Clock& clock_;
  std::function<void(int)> progress_;
  int mostHeld_ = 0;
  int pagesDone_ = 0;  // finished pages of the job, for the progress callback
  std::unordered_map<std::string, std::shared_ptr<const QImage>> pictures_;
  std::unordered_map<std::string, std::shared_ptr<const BarcodeModules>> codes_;
};

}  // namespace platform::report
