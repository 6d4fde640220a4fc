#pragma once
// The hostile mode of bench_nfe_cli: writes damaged and hostile note files, for the read mode.

#include <span>

namespace bench {

// bench_nfe_cli hostile DIR; `args` starts at DIR.
int ModoHostil(std::span<char*> args);

}  // namespace bench
