#pragma once
// The kind of the receipt printer's device port, as the component names it in its log and its
// messages ("dtSerial", "dtRawPrinter").

#include <string_view>

#include "platform/ports/device_port.h"

namespace fiscal::printing {

enum FyxoDeviceType { dtNenhum, dtFile, dtSerial, dtParallel, dtTCP, dtRawPrinter, dtHook, dtUSB, dtBlueTooth };

static_assert(static_cast<int>(platform::ports::PortKind::Hook) == dtHook &&
              static_cast<int>(platform::ports::PortKind::Bluetooth) == dtBlueTooth);

inline FyxoDeviceType DeviceTypeDe(platform::ports::PortKind kind) {
  return static_cast<FyxoDeviceType>(static_cast<int>(kind));  // the two lists share their order
}

inline std::string_view DeviceTypeNome(FyxoDeviceType tipo) {
  static constexpr std::string_view kNomes[] = {"dtNenhum", "dtFile",       "dtSerial", "dtParallel", "dtTCP",
                                                "dtRawPrinter", "dtHook", "dtUSB", "dtBlueTooth"};
  return kNomes[tipo];
}

}  // namespace fiscal::printing
