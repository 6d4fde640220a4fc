/*
 * Turns a port name into an open channel and passes sends, reads and discards on to it. The form
 * of the name decides the kind, open() calls the opener for that kind, and later traffic goes
 * through channel(), which refuses a closed port. open_ is set only after an opener has succeeded
 * and is cleared before the channel is ended, so a failure on either side leaves the port closed.
 */
#include "platform/ports/device_port.h"

#include <filesystem>

#include "platform/ports/port_channels.h"
#include "platform/text.h"

namespace platform::ports {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// "COM3" -> 3; nothing when the name is not the prefix followed by digits only.
std::optional<int> numbered(std::string_view port, std::string_view prefix) {
  // At most three digits are taken, which keeps std::stoi far from overflow. "COM12" gives 12,
  // while "COM", "COM1234" and "COM0" give nothing, and kindOf then judges the name as a path.
  if (!startsWithNoCase(port, prefix) || port.size() == prefix.size() || port.size() > prefix.size() + 3)
    return std::nullopt;
  const std::string_view digits = port.substr(prefix.size());
  if (onlyDigits(digits) != digits) return std::nullopt;
  const int n = std::stoi(std::string(digits));
  if (n < 1) return std::nullopt;
  return n;
}

// Follows links, so that a link pointing to /dev/usb/lp0 is judged by its target. A path that does
// not exist is accepted too, and on an error the path is used as given.
std::string resolved(std::string_view path) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  return ec ? std::string(path) : p.string();
}

}  // namespace

std::string SerialSettings::toString() const {
  // Indexed by the value of FlowControl, so the order here must match that enum.
  static const char* const kFlow[] = {"Nenhum", "RTS/CTS", "XON/XOFF"};
  return "Baud:" + std::to_string(baud) + " Data:" + std::to_string(dataBits) + " Parity:" + parity +
         " Stop:" + std::to_string(stopBits) + " Handshake:" + kFlow[static_cast<int>(flow)];
}

DevicePort::DevicePort(Sleeper& sleeper) : sleeper_(sleeper) {}

DevicePort::~DevicePort() {
  try {
    // close() may run the caller's deactivate hook, which can throw, and an exception leaving a
    // destructor would end the program.
    close();
  } catch (...) {
    // A port that fails to close while its owner goes away has nobody left to tell.
  }
}

void DevicePort::setPort(std::string port) {
  if (port == port_) return;
  // Closing comes before the name changes, so if close() throws, the old name and kind stay.
  close();
  port_ = std::move(port);
  kind_ = kindOf(port_);
}

PortKind DevicePort::kindOf(std::string_view port) {
  const std::string_view name = trimmed(port);
  if (name.empty()) return PortKind::None;
  if (startsWithNoCase(name, "TCP:")) return PortKind::Tcp;
  if (startsWithNoCase(name, "RAW:")) return PortKind::RawPrinter;
  if (startsWithNoCase(name, "DLL")) return PortKind::Hook;
  if (numbered(name, "COM")) return PortKind::Serial;
  if (numbered(name, "LPT")) return PortKind::Parallel;
  const std::string path = resolved(name);
  if (path.starts_with("/dev/usb/lp")) return PortKind::Usb;
  if (path.starts_with("/dev/lp")) return PortKind::Parallel;
  if (path.starts_with("/dev/tty") || path.starts_with("/dev/pts/") || path.starts_with("/dev/rfcomm"))
    return PortKind::Serial;
  return PortKind::File;
}

std::string DevicePort::devicePath(std::string_view port) {
  const std::string_view name = trimmed(port);
  if (const auto n = numbered(name, "COM")) return "/dev/ttyS" + std::to_string(*n - 1);
  if (const auto n = numbered(name, "LPT")) return "/dev/lp" + std::to_string(*n - 1);
  return std::string(name);
}

void DevicePort::open() {
  if (open_) return;
  kind_ = kindOf(port_);
  const std::string path = devicePath(port_);
  switch (kind()) {
    case PortKind::None:
      throw PortError("Nenhuma porta informada");
    case PortKind::File:
      channel_ = openFileChannel(port_, path);
      break;
    case PortKind::Parallel:
      channel_ = openParallelChannel(port_, path);
      break;
    case PortKind::Usb:
      channel_ = openUsbChannel(port_, path);
      break;
    case PortKind::Serial:
    case PortKind::Bluetooth:
      channel_ = openSerialChannel(port_, path, serial);
      break;
    case PortKind::Tcp:
      channel_ = openTcpChannel(port_, timeoutMs_);
      break;
    case PortKind::RawPrinter:
      channel_ = openCupsRawChannel(port_);
      break;
    case PortKind::Hook:
      channel_ = openHookChannel(port_, serial, hooks);
      break;
  }
  open_ = true;
}

void DevicePort::close() {
  if (!open_) return;
  // The flag is cleared and the channel moved to a local owner first, so the channel is released
  // even when its close() throws, and a second call does nothing.
  open_ = false;
  const std::unique_ptr<PortChannel> c = std::move(channel_);
  c->close();
}

PortChannel& DevicePort::channel() {
  if (!open_ || !channel_) throw PortError("A porta " + port_ + " não está aberta");
  return *channel_;
}

void DevicePort::send(std::string_view bytes) {
  PortChannel& c = channel();
  if (sendBytesInterval_ <= 0 || bytes.size() < 2) {
    c.send(bytes, timeoutMs_);
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Three bytes with an interval of 10 make three sends and two pauses, 20 ms in all, and each
    // send gets the whole time-out for itself.
    if (i > 0) sleeper_.sleepMs(sendBytesInterval_);
    c.send(bytes.substr(i, 1), timeoutMs_);
  }
}

std::string DevicePort::read(int timeoutMs, int count, std::optional<uint8_t> terminator) {
  return channel().read(timeoutMs, count, terminator);
}

void DevicePort::discardInput() { channel().discardInput(); }

void DevicePort::detectUsbDevice(int&, int&) const {}

}  // namespace platform::ports
