#pragma once
// The modes of bench_component; each reads its own arguments, prints its results on standard
// output and its timing on standard error.

#include <iosfwd>
#include <span>

namespace bench {

using Mode = int (*)(std::span<char*> args, std::ostream& out, std::ostream& err);

// mail: builds a message with the e-mail component and sends or saves it.
int mailMode(std::span<char*> args, std::ostream& out, std::ostream& err);

}  // namespace bench
