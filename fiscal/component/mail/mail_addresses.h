#pragma once
// Address texts of the e-mail component: how a typed list becomes entries, the bare address an
// entry sends to, and how an entry is written in a header.

#include <string>
#include <string_view>
#include <vector>

namespace fiscal::mail {

// Entries for one AddAddress/AddCC/AddReplyTo/AddBCC call. With a name (not blank): one entry,
// the name in double quotes, a blank and the address in angle brackets. Without: the text is
// trimmed and split at the first of ";", "," and "|" found in it (in that order), strictly at that
// delimiter, double quotes at the start of a piece protecting a delimiter inside it; pieces stay
// as they are (blanks and empty pieces included). Without any of the three, the trimmed text is
// one entry.
std::vector<std::string> SplitAddresses(std::string_view text, std::string_view name = {});

// The address an entry sends to: the text between "<" and ">", or the whole entry; trimmed.
std::string EnvelopeAddress(std::string_view entry);

// True when the text holds a line break (or a NUL), which would end a header line or command.
bool HasLineBreak(std::string_view text);

// The entry as it goes in a header: a display name that needs it is encoded (RFC 2047, in
// `charset`) and a plain one quoted; an address alone stays as it is. `entry` is UTF-8 and
// `iconvCharset` the code page the header declares. Empty for an entry with no address.
std::string HeaderAddress(std::string_view entry, const char* iconvCharset, const std::string& mimeCharset);

}  // namespace fiscal::mail
