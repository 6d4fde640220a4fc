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

}  // namespace platform
