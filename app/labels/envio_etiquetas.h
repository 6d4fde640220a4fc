#pragma once
// Sends the label printer's command file to the printer: the batch file beside it holds the one
// line that copies the file to the label printer, runs without a window, and is waited for (up to
// a time limit) before both files are deleted.
//
// The label printer is named by CORVANEX_LABEL_PRINTER: a CUPS queue's name gives the line
// `lp -d <printer> <file>`; a path (anything with a '/', such as a device or a file) gives
// `cat <file> > <path>`; unset or empty, `lp <file>` prints on the default queue.

#include <chrono>
#include <filesystem>
#include <string>

class EnvioEtiquetas {
 public:
  EnvioEtiquetas(std::filesystem::path pasta, std::string impressora,
                 std::chrono::milliseconds limite = std::chrono::seconds(30));
  // The public documents folder and the label printer of the environment.
  static EnvioEtiquetas doAmbiente();

  static constexpr const char* kVariavelImpressora = "CORVANEX_LABEL_PRINTER";

  std::filesystem::path arquivoComandos() const { return pasta_ / "ppla.txt"; }
  std::filesystem::path arquivoLote() const { return pasta_ / "Turbo.BAT"; }
  const std::string& impressora() const { return impressora_; }
  // The batch file's line for this printer.
  std::string linhaLote() const;

  // Makes the folder of the command file when it is missing.
  void prepararPasta() const;

  // Writes the batch file when it does not exist, runs it and waits for it, then deletes the
  // command file and the batch file. Empty when the send ended well; otherwise the message
  // that tells the operator what went wrong.
  std::string imprimePorBat() const;

 private:
  std::filesystem::path pasta_;
  std::string impressora_;
  std::chrono::milliseconds limite_;
};
