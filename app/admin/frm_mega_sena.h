#pragma once
// The lottery draw: eight boxes of two-digit numbers from "01" to "60" and the bets of six, seven
// and eight numbers. Each drawn number differs from every box that is not empty when it is
// drawn, so a new bet also avoids the numbers of the bet before still standing in the boxes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/form_controller.h"

class FrmMegaSena : public FormController {
 public:
  // A random whole number from 0 to n - 1.
  using Aleatorio = std::function<int(int n)>;
  // A generator seeded with `semente` (the same numbers for the same seed).
  static Aleatorio gerador(uint32_t semente);

  // Without a source, a generator seeded from the system's entropy.
  explicit FrmMegaSena(Aleatorio aleatorio = {});

  std::string lblCaptionForm = "Mega Sena";
  std::array<std::string, 8> Edit;  // Edit1 .. Edit8

  // One number: tens 0 to 5, units 0 to 9, "00" counting as "60", drawn again until it differs
  // from every non-empty box.
  std::string sortearDezena();

  void apostarSeis();  // "Apostar 6"
  void apostarSete();  // "Apostar 7"
  void apostarOito();  // "Apostar 8"

 private:
  Aleatorio aleatorio_;
};
