/*
 * Picks the name a receipt prints on, falling back from the configured name to the default
 * printer, and returns it with a status. The overload taking Printers supplies the default and the
 * known names; refusal turns a status other than Ready into the operator's message.
 */
#include "platform/printers/receipt_printer.h"

#include "platform/printers/printers.h"
#include "platform/text.h"

#include <algorithm>

namespace platform::printers {

std::string ReceiptPrinter::refusal(std::string_view unknownSuffix) const {
  switch (status) {
    case Status::Ready:
      return {};
    case Status::Unknown:
      return name + std::string(unknownSuffix);
    case Status::NotConfigured:
      break;
  }
  return kReceiptPrinterNotConfigured;
}

ReceiptPrinter receiptPrinter(std::string_view configured, std::string_view defaultPrinter,
                              const std::function<bool(const std::string&)>& known) {
  // Blanks alone are what a fresh installation's parameter holds, not a printer's name; a real
  // name is matched as written.
  std::string name = platform::trim(configured).empty() ? platform::trim(defaultPrinter) : std::string(configured);
  if (name.empty()) return {ReceiptPrinter::Status::NotConfigured, {}};
  // Blanks with the default "Caixa" look up "Caixa", while a configured " Caixa" keeps its blank
  // and must match so.
  const bool found = known(name);
  return {found ? ReceiptPrinter::Status::Ready : ReceiptPrinter::Status::Unknown, std::move(name)};
}

ReceiptPrinter receiptPrinter(std::string_view configured, const Printers& printers) {
  const std::vector<std::string> names = printers.names();
  // The list outlives the lambda, which is called only before this function returns.
  return receiptPrinter(configured, printers.defaultPrinter(), [&names](const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  });
}

}  // namespace platform::printers
