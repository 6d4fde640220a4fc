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
               const platform::report::PreviewOptions& opcoes) override {
    previewPages(platform::report::ReportPages(report), opcoes);
  }
  // Reads the pages one at a time, as the preview window does.
  void previewPages(const platform::report::PageSource& pages,
                    const platform::report::PreviewOptions& opcoes) override {
    shown.push_back(opcoes.caption + ": preview of " + std::to_string(pages.pageCount()) + " pages");
    options.push_back(opcoes);
    std::string t;
    for (int i = 0; i < pages.pageCount(); ++i)
      for (const auto& it : pages.at(i).items)
        if (it.kind == platform::report::DrawItem::Kind::Text) t += it.text + "\n";
    texts.push_back(std::move(t));
  }
  std::vector<std::string> shown;
  std::vector<platform::report::PreviewOptions> options;  // as each preview was asked for
  std::vector<std::string> texts;  // every text of each report shown, one per line
};

}  // namespace testsupport
