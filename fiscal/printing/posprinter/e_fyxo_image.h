#pragma once
// The error of the picture conversions (BMP to raster, raster to columns, ASCII art).

#include <stdexcept>
#include <string>

namespace fiscal::printing {

class EFyxoImage : public std::runtime_error {
 public:
  explicit EFyxoImage(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace fiscal::printing
