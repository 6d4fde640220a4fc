#pragma once
// Municipality names and codes for the documents' addresses, through one city-code look-up shared
// by the whole process (made on first use, used from the user-interface thread only).

#include <string>
#include <string_view>

#include "fiscal/vocabulary/fyxo_ibge.h"

namespace fiscal {

// The shared look-up, its cache file (the file name of its CacheArquivo, "FyxoIBGE.txt" when
// empty) placed in APathArqMun, or in the install folder when that is empty.
FyxoIBGE& GetFyxoIBGE(std::string_view APathArqMun = {});

// The name of the municipality AcMun and, in AxUF, its state; "" when the code's first two digits
// are no state code or it is not found. Errors of the look-up give "" too, unless AGerarException
// is set: then they raise EFyxoDFeException with their message.
std::string ObterNomeMunicipio(int AcMun, std::string& AxUF, std::string_view APathArqMun = {},
                               bool AGerarException = false);

// The code of the first municipality whose name begins with AxMun in state AxUF; 0 when none.
// Errors of the look-up propagate.
int ObterCodigoMunicipio(std::string_view AxMun, std::string_view AxUF, std::string_view APathArqMun = {});

}  // namespace fiscal
