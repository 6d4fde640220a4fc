#pragma once
// The read mode of bench_nfe_cli: the NF-e reader over a folder of note files, timed.

#include <span>

namespace bench {

// bench_nfe_cli read DIR [--out DIR2] [--repeat N]; `args` starts at DIR.
int ModoRead(std::span<char*> args);

}  // namespace bench
