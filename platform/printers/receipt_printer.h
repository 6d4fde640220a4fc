#pragma once
// The receipt printer a shop names in its parameters ("Nome da Impressora"), looked up the same
// way by every receipt the program prints: an empty name is the default printer (the one set for
// the run, else the system's), so a fresh installation prints on the printer the machine already
// uses; any other name must be a mapped printer or an installed queue, exactly as written.

#include <functional>
#include <string>
#include <string_view>

namespace platform::printers {

class Printers;

struct ReceiptPrinter {
  enum class Status {
    Ready,          // `name` is the printer to print on
    Unknown,        // `name` is neither mapped nor installed
    NotConfigured,  // no name given and no default printer either
  };
  Status status = Status::NotConfigured;
  std::string name;

  bool ready() const { return status == Status::Ready; }
  // What the operator is told when the receipt cannot print: the name followed by the caller's
  // own text for an unknown printer (" não esta conectada", " não existe"), or the way to the
  // parameter when there is neither a name nor a default printer. Empty when ready.
  std::string refusal(std::string_view unknownSuffix) const;
};

inline constexpr const char* kReceiptPrinterNotConfigured =
    "Impressora de cupom não configurada: Parâmetros → Nome da Impressora.";

// The lookup itself: `configured` is the parameter, `defaultPrinter` the default printer's name
// (empty: none), `known` whether a name is a mapped printer or an installed queue. A name of
// blanks counts as empty.
ReceiptPrinter receiptPrinter(std::string_view configured, std::string_view defaultPrinter,
                              const std::function<bool(const std::string&)>& known);

// The same against these printers.
ReceiptPrinter receiptPrinter(std::string_view configured, const Printers& printers);

}  // namespace platform::printers
