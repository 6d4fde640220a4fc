#pragma once
// Text values on their way into an NF-e. Since NT 2023.002 the layout's text type accepts only
// the characters U+0020 to U+00FF, while the field writer keeps every character the Windows-1252
// code page holds: the typographic marks that code page adds above U+00FF (dashes, curly quotes,
// the ellipsis, the euro sign...) and the tab would make a note the tax authority refuses. They
// become their plain lookalikes here, before the field writer escapes the text.

#include <string>
#include <string_view>

namespace fiscal::nfe {

// `texto` itself when it holds nothing to replace (the common case, no copy); otherwise the
// replaced text, built in `buffer`.
std::string_view AjustarTextoLayout(std::string_view texto, std::string& buffer);

}  // namespace fiscal::nfe
