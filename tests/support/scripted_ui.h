#pragma once
// A Ui that records every text shown and answers from a script, for driving controllers in tests.

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ui.h"
#include "app/escolhas_operador.h"

namespace testsupport {

class ScriptedUi : public Ui, public UiEscolhas {
 public:
  struct Shown {
    std::string kind;  // "message", "confirm", "input", "open", "save", "folder", "window"
    std::string text;
    Icon icon = Icon::Information;
    bool defaultNo = false;  // a question whose default button is "Não"
  };

  // Answers, consumed in order by the calls that ask something.
  std::deque<bool> confirms;
  std::deque<std::optional<std::string>> answers;  // input boxes and file/folder choices

  std::vector<Shown> shown;

  // Windows opened, in order, and the results they end with (consumed in order; a window without
  // a scripted result ends with Cancel and no fields).
  struct Opened {
    std::string window;
    WindowArgs args;
  };
  std::vector<Opened> windows;
  std::deque<WindowResult> windowResults;

  std::vector<std::string> startFolders;  // where each folder choice started

  int busy = 0;           // depth of the hourglass now
  int progressCalls = 0;  // progress reports seen
  std::vector<std::string> progressTexts;  // the text of each progress report, in order
  int progressEnds = 0;  // times the progress was taken away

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
  bool confirmDefaultNo(const std::string& text, const std::string& caption) override {
    const bool r = confirm(text, caption);
    shown.back().defaultNo = true;
    return r;
  }
  std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string&) override {
    return next("input", caption + ": " + prompt);
  }
  // The box of several lines: recorded as "text".
  std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                       const std::string&) override {
    return next("text", caption + ": " + prompt);
  }
  std::optional<std::string> pickOpenFile(const std::string& caption, const std::string&,
                                          const std::string&) override {
    return next("open", caption);
  }
  std::optional<std::string> pickSaveFile(const std::string& caption, const std::string&,
                                          const std::string&) override {
    return next("save", caption);
  }
  std::optional<std::string> pickFolder(const std::string& caption, const std::string& folder) override {
    startFolders.push_back(folder);
    return next("folder", caption);
  }

  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    shown.push_back({"window", window, Icon::Information});
    windows.push_back({window, args});
    if (windowResults.empty()) return {};
    WindowResult r = windowResults.front();
    windowResults.pop_front();
    return r;
  }
  void setBusy(bool on) override { busy += on ? 1 : -1; }
  void progress(const std::string& text, int, int) override {
    ++progressCalls;
    progressTexts.push_back(text);
  }
  void progressEnd() override { ++progressEnds; }
  // The operator's "Cancelar" on a progress: asked after each step of work that can stop; from the
  // `cancelAfter`-th question on (counting from 1) the answer is yes; 0: never.
  int cancelAfter = 0;
  int cancelQuestions = 0;
  bool progressCanceled() override { return cancelAfter > 0 && ++cancelQuestions >= cancelAfter; }
  // The operator's "Sair" on a progress that offers it, as `cancelAfter`.
  int exitAfter = 0;
  int exitQuestions = 0;
  bool progressExit() override { return exitAfter > 0 && ++exitQuestions >= exitAfter; }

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
