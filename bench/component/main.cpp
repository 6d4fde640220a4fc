// bench_component MODE [args]: measures the fiscal-document component.
//   mail   build a message with the e-mail component and send it (or save it)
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
    {"mail", bench::mailMode},
};

}  // namespace

int main(int argc, char** argv) {
  std::span<char*> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  if (!args.empty())
    for (const auto& entry : kModes)
      if (entry.name == args[0]) return entry.run(args.subspan(1), std::cout, std::cerr);
  std::cerr << "usage: bench_component MODE [args]; modes:";
  for (const auto& entry : kModes) std::cerr << ' ' << entry.name;
  std::cerr << '\n';
  return 2;
}
