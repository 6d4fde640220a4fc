#pragma once
// State registration (Inscrição Estadual) rules of the 27 states, as published by each state's
// revenue office. The registration is right-aligned in a 14-character field; every state sets its
// length, the characters allowed at each position and up to two check-digit passes.

#include <array>
#include <string_view>

namespace fiscal::tabelas {

// Weight rows: entry k is the weight of the (k+1)-th position counted from the RIGHT end of the
// 14-character field.
inline constexpr int PesosIE[14][14] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},    // 1
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},    // 2
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},    // 3
    {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},    // 4
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},    // 5
    {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},    // 6
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},    // 7
    {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},    // 8
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},    // 9
    {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},    // 10
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0},  // 11
    {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},   // 12
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},   // 13
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7},    // 14
};

// One check-digit pass. Letters: A adds each product's tens digit to the sum, B multiplies the
// sum by 10, C adds 5 + 4 x FatorF (only the first of A, B, C applies); then the digit is the
// remainder (D) or the modulus minus the remainder (E). A digit of 10 is written FatorG, of 11
// FatorF.
struct PassoIE {
  std::string_view letras;  // "" when the state has no such pass
  int modulo = 0;
  int linhaPesos = 0;  // row of PesosIE, from 1
};

// A state's rule. Layout from the left: "d" any digit, "d(n)" n digits, "X" and "Y" the check
// digits of the two passes, "[list]" one of the listed digits or a range, "P" the letter P, any
// other digit itself. A state with two rows picks the first whose condition holds.
struct RegraIE {
  std::string_view uf;
  int quandoTamanho;  // this row applies when the registration has this many characters (0: any)
  bool quandoComecaComP;  // this row applies when the registration starts with P
  int tamanho;
  std::string_view layout;
  PassoIE x;
  PassoIE y;
  int fatorF;
};

inline constexpr RegraIE RegrasIE[] = {
    {"AC", 9, false, 9, "0 1 d d d d d d X", {"E", 11, 1}, {}, 0},
    {"AC", 0, false, 13, "0 1 d(9) X Y", {"E", 11, 2}, {"E", 11, 1}, 0},
    {"AL", 0, false, 9, "2 4 d(6) X", {"BD", 11, 1}, {}, 0},
    {"AP", 0, false, 9, "0 3 d(6) X", {"CE", 11, 1}, {}, 0},  // FatorF and letters by range
    {"AM", 0, false, 9, "d(8) X", {"E", 11, 1}, {}, 0},
    {"BA", 0, false, 9, "d(7) Y X", {"E", 11, 2}, {"E", 11, 3}, 0},  // modulus 10 or 11
    {"CE", 0, false, 9, "0 d(7) X", {"E", 11, 1}, {}, 0},
    {"DF", 0, false, 13, "0 [7,8] d(9) X Y", {"E", 11, 2}, {"E", 11, 1}, 0},
    {"ES", 0, false, 9, "d(8) X", {"E", 11, 1}, {}, 0},
    {"GO", 0, false, 9, "[1,2] d(7) X", {"E", 11, 1}, {}, 0},  // FatorG by range
    {"MA", 0, false, 9, "1 2 d(6) X", {"E", 11, 1}, {}, 0},
    {"MT", 0, false, 11, "d(10) X", {"E", 11, 1}, {}, 0},
    {"MS", 0, false, 9, "2 8 d(6) X", {"E", 11, 1}, {}, 0},
    {"MG", 0, false, 13, "d(11) X Y", {"AE", 10, 10}, {"E", 11, 11}, 0},
    {"PA", 0, false, 9, "1 5 d(6) X", {"E", 11, 1}, {}, 0},
    {"PB", 0, false, 9, "1 6 d(6) X", {"E", 11, 1}, {}, 0},
    {"PR", 0, false, 10, "d(8) X Y", {"E", 11, 9}, {"E", 11, 8}, 0},
    {"PE", 14, false, 14, "1 8 [1-9] d(10) X", {"E", 11, 7}, {}, 1},
    {"PE", 0, false, 9, "d(7) X Y", {"E", 11, 14}, {"E", 11, 7}, 0},
    {"PI", 0, false, 9, "1 9 d(6) X", {"E", 11, 1}, {}, 0},
    {"RJ", 0, false, 8, "[1,7,8,9] d(6) X", {"E", 11, 8}, {}, 0},
    {"RN", 9, false, 9, "2 0 d(6) X", {"BD", 11, 1}, {}, 0},
    {"RN", 0, false, 10, "2 0 d(7) X", {"BD", 11, 11}, {}, 0},
    {"RS", 0, false, 10, "d(9) X", {"E", 11, 1}, {}, 0},
    {"RO", 9, false, 9, "[1-9] d(7) X", {"E", 11, 4}, {}, 1},
    {"RO", 0, false, 14, "d(13) X", {"E", 11, 1}, {}, 1},
    {"RR", 0, false, 9, "2 4 d(6) X", {"D", 9, 5}, {}, 0},
    {"SC", 0, false, 9, "d(8) X", {"E", 11, 1}, {}, 0},
    {"SE", 0, false, 9, "d(8) X", {"E", 11, 1}, {}, 0},
    {"SP", 0, true, 13, "P d(8) X d d d", {"D", 11, 12}, {}, 0},  // rural producer
    {"SP", 0, false, 12, "d(8) X d d Y", {"D", 11, 12}, {"D", 11, 13}, 0},
    {"TO", 11, false, 11, "2 9 [0,9] [1,2,3,9] d(6) X", {"E", 11, 6}, {}, 0},
    {"TO", 0, false, 9, "d(8) X", {"E", 11, 1}, {}, 0},
};

}  // namespace fiscal::tabelas
