#pragma once
// The label printer's library: the functions the label window calls to describe labels in the
// printer's coordinates and write them into a command file, with the argument lists the printer
// maker's library takes. Every result is an error code (0 for success) that the window ignores,
// as it always has; failures that would lose the job (a file that cannot be written) raise
// instead, so the operator learns of them.
//
// Coordinates are the label printer's dots, 203 per inch, from the top-left corner of a row of
// labels. Texts are UTF-8.

#include <memory>
#include <string>
#include <vector>

class LabelPrinterLibrary {
 public:
  virtual ~LabelPrinterLibrary() = default;

  // The USB port to talk to; the command file is what gets sent here.
  virtual int A_CreateUSBPort(int nPort) = 0;
  virtual int A_GetUSBBufferLen() = 0;
  // Opens the output: a new job for `filename`, replacing whatever job that file held.
  virtual int A_CreatePrn(int selection, const std::string& filename) = 0;
  virtual int A_Set_Darkness(int heat) = 0;
  // One bar code: orientation, type ('D' Code 128, 'W' a QR code), narrow and wide bar widths in
  // dots, height in dots, human-readable mode ('b' or 'B' writes the code under the bars), and
  // the code itself.
  virtual int A_Prn_Barcode(int x, int y, int ori, char type, int narrow, int width, int height, char mode,
                            int numeric, const std::string& data) = 0;
  // One text: orientation, font, size code, horizontal and vertical factors, mode, and the text.
  virtual int A_Prn_Text(int x, int y, int ori, int font, int type, int hor_factor, int ver_factor, char mode,
                         int numeric, const std::string& data) = 0;
  // Prints what was described since the last print-out as one row of labels.
  virtual int A_Print_Out(int width, int height, int copies, int amount) = 0;
  virtual int A_Set_Cutting(int cutting) = 0;
  // Closes the output, writing the job to the file named at A_CreatePrn.
  virtual int A_ClosePrn() = 0;
};

// Writes every call into a list of lines, as "A_Name(arg,arg,...)": integers in decimal,
// characters in single quotes, texts in double quotes with an inner double quote doubled, no
// blanks between arguments; then hands the call on to `next` when there is one.
class LabelCallRecorder : public LabelPrinterLibrary {
 public:
  explicit LabelCallRecorder(LabelPrinterLibrary* next = nullptr) : next_(next) {}

  std::vector<std::string> calls;

  int A_CreateUSBPort(int nPort) override;
  int A_GetUSBBufferLen() override;
  int A_CreatePrn(int selection, const std::string& filename) override;
  int A_Set_Darkness(int heat) override;
  int A_Prn_Barcode(int x, int y, int ori, char type, int narrow, int width, int height, char mode, int numeric,
                    const std::string& data) override;
  int A_Prn_Text(int x, int y, int ori, int font, int type, int hor_factor, int ver_factor, char mode, int numeric,
                 const std::string& data) override;
  int A_Print_Out(int width, int height, int copies, int amount) override;
  int A_Set_Cutting(int cutting) override;
  int A_ClosePrn() override;

 private:
  LabelPrinterLibrary* next_;
};
