#pragma once
// A sample NFC-e-like receipt in the tag language (about 300 lines, a logo picture and a QR code),
// its logo as a monochrome BMP, and a hostile text of blocks that are never closed.

#include <string>

namespace bench_posprinter {

std::string logoBmp();
// The receipt text; the logo tag names `logoPath`.
std::string sampleReceipt(const std::string& logoPath);
// 80,000 bytes: 20,000 "<ce>" without their closing tag.
std::string unclosedBlocks();

}  // namespace bench_posprinter
