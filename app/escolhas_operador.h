#pragma once
// Two questions beyond the Ui port's basic set: a Yes/No question whose default button is "Não",
// for what cannot be undone (an Enter pressed by habit answers No), and an input box of several
// lines for a free text. A Ui that asks them its own way derives from UiEscolhas as well; the Qt
// port asks them with its dialogs; any other Ui falls back to confirm and inputBox.

#include <optional>
#include <string>

class QWidget;
class Ui;

class UiEscolhas {
 public:
  virtual ~UiEscolhas() = default;
  virtual bool confirmDefaultNo(const std::string& text, const std::string& caption) = 0;
  virtual std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                               const std::string& value) = 0;
};

// The Qt port's Yes/No question ("&Sim", "&Não"), its default button Yes or No; true for Yes.
bool perguntarSimNao(QWidget* dono, const std::string& text, const std::string& caption, bool padraoSim);

// The question with "Não" as its default button; true for Yes.
bool confirmarPadraoNao(Ui& ui, const std::string& text, const std::string& caption = {});
// The input box of several lines; nothing when the operator cancels.
std::optional<std::string> pedirTextoLongo(Ui& ui, const std::string& caption, const std::string& prompt,
                                           const std::string& value = {});
