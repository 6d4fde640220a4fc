#pragma once
// How much narrower (condensed) and wider (expanded) than the normal font a model's fonts are; the
// component divides its normal column count by each ratio.

namespace fiscal::printing {

struct FyxoPosRazaoColunaFonte {
  double Condensada = 0.75;
  double Expandida = 2.0;
};

}  // namespace fiscal::printing
