/*
 * Draws a bet into the boxes one number at a time, each draw checked against what the boxes hold
 * at that moment; the larger bets run the next smaller one and add a number.
 */
#include "app/admin/frm_mega_sena.h"

#include <algorithm>
#include <memory>
#include <random>

FrmMegaSena::Aleatorio FrmMegaSena::gerador(uint32_t semente) {
  // Shared, because copies of the returned function must go on with one sequence instead of each
  // repeating it.
  auto motor = std::make_shared<std::mt19937>(semente);
  return [motor](int n) { return std::uniform_int_distribution<int>(0, n - 1)(*motor); };
}

FrmMegaSena::FrmMegaSena(Aleatorio aleatorio) : aleatorio_(std::move(aleatorio)) {
  if (!aleatorio_) aleatorio_ = gerador(std::random_device{}());
}

std::string FrmMegaSena::sortearDezena() {
  auto ocupado = [this](const std::string& n) {
    return std::any_of(Edit.begin(), Edit.end(), [&](const std::string& e) { return !e.empty() && e == n; });
  };
  std::string n;
  do {
    n = {static_cast<char>('0' + aleatorio_(6)), static_cast<char>('0' + aleatorio_(10))};
    // The digits give "00" to "59", so this swap makes the range "01" to "60".
    if (n == "00") n = "60";
  } while (ocupado(n));
  return n;
}

void FrmMegaSena::apostarSeis() {
  // Emptied before drawing, so their old numbers can come up again; those in the first six boxes
  // are excluded until overwritten.
  Edit[6].clear();
  Edit[7].clear();
  for (int i = 0; i < 6; ++i) Edit[i] = sortearDezena();
}

void FrmMegaSena::apostarSete() {
  apostarSeis();
  Edit[6] = sortearDezena();
}

void FrmMegaSena::apostarOito() {
  apostarSete();
  Edit[7] = sortearDezena();
}
