/*
 * Turns field text into XML content and back, working on the bytes of UTF-8 strings. Filtering and
 * plain escaping both copy runs of simple ASCII whole and share one switch for the special
 * characters; filtering also decodes each multi-byte character to decide whether it is kept,
 * reduced to a plain letter or replaced by "?". Reversal looks for "&" and decodes each reference
 * in a single pass. The Append routines add to the end of the caller's string and leave what it
 * already holds alone.
 */
#include "fiscal/nfe/auxiliar.h"

#include <array>
#include <charconv>

#include "fiscal/vocabulary/fyxo_validador.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

// Decodes one UTF-8 character at `i`; advances `i`. An ill-formed sequence gives -1 and skips one byte.
int32_t decodificarUtf8(std::string_view s, size_t& i) {
  const auto c0 = static_cast<unsigned char>(s[i]);
  if (c0 < 0x80) {
    ++i;
    return c0;
  }
  // `n` is the number of continuation bytes that must follow the lead byte; 0x80 to 0xC1 cannot
  // start a character and give -1.
  int n = c0 >= 0xF0 && c0 < 0xF5 ? 3 : c0 >= 0xE0 ? 2 : c0 >= 0xC2 && c0 < 0xE0 ? 1 : -1;
  // The last byte needed is at i + n, so a sequence cut off by the end of the text is refused
  // before anything past the end is read.
  if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
    ++i;
    return -1;
  }
  // The mask keeps the lead byte's payload: 5 bits for n = 1, 4 for n = 2, 3 for n = 3. For C3 A9,
  // 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9, "é".
  int32_t cp = c0 & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Smallest code point that needs n continuation bytes. A lower result is an overlong form, such
  // as E0 80 80 for 0, and is refused along with the surrogates.
  static constexpr int32_t minimo[] = {0, 0x80, 0x800, 0x10000};
  if (cp < minimo[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += n + 1;
  return cp;
}

// Characters a Windows-1252 text can hold (the conversion to the system's single-byte code page
// keeps them; any other becomes "?").
bool cabeEmCp1252(int32_t cp) {
  // ASCII and A0 to FF have the same numbers in Unicode and Windows-1252. What the code page holds
  // between 80 and 9F lies elsewhere in Unicode, hence the table.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
  static constexpr std::array<int32_t, 27> extras = {
      0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
      0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (int32_t e : extras)
    if (e == cp) return true;
  return false;
}

// Control characters that XML 1.0 does not allow in a document.
bool controleProibido(int32_t cp) { return cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r'; }

bool ehBranco(unsigned char c) { return c <= ' '; }

// Printable ASCII that no XML text or attribute escapes: copied in runs, not one by one.
bool simples(unsigned char c) {
  // The blank is left out although it needs no escaping, because the filter has to see each one to
  // collapse runs.
  return c > ' ' && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

// The end of the run of simple characters of `s` from `i`.
size_t fimSimples(std::string_view s, size_t i) {
  while (i < s.size() && simples(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

void escaparCaractere(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out.push_back(c);
  }
}

// Trims `out` from position `inicio` on (characters up to blank, as the text routines do).
void aparar(std::string& out, size_t inicio) {
  // Nothing before `inicio` is touched, as it belongs to the document the caller is building.
  size_t fim = out.size();
  while (fim > inicio && ehBranco(static_cast<unsigned char>(out[fim - 1]))) --fim;
  out.resize(fim);
  size_t b = inicio;
  while (b < out.size() && ehBranco(static_cast<unsigned char>(out[b]))) ++b;
  if (b > inicio) out.erase(inicio, b - inicio);
}

// Decodes the reference starting at s[i] == '&'; on success appends it and returns its length.
size_t decodificarReferencia(std::string& out, std::string_view s, size_t i) {
  const size_t fim = s.find(';', i + 1);
  // The longest reference without leading zeros, "&#x10FFFF;", has its ";" 9 places after the "&".
  // The limit of 12 leaves room for a few zeros and keeps a stray "&" from pairing with a distant
  // ";".
  if (fim == std::string_view::npos || fim - i > 12) return 0;
  const std::string_view nome = s.substr(i + 1, fim - i - 1);
  static constexpr std::pair<std::string_view, char> nomeadas[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [n, c] : nomeadas)
    if (nome == n) {
      out.push_back(c);
      return fim - i + 1;
    }
  if (nome.size() < 2 || nome[0] != '#') return 0;
  const bool hex = nome[1] == 'x' || nome[1] == 'X';
  const std::string_view digitos = nome.substr(hex ? 2 : 1);
  if (digitos.empty()) return 0;
  uint32_t cp = 0;
  const auto [p, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), cp, hex ? 16 : 10);
  // Every digit must be consumed, so "&#12a;" is refused, and so is a number that overflows 32
  // bits.
  if (ec != std::errc() || p != digitos.data() + digitos.size()) return 0;
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  platform::appendUtf8(out, cp);
  return fim - i + 1;
}

}  // namespace

void FiltrarTextoXMLAppend(std::string& out, bool RetirarEspacos, std::string_view aTexto,
                           bool RetirarAcentos, bool SubstituirQuebrasLinha,
                           std::string_view QuebraLinha) {
  // `texto` is a view of the caller's bytes, so aTexto must not point into `out`, which may
  // reallocate while it grows.
  const std::string_view texto = platform::trimmed(aTexto);
  if (texto.empty()) return;
  const size_t inicio = out.size();
  bool ultimoBranco = false;
  size_t i = 0;
  while (i < texto.size()) {
    const auto byte = static_cast<unsigned char>(texto[i]);
    if (simples(byte)) {  // the common case, a run at a time
      const size_t fim = fimSimples(texto, i);
      out.append(texto.substr(i, fim - i));
      i = fim;
      ultimoBranco = false;
      continue;
    }
    if (byte < 0x80) {
      ++i;
      if (byte == ' ') {
        if (RetirarEspacos && ultimoBranco) continue;
        ultimoBranco = true;
        out.push_back(' ');
        continue;
      }
      // Only U+0020 counts as a blank for collapsing; a tab or a line break ends the run.
      ultimoBranco = false;
      if (SubstituirQuebrasLinha && (byte == '\r' || byte == '\n')) {
        // CR LF is consumed as a pair so that it yields one QuebraLinha, not two.
        if (byte == '\r' && i < texto.size() && texto[i] == '\n') ++i;
        // QuebraLinha goes in without escaping, so the caller must pass text that is already valid
        // in XML.
        out.append(QuebraLinha);
        continue;
      }
      if (controleProibido(byte)) continue;
      escaparCaractere(out, static_cast<char>(byte));
      continue;
    }
    ultimoBranco = false;
    const size_t antes = i;
    const int32_t cp = decodificarUtf8(texto, i);
    if (cp < 0 || !cabeEmCp1252(cp)) {
      out.push_back('?');
      continue;
    }
    if (RetirarAcentos) {
      // A zero result means the character has no plain letter; it then falls through and its
      // original bytes are copied.
      if (const char letra = platform::plainLetter(cp)) {
        out.push_back(letra);
        continue;
      }
    }
    out.append(texto.substr(antes, i - antes));
  }
  aparar(out, inicio);
}

std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view aTexto, bool RetirarAcentos,
                            bool SubstituirQuebrasLinha, std::string_view QuebraLinha) {
  std::string out;
  out.reserve(aTexto.size() + 8);
  FiltrarTextoXMLAppend(out, RetirarEspacos, aTexto, RetirarAcentos, SubstituirQuebrasLinha, QuebraLinha);
  return out;
}

std::string ReverterFiltroTextoXML(std::string_view aTexto) {
  std::string out;
  const size_t cdata = aTexto.find("<![CDATA[");
  if (cdata != std::string_view::npos) {
    out.assign(aTexto);
    // 9 is the length of "<![CDATA[". References inside the section are literal text, so this
    // branch returns without decoding any.
    out.erase(cdata, 9);
    const size_t fim = out.find("]]>");
    if (fim != std::string::npos) out.erase(fim, 3);
    return platform::trim(out);
  }
  out.reserve(aTexto.size());
  size_t i = 0;
  while (i < aTexto.size()) {
    const size_t amp = aTexto.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(aTexto.substr(i));
      break;
    }
    out.append(aTexto.substr(i, amp - i));
    const size_t n = decodificarReferencia(out, aTexto, amp);
    // After a failed reference only the "&" is consumed, so the scan can still find one right
    // behind it: "&&lt;" gives "&<".
    if (n == 0) {
      out.push_back('&');
      i = amp + 1;
    } else {
      // Skipping the whole reference keeps a decoded "&" from being read again as the start of
      // another one.
      i = amp + n;
    }
  }
  return platform::trim(out);
}

void EscaparTextoXMLAppend(std::string& out, std::string_view texto) {
  for (size_t i = 0; i < texto.size();) {
    const size_t fim = fimSimples(texto, i);
    out.append(texto.substr(i, fim - i));
    if (fim == texto.size()) break;
    // The character that ended the run may also be a blank or a byte of a multi-byte character;
    // the switch copies those unchanged, so UTF-8 sequences stay whole.
    escaparCaractere(out, texto[fim]);
    i = fim + 1;
  }
}

std::string EscaparTextoXML(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  EscaparTextoXMLAppend(out, texto);
  return out;
}

void ElementoXMLAppend(std::string& out, std::string_view tag, std::string_view valor) {
  // The tag is written as it stands, unescaped, so it must already be a valid element name.
  out += '<';
  out += tag;
  out += '>';
  EscaparTextoXMLAppend(out, valor);
  out += "</";
  out += tag;
  out += '>';
}

std::string AtributoXML(std::string_view nome, std::string_view valor) {
  std::string out;
  out.reserve(nome.size() + valor.size() + 4);
  out.push_back(' ');
  out.append(nome);
  out.append("=\"");
  EscaparTextoXMLAppend(out, valor);
  out.push_back('"');
  return out;
}

std::string IntToStrZero(int64_t Numero, int tamanho) {
  std::string s = std::to_string(Numero);
  // A negative width counts as 0 and gives "", which also keeps the cast below from producing a
  // huge size.
  if (tamanho < 0) tamanho = 0;
  const auto n = static_cast<size_t>(tamanho);
  if (s.size() < n) return std::string(n - s.size(), '0') + s;
  return s.substr(s.size() - n);
}

int RetornarPosEx(std::string_view procurado, std::string_view texto, int inicio) {
  if (procurado.empty() || inicio < 1) return 0;
  // Positions count bytes, not characters. Searching "b" in "abcb" from 3 starts at offset 2,
  // finds offset 3 and returns 4.
  const size_t p = texto.find(procurado, static_cast<size_t>(inicio - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace fiscal::nfe
