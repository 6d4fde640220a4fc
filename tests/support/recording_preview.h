#pragma once
// A preview port for controller tests: records "preview of N pages" (and the caption) and the
// options asked for instead of opening a window.

#include "platform/report/preview/preview_port.h"

#include <string>
#include <vector>

namespace testsupport {

class RecordingPreview final : public platform::report::PreviewPort {
 public:
  void preview(const platform::report::PreparedReport& report,
               const platform::report::PreviewOptions& options) override {
    shown.push_back(options.caption + ": preview of " + std::to_string(report.pages.size()) + " pages");
    this->options.push_back(options);
    std::string t;
    for (const auto& page : report.pages)
      for (const auto& it : page.items)
        if (it.kind == platform::report::DrawItem::Kind::Text) t += it.text + "\n";
    texts.push_back(std::move(t));
  }
  std::vector<std::string> shown;
  std::vector<platform::report::PreviewOptions> options;  // as each preview was asked for
  std::vector<std::string> texts;  // every text of each report shown, one per line
};

}  // namespace testsupport
