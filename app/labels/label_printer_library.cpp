/*
 * Records label printer calls as lines of text. The recorder's methods format their name and
 * arguments with chamada, append the line to calls, then forward the same arguments to next_ and
 * return its result, or 0 when next_ is null. next_ is a plain pointer that is not deleted here,
 * so its target must outlive the calls.
 */
#include "app/labels/label_printer_library.h"

#include <string_view>

namespace {

void argumento(std::string& s, int v) { s += std::to_string(v); }
// An exact match for char, which keeps type and mode letters out of the int overload, where 'D'
// would be written as 68.
void argumento(std::string& s, char c) {
  s += '\'';
  s += c;
  s += '\'';
}
void argumento(std::string& s, const std::string& t) {
  s += '"';
  for (char c : t) {
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
}

template <class... A>
std::string chamada(std::string_view nome, const A&... args) {
  std::string s(nome);
  s += '(';
  // The fold runs from left to right, and primeiro leaves the comma off the first argument: 0 and
  // a"b.prn give (0,"a""b.prn"). With no arguments the fold is empty and the variable goes unused.
  [[maybe_unused]] bool primeiro = true;
  ((s += primeiro ? "" : ",", primeiro = false, argumento(s, args)), ...);
  s += ')';
  return s;
}

}  // namespace

// The line is added before forwarding, so a call that throws in next_ is still on record.
int LabelCallRecorder::A_CreateUSBPort(int nPort) {
  calls.push_back(chamada("A_CreateUSBPort", nPort));
  return next_ ? next_->A_CreateUSBPort(nPort) : 0;
}

int LabelCallRecorder::A_GetUSBBufferLen() {
  calls.push_back(chamada("A_GetUSBBufferLen"));
  return next_ ? next_->A_GetUSBBufferLen() : 0;
}

int LabelCallRecorder::A_CreatePrn(int selection, const std::string& filename) {
  calls.push_back(chamada("A_CreatePrn", selection, filename));
  return next_ ? next_->A_CreatePrn(selection, filename) : 0;
}

int LabelCallRecorder::A_Set_Darkness(int heat) {
  calls.push_back(chamada("A_Set_Darkness", heat));
  return next_ ? next_->A_Set_Darkness(heat) : 0;
}

int LabelCallRecorder::A_Prn_Barcode(int x, int y, int ori, char type, int narrow, int width, int height, char mode,
                                     int numeric, const std::string& data) {
  calls.push_back(chamada("A_Prn_Barcode", x, y, ori, type, narrow, width, height, mode, numeric, data));
  return next_ ? next_->A_Prn_Barcode(x, y, ori, type, narrow, width, height, mode, numeric, data) : 0;
}

int LabelCallRecorder::A_Prn_Text(int x, int y, int ori, int font, int type, int hor_factor, int ver_factor,
                                  char mode, int numeric, const std::string& data) {
  calls.push_back(chamada("A_Prn_Text", x, y, ori, font, type, hor_factor, ver_factor, mode, numeric, data));
  return next_ ? next_->A_Prn_Text(x, y, ori, font, type, hor_factor, ver_factor, mode, numeric, data) : 0;
}

int LabelCallRecorder::A_Print_Out(int width, int height, int copies, int amount) {
  calls.push_back(chamada("A_Print_Out", width, height, copies, amount));
  return next_ ? next_->A_Print_Out(width, height, copies, amount) : 0;
}

int LabelCallRecorder::A_Set_Cutting(int cutting) {
  calls.push_back(chamada("A_Set_Cutting", cutting));
  return next_ ? next_->A_Set_Cutting(cutting) : 0;
}

int LabelCallRecorder::A_ClosePrn() {
  calls.push_back(chamada("A_ClosePrn"));
  return next_ ? next_->A_ClosePrn() : 0;
}
