#include "fiscal/nfe/nfe_w_texto.h"

namespace fiscal::nfe {

namespace {

struct Troca {
  std::string_view de;    // the character in UTF-8
  std::string_view para;  // its plain lookalike
};

// The Windows-1252 characters above U+00FF, and the tab.
constexpr Troca kTrocas[] = {
    {"\t", " "},
    {"\xE2\x82\xAC", "EUR"},        // U+20AC euro sign
    {"\xE2\x80\x9A", ","},          // U+201A single low-9 quotation mark
    {"\xC6\x92", "f"},              // U+0192 florin
    {"\xE2\x80\x9E", "\""},         // U+201E double low-9 quotation mark
    {"\xE2\x80\xA6", "..."},        // U+2026 ellipsis
    {"\xE2\x80\xA0", "+"},          // U+2020 dagger
    {"\xE2\x80\xA1", "+"},          // U+2021 double dagger
    {"\xCB\x86", "^"},              // U+02C6 circumflex
    {"\xE2\x80\xB0", "%"},          // U+2030 per mille
    {"\xC5\xA0", "S"},              // U+0160 S caron
    {"\xE2\x80\xB9", "<"},          // U+2039 single left angle quotation mark
    {"\xC5\x92", "OE"},             // U+0152 ligature OE
    {"\xC5\xBD", "Z"},              // U+017D Z caron
    {"\xE2\x80\x98", "'"},          // U+2018 left single quotation mark
    {"\xE2\x80\x99", "'"},          // U+2019 right single quotation mark
    {"\xE2\x80\x9C", "\""},         // U+201C left double quotation mark
    {"\xE2\x80\x9D", "\""},         // U+201D right double quotation mark
    {"\xE2\x80\xA2", "-"},          // U+2022 bullet
    {"\xE2\x80\x93", "-"},          // U+2013 en dash
    {"\xE2\x80\x94", "-"},          // U+2014 em dash
    {"\xCB\x9C", "~"},              // U+02DC small tilde
    {"\xE2\x84\xA2", "TM"},         // U+2122 trade mark
    {"\xC5\xA1", "s"},              // U+0161 s caron
    {"\xE2\x80\xBA", ">"},          // U+203A single right angle quotation mark
    {"\xC5\x93", "oe"},             // U+0153 ligature oe
    {"\xC5\xBE", "z"},              // U+017E z caron
    {"\xC5\xB8", "Y"},              // U+0178 Y diaeresis
};

// Bytes that can start a character of the table.
bool podeTrocar(unsigned char c) { return c == '\t' || c == 0xC5 || c == 0xC6 || c == 0xCB || c == 0xE2; }

}  // namespace

std::string_view AjustarTextoLayout(std::string_view texto, std::string& buffer) {
  size_t i = 0;
  while (i < texto.size() && !podeTrocar(static_cast<unsigned char>(texto[i]))) ++i;
  if (i == texto.size()) return texto;

  buffer.assign(texto.substr(0, i));
  while (i < texto.size()) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (podeTrocar(c)) {
      bool trocou = false;
      for (const Troca& t : kTrocas) {
        if (texto.substr(i).starts_with(t.de)) {
          buffer += t.para;
          i += t.de.size();
          trocou = true;
          break;
        }
      }
      if (trocou) continue;
    }
    buffer.push_back(static_cast<char>(c));
    ++i;
  }
  return buffer;
}

}  // namespace fiscal::nfe
