#pragma once
// The operator, as the program's controllers see it: messages, questions, an input box, file and
// folder choices, other windows, the busy cursor and the progress of long work. The Qt views
// implement it with dialogs; tests use a scripted one that records every text shown and answers
// from a script.

#include <optional>
#include <string>
#include <vector>

#include "app/window_args.h"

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

  // Opens another window by its name (see app/janelas.h) with its public fields set from `args`,
  // shows it modally and frees it; returns its modal result and the fields it leaves for its
  // opener.
  virtual WindowResult openWindow(const std::string& window, const WindowArgs& args = {}) = 0;

  // The hourglass cursor, on for the life of a BusyCursor (calls nest).
  virtual void setBusy(bool /*busy*/) {}
  // Progress of long work: `done` of `total` steps, `total` 0 when the length is unknown. Called
  // again as the work advances; the view repaints in between. progressEnd() takes it away.
  virtual void progress(const std::string& /*text*/, int /*done*/, int /*total*/) {}
  virtual void progressEnd() {}
  // Whether the operator asked to stop the work whose progress shows. Work that can stop halfway
  // and go on later asks after each step; asking offers the operator "Cancelar".
  virtual bool progressCanceled() { return false; }
  // Whether the operator chose "Sair" on the progress shown (a lost connection's wait, which the
  // operator may end by leaving the program); asking offers the button.
  virtual bool progressExit() { return false; }

  void error(const std::string& text, const std::string& caption = {}) {
    message(text, Icon::Error, caption);
  }
};

// The hourglass for one scope; restored also when the scope ends by an exception.
class BusyCursor {
 public:
  explicit BusyCursor(Ui& ui) : ui_(ui) { ui_.setBusy(true); }
  ~BusyCursor() { ui_.setBusy(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Ui& ui_;
};
