#pragma once
// The ICMS codes an NFC-e may not carry, as the authority refuses them (766 and 740 for a CST, 383
// for a CSOSN). The point of sale refuses such a product at item entry and the rule validator
// refuses a note that carries one: both read this one table.

#include "fiscal/vocabulary/conversao.h"

namespace fiscal::regras {

// CST 10, 30, 50, 51 and 70 (51 also draws 740, deferral).
inline bool cstRecusadoNaNFCe(TpcnCSTIcms cst) {
  switch (cst) {
    case cst10:
    case cst30:
    case cst50:
    case cst51:
    case cst70:
      return true;
    default:
      return false;
  }
}

// CSOSN 101, 201, 202 and 203.
inline bool csosnRecusadoNaNFCe(TpcnCSOSNIcms csosn) {
  return csosn == csosn101 || csosn == csosn201 || csosn == csosn202 || csosn == csosn203;
}

}  // namespace fiscal::regras
