/*
 * Resets a printer model's command set and fills it from a data table, reaching the entries
 * through pointers to members.
 */
#include "fiscal/printing/posprinter/fyxo_pos_comandos.h"

namespace fiscal::printing {

namespace {
using C = FyxoPosComandos;
// A command string added to the class must be listed here too, or Clear leaves its old bytes in
// place.
constexpr std::string C::*kEntradas[] = {
    &C::Beep,           &C::AlinhadoCentro,  &C::AlinhadoDireita,   &C::AlinhadoEsquerda,
    &C::CorteParcial,   &C::DesligaAlturaDupla, &C::DesligaInvertido, &C::DesligaModoPagina,
    &C::EspacoEntreLinhasPadrao, &C::ImprimePagina, &C::LigaAlturaDupla, &C::LigaInvertido,
    &C::FonteNormal,    &C::LigaCondensado,  &C::CorteTotal,        &C::EspacoEntreLinhas,
    &C::LigaExpandido,  &C::DesligaCondensado, &C::DesligaExpandido, &C::DesligaItalico,
    &C::DesligaNegrito, &C::DesligaSublinhado, &C::FonteA,          &C::FonteB,
    &C::LigaItalico,    &C::LigaModoPagina,  &C::LigaNegrito,       &C::LigaSublinhado,
    &C::PuloDeLinha,    &C::PuloDePagina,    &C::Zera,
};
static_assert(std::size(kEntradas) == 31);
}  // namespace

void FyxoPosComandos::Clear() {
  for (auto entrada : kEntradas) (this->*entrada).clear();
  PuloDeLinha = "\x0A";
  PuloDePagina = "\x0C";
}

void aplicarComandos(FyxoPosComandos& cmd, std::span<const PosComandoValor> valores) {
  // If an entry is listed twice the later value wins, and empty bytes remove the command.
  for (const auto& v : valores) cmd.*(v.entrada) = std::string(v.bytes);
}

}  // namespace fiscal::printing
