#pragma once
// A sample NFC-e-like receipt in the tag language (about 300 lines, a logo picture and a QR code),
// and its logo as a monochrome BMP.

#include <string>

namespace bench_posprinter {

std::string logoBmp();
// The receipt text; the logo tag names `logoPath`.
std::string sampleReceipt(const std::string& logoPath);

}  // namespace bench_posprinter
