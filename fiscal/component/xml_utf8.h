#pragma once
// How the component holds XML texts: as UTF-8 behind the declaration
// `<?xml version="1.0" encoding="UTF-8"?>`. A text declares UTF-8 when, within its first 50
// characters in lower case, "encoding" occurs and "utf-8" after it.

#include <string>
#include <string_view>

namespace fiscal {

inline constexpr std::string_view kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

bool DeclaraUTF8(std::string_view texto);

// Where the text's leading XML declaration ends (after blanks and line breaks only); 0 when the
// text does not start with one.
size_t FimDaDeclaracao(std::string_view texto);

// The text held as UTF-8: a text that declares UTF-8 comes back unchanged; any other loses its own
// declaration (one that names another encoding must not stand behind ours), is converted to UTF-8
// when its bytes are not UTF-8 (read as Windows-1252, the code page of the system's files) and
// gets the UTF-8 declaration in front.
std::string XMLComoUTF8(std::string texto);

}  // namespace fiscal
