#pragma once
// The read side of the printer that a command set needs for status, identification and cheque
// reading. The receipt-printer component implements it over its device; tests use a scripted fake.

#include <cstdint>
#include <string>
#include <string_view>

#include "fiscal/printing/posprinter/fyxo_device_type.h"

namespace fiscal::printing {

class PosPrinterIO {
 public:
  virtual ~PosPrinterIO() = default;

  // Sends the command and reads the answer: with waitForTerminator, up to the byte whose value is
  // bytesToRead; otherwise bytesToRead bytes. A time-out of 0 is the device's own.
  virtual std::string TxRx(std::string_view command, uint8_t bytesToRead, int timeOutMs,
                           bool waitForTerminator) = 0;
  // Makes the component active (opens the device) when it is not.
  virtual void Ativar() = 0;
  // Whether the printer has a cheque station: -2 not yet known, -1 cannot be known, 0 no, 1 yes.
  virtual int TemCheque() = 0;
  // The device's read time-out in milliseconds.
  virtual int TimeOutMilissegundos() const = 0;
  // The kind of the device port; a read side without a device has none.
  virtual FyxoDeviceType TipoDevice() const { return dtNenhum; }
  // Sends bytes straight to the device, outside any print (a model's configuration command).
  virtual void EnviarDireto(std::string_view) {}
};

// Answers to identification requests end with a NUL byte.
inline constexpr uint8_t kPosTerminador = 0x00;

}  // namespace fiscal::printing
