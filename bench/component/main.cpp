// bench_component MODE [args]: drives the fiscal component from the command line.
//   settings write|show   the settings root written to an INI file, or listed
//   path                  the folder a document of the NF-e root is saved in
//   mail                  a message built with the e-mail component and sent (or saved)
//   addr                  web-service address lookups of a new NF-e component
//   qrcode                NFC-e QR-code texts and consultation addresses
//   contingencia          contingency keys of NF-e files
//   load                  notes loaded from XML files into the notes collection
//   rules                 notes checked against the authority's business rules
//   ini                   notes written as INI text and read back
//   sign                  notes of XML files loaded and signed, each saved under its key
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
    {"settings", bench::settingsMode},
    {"path", bench::pathMode},
    {"mail", bench::mailMode},
    {"addr", bench::addrMode},
    {"qrcode", bench::qrcodeMode},
    {"contingencia", bench::contingenciaMode},
    {"load", bench::loadMode},
    {"rules", bench::rulesMode},
    {"ini", bench::iniMode},
    {"sign", bench::signMode},
};

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::span<char*> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  if (!args.empty()) {
    const std::string_view modo = args[0];
    for (const auto& entry : kModes)
      if (entry.name == modo) return entry.run(args.subspan(1), std::cout, std::cerr);
  }
  std::cerr << "usage: bench_component MODE [args]; modes:";
  for (const auto& entry : kModes) std::cerr << ' ' << entry.name;
  std::cerr << '\n';
  return 2;
}
