#pragma once
// The channels behind each port kind (see device_port.h).

#include <memory>
#include <string>

#include "platform/ports/device_port.h"

namespace platform::ports {

// A file or device opened for writing only (files and parallel ports), or for reading and
// writing (serial ports with the given settings, USB printer devices).
std::unique_ptr<PortChannel> openFileChannel(const std::string& port, const std::string& path);
std::unique_ptr<PortChannel> openParallelChannel(const std::string& port, const std::string& path);
std::unique_ptr<PortChannel> openUsbChannel(const std::string& port, const std::string& path);
std::unique_ptr<PortChannel> openSerialChannel(const std::string& port, const std::string& path,
                                               const SerialSettings& settings);
// "TCP:host:port": connected within the time-out.
std::unique_ptr<PortChannel> openTcpChannel(const std::string& port, int timeoutMs);
// "RAW:queue": each send is one job of raw bytes.
std::unique_ptr<PortChannel> openCupsRawChannel(const std::string& port);
std::unique_ptr<PortChannel> openHookChannel(const std::string& port, const SerialSettings& settings,
                                             PortHooks& hooks);

}  // namespace platform::ports
