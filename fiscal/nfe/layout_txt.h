#pragma once
// The record layout of the NF-e in the fixed TXT exchange form, one per layout version, as a text
// of template lines for the field writer's TXT output (Gerador::setLayoutArquivoTXT). A line is
// "<" + record id + ">", alignment blanks, the record name, then "|" + field name + "¨" per field,
// all upper case; each line is followed by LF and then CR. The second line carries the version and
// "^ID^", which the writer replaces by the document's Id.

#include <string>
#include <string_view>

namespace fiscal::nfe {

// The layout of "1.10", "2.00", "3.10" or "4.00" (exact text); empty for any other version.
std::string CarregarLayoutTXT(std::string_view Versao);

}  // namespace fiscal::nfe
