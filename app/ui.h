#pragma once
// The operator, as the program's controllers see it: messages, questions, an input box, file and
// folder choices. The Qt view implements it with dialogs; tests use a scripted one that records
// every text shown and answers from a script.

#include <optional>
#include <string>
#include <vector>

class Ui {
 public:
  enum class Icon { Information, Warning, Error, Question };

  virtual ~Ui() = default;

  // A message box with a single OK button.
  virtual void message(const std::string& text, Icon icon = Icon::Information,
                       const std::string& caption = {}) = 0;
  // A Yes/No question; true for Yes.
  virtual bool confirm(const std::string& text, const std::string& caption = {}) = 0;
  // An input box; nothing when the operator cancels.
  virtual std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                              const std::string& value = {}) = 0;
  // File and folder choices; nothing when the operator cancels. `filter` as "XML (*.xml)".
  virtual std::optional<std::string> pickOpenFile(const std::string& caption,
                                                  const std::string& filter = {},
                                                  const std::string& folder = {}) = 0;
  virtual std::optional<std::string> pickSaveFile(const std::string& caption,
                                                  const std::string& filter = {},
                                                  const std::string& fileName = {}) = 0;
  virtual std::optional<std::string> pickFolder(const std::string& caption,
                                                const std::string& folder = {}) = 0;

  void error(const std::string& text, const std::string& caption = {}) {
    message(text, Icon::Error, caption);
  }
};
