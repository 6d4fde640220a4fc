// bench_vocabulary [mode [args]]: measures the fiscal vocabulary on input read from stdin.
//   validate (default)  lines KIND<TAB>STATE<TAB>VALUE -> "OK" or the validator's message
//   sample N            N input lines for validate
//   key                 43-digit key bodies -> the full 44-digit keys
//   keysample N         N key bodies for key
// Results go to stdout, timings to stderr.

#include <iostream>
#include <span>
#include <string_view>

#include "modes.h"

namespace {

struct ModeEntry {
  std::string_view name;
  bench::Mode run;
};

// New modes join here.
constexpr ModeEntry kModes[] = {
    {"validate", bench::validateMode},
    {"sample", bench::sampleMode},
    {"key", bench::keyMode},
    {"keysample", bench::keySampleMode},
};

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::span<char*> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  std::string_view modo = "validate";
  if (!args.empty()) {
    modo = args[0];
    args = args.subspan(1);
  }
  for (const auto& entry : kModes)
    if (entry.name == modo) return entry.run(args, std::cin, std::cout, std::cerr);
  std::cerr << "unknown mode '" << modo << "'; modes:";
  for (const auto& entry : kModes) std::cerr << ' ' << entry.name;
  std::cerr << '\n';
  return 2;
}
