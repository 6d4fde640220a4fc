#pragma once

// The purpose of a note as `nfe_dados.FINNFE` stores it: the position in the NF-e window's list,
// counted from 0. The document's `finNFe` is one more (1 normal, 2 complementary, 3 adjustment,
// 4 return), so a stored 3 is a return, not an adjustment.
inline constexpr int kFinalidadeNormal = 0;
inline constexpr int kFinalidadeComplementar = 1;
inline constexpr int kFinalidadeAjuste = 2;
inline constexpr int kFinalidadeDevolucao = 3;
