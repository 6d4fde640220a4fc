#pragma once
// A Ui that records every text shown and answers from a script, for driving controllers in tests.

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ui.h"

namespace testsupport {

class ScriptedUi : public Ui {
 public:
  struct Shown {
    std::string kind;  // "message", "confirm", "input", "open", "save", "folder"
    std::string text;
    Icon icon = Icon::Information;
  };

  // Answers, consumed in order by the calls that ask something.
  std::deque<bool> confirms;
  std::deque<std::optional<std::string>> answers;  // input boxes and file/folder choices

  std::vector<Shown> shown;

  void message(const std::string& text, Icon icon, const std::string&) override {
    shown.push_back({"message", text, icon});
  }
  bool confirm(const std::string& text, const std::string&) override {
    shown.push_back({"confirm", text, Icon::Question});
    if (confirms.empty()) throw std::logic_error("unexpected question: " + text);
    bool a = confirms.front();
    confirms.pop_front();
    return a;
  }
  std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string&) override {
    return next("input", caption + ": " + prompt);
  }
  std::optional<std::string> pickOpenFile(const std::string& caption, const std::string&,
                                          const std::string&) override {
    return next("open", caption);
  }
  std::optional<std::string> pickSaveFile(const std::string& caption, const std::string&,
                                          const std::string&) override {
    return next("save", caption);
  }
  std::optional<std::string> pickFolder(const std::string& caption, const std::string&) override {
    return next("folder", caption);
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (auto& s : shown)
      if (s.kind == "message") out.push_back(s.text);
    return out;
  }

 private:
  std::optional<std::string> next(const char* kind, const std::string& text) {
    shown.push_back({kind, text, Icon::Question});
    if (answers.empty()) throw std::logic_error(std::string("unexpected ") + kind + ": " + text);
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace testsupport
