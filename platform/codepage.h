#pragma once
// Code-page conversion at the edges: the program works in UTF-8; single-byte files and printer
// bytes use a Windows code page (CP1252 unless a device says otherwise). Characters a code page
// cannot hold become '?', as the Windows conversion does.

#include <string>
#include <string_view>

namespace platform {

// Converts between two iconv encoding names ("UTF-8", "CP1252", "CP850", "ISO-8859-1", ...).
// Throws std::runtime_error for an unknown encoding name.
std::string convertCodePage(std::string_view text, const char* from, const char* to);

inline std::string utf8ToCp1252(std::string_view utf8) { return convertCodePage(utf8, "UTF-8", "CP1252"); }
inline std::string cp1252ToUtf8(std::string_view bytes) { return convertCodePage(bytes, "CP1252", "UTF-8"); }

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// Text that is mostly UTF-8 with some single bytes of a Windows program in it (a file edited by
// both, or one field pasted from elsewhere): every well-formed UTF-8 sequence is kept as it is, and
// each byte that does not belong to one is read as a CP1252 character; the five bytes CP1252 leaves
// undefined become '?'. Well-formed means no overlong forms, no surrogates and nothing past
// U+10FFFF, so the result is always well-formed UTF-8. Plain UTF-8 comes back unchanged, plain
// CP1252 text as cp1252ToUtf8 gives it (save for the rare byte pairs that also spell a UTF-8
// character, such as "Ã©").
std::string utf8OrCp1252ToUtf8(std::string_view bytes);

}  // namespace platform
