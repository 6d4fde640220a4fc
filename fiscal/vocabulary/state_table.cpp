/*
 * Searches one parallel state table and reads the other at the same index: "SP" at 24 gives 35.
 */
#include "fiscal/vocabulary/state_table.h"

namespace fiscal {

int32_t UFtoCUF(std::string_view UF) {
  for (size_t i = 0; i < DFeUF.size(); ++i)
    if (DFeUF[i] == UF) return DFeUFCodigo[i];
  return -1;
}

std::string CUFtoUF(int32_t CUF) {
  for (size_t i = 0; i < DFeUFCodigo.size(); ++i)
    if (DFeUFCodigo[i] == CUF) return std::string(DFeUF[i]);
  return {};
}

}  // namespace fiscal
