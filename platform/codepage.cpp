#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "platform/text.h"

namespace platform {

namespace {

// The characters of CP1252's bytes 0x80..0x9F (0 where the code page leaves one undefined); the
// bytes 0xA0..0xFF are U+00A0..U+00FF.
constexpr char16_t kCp1252From80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Length of the well-formed UTF-8 sequence that starts at s[i] with a byte of 0x80 or more; 0 when
// none does. The ranges of the second byte rule out overlong forms, surrogates and code points
// past U+10FFFF.
size_t utf8SequenceAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() - i < n) return 0;
  const auto second = static_cast<unsigned char>(s[i + 1]);
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string convertCodePage(std::string_view text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("Conversão de código de página não suportada: ") + from +
                             " -> " + to);
  std::string out;
  out.resize(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // EILSEQ / EINVAL: a character the target cannot hold, or a broken input sequence.
    // Skip one input character and write '?' in its place.
    // For UTF-8 input the unmappable character is the lead byte and the continuation bytes that
    // actually follow it; a stray byte is skipped alone, so no good text after it is lost.
    size_t skip = 1;
    unsigned char c = static_cast<unsigned char>(*in);
    if (std::string_view(from) == "UTF-8") {
      size_t expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      while (skip < expected && skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
    }
    in += skip;
    inLeft -= skip;
    if (outLeft < 1) {
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
    }
    *outp++ = '?';
    --outLeft;
  }
  iconv_close(cd);
  out.resize(static_cast<size_t>(outp - out.data()));
  return out;
}

bool isValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t n = utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8OrCp1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  size_t i = 0;
  while (i < s.size()) {
    // Runs of ASCII and of well-formed sequences are copied whole.
    size_t j = i;
    while (j < s.size()) {
      if (static_cast<unsigned char>(s[j]) < 0x80) {
        ++j;
        continue;
      }
      const size_t n = utf8SequenceAt(s, j);
      if (n == 0) break;
      j += n;
    }
    out.append(s, i, j - i);
    if (j == s.size()) break;
    const auto c = static_cast<unsigned char>(s[j]);
    const char16_t u = c >= 0xA0 ? c : kCp1252From80[c - 0x80];
    if (u == 0)
      out.push_back('?');
    else
      appendUtf8(out, u);
    i = j + 1;
  }
  return out;
}

}  // namespace platform
