#pragma once
// A preview port for controller tests: records "preview of N pages" (and the caption) instead of
// opening a window.

#include "platform/report/preview/preview_port.h"

#include <string>
#include <vector>

namespace testsupport {

class RecordingPreview final : public platform::report::PreviewPort {
 public:
  void preview(const platform::report::PreparedReport& report,
               const platform::report::PreviewOptions& options) override {
    shown.push_back(options.caption + ": preview of " + std::to_string(report.pages.size()) + " pages");
  }
  std::vector<std::string> shown;
};

}  // namespace testsupport
