#pragma once
// A device port of a receipt printer, chosen by its name:
//   "TCP:host:port"                        a printer on the network (TCP, read and write);
//   "RAW:queue"                            a CUPS queue, each send one raw job (write only);
//   a name beginning with "DLL"            the caller's hooks do the work (a maker's library);
//   /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, /dev/rfcomm*, /dev/pts/* (links followed), "COMn"
//                                          a serial port ("COMn" is /dev/ttyS(n-1)), read and write;
//   /dev/usb/lp*                           a USB printer device, read and write;
//   "LPTn" (/dev/lp(n-1)) and /dev/lp*     a parallel port, write only;
//   any other name                         a file, write only, each send appended.
// Reads wait at most the time-out, counted from the start of the read; nothing received in it is
// an error, a partial answer is returned as it came.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ports/sleeper.h"

namespace platform::ports {

enum class PortKind { None, File, Serial, Parallel, Tcp, RawPrinter, Hook, Usb, Bluetooth };

// The port could not be opened, written or read; the message names the port and the reason.
class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FlowControl { None, RtsCts, XonXoff };

struct SerialSettings {
  int baud = 9600;
  int dataBits = 8;    // 5..8
  char parity = 'N';   // N, E, O, M, S
  int stopBits = 1;    // 1 or 2
  FlowControl flow = FlowControl::None;
  // "Baud:9600 Data:8 Parity:N Stop:1 Handshake:Nenhum"
  std::string toString() const;
};

// What a hook port hands to its owner.
struct PortHooks {
  std::function<void(const std::string& port, const std::string& params)> activate;
  std::function<void(const std::string& port)> deactivate;
  std::function<void(std::string_view bytes)> send;
  std::function<std::string(int count, int timeoutMs)> read;
  bool empty() const { return !activate && !deactivate && !send && !read; }
};

// An open port of one kind.
class PortChannel {
 public:
  virtual ~PortChannel() = default;
  virtual void send(std::string_view bytes, int timeoutMs) = 0;
  // `count` bytes, or up to the terminator (not included) when one is given.
  virtual std::string read(int timeoutMs, int count, std::optional<uint8_t> terminator) = 0;
  virtual void discardInput() = 0;
  // Ends the channel, reporting a failure (the destructor only releases what is left).
  virtual void close() {}
};

class DevicePort {
 public:
  explicit DevicePort(Sleeper& sleeper = SystemSleeper::instance());
  ~DevicePort();
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;

  const std::string& port() const { return port_; }
  // A new name closes the port first.
  void setPort(std::string port);
  // Deduced when the name is set and again at each opening (a device may appear after the name).
  PortKind kind() const { return kind_; }
  static PortKind kindOf(std::string_view port);
  // The device file a serial, parallel or USB name stands for ("COM3" -> /dev/ttyS2).
  static std::string devicePath(std::string_view port);

  bool isOpen() const { return open_; }
  void open();
  void close();

  // Sends all the bytes within the time-out (per pause between bytes when one is set).
  void send(std::string_view bytes);
  std::string read(int timeoutMs, int count, std::optional<uint8_t> terminator = std::nullopt);
  void discardInput();

  int timeoutMs() const { return timeoutMs_; }
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  int sendBytesInterval() const { return sendBytesInterval_; }
  void setSendBytesInterval(int ms) { sendBytesInterval_ = ms; }

  bool isSerialPort() const { return kind() == PortKind::Serial; }
  bool isTcpPort() const { return kind() == PortKind::Tcp; }

  SerialSettings serial;
  std::string paramsToString() const { return serial.toString(); }

  // The maker's library side of a hook port.
  PortHooks hooks;

  // What USB device stands behind a serial or USB port and which printer model its maker's entry
  // names. This platform keeps no table of USB makers: both outputs are left as they are.
  void detectUsbDevice(int& hardwareKind, int& model) const;

 private:
  PortChannel& channel();

  Sleeper& sleeper_;
  std::string port_;
  PortKind kind_ = PortKind::None;
  bool open_ = false;
  std::unique_ptr<PortChannel> channel_;
  int timeoutMs_ = 3000;
  int sendBytesInterval_ = 0;
};

}  // namespace platform::ports
