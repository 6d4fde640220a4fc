/*
 * Describes a text-only dot-matrix model purely by data: a table of codes and a list of tags it
 * cannot serve, both applied in the constructor. No method is overridden, so these two lists are
 * the whole difference from the base class. The reset code ends with 0x0F because the normal font
 * here is the condensed one, which a bare reset would switch off.
 */
#include "fiscal/printing/posprinter/fyxo_esc_epson_p2.h"

namespace fiscal::printing {

namespace {

using namespace std::string_view_literals;
using C = FyxoPosComandos;

// The normal font and font B are condensed on; font A is condensed off.
constexpr PosComandoValor kComandos[] = {
    {&C::Zera, "\x1B\x40\x0F"sv},
    {&C::PuloDeLinha, "\x0A"sv},
    {&C::EspacoEntreLinhasPadrao, "\x1B\x32"sv},
    {&C::EspacoEntreLinhas, "\x1B\x30"sv},
    {&C::FonteNormal, "\x0F"sv},
    {&C::FonteA, "\x12"sv},
    {&C::FonteB, "\x0F"sv},
    {&C::LigaNegrito, "\x1B\x47"sv},
    {&C::DesligaNegrito, "\x1B\x48"sv},
    {&C::LigaExpandido, "\x1B\x57\x31"sv},
    {&C::DesligaExpandido, "\x1B\x57\x30"sv},
    {&C::LigaSublinhado, "\x1B\x2D\x01"sv},
    {&C::DesligaSublinhado, "\x1B\x2D\x00"sv},
    {&C::LigaItalico, "\x1B\x34"sv},
    {&C::DesligaItalico, "\x1B\x35"sv},
    {&C::LigaCondensado, "\x0F"sv},
    {&C::DesligaCondensado, "\x12"sv},
};
// A tag whose command gets added to this model has to leave this list as well.
constexpr std::string_view kNaoSuportadas[] = {
    "<ean8>",     "<ean13>",     "<std>",         "<inter>",         "<code11>",     "<code39>",
    "<code93>",   "<code128>",   "<upca>",        "<upce>",          "<codabar>",    "<msi>",
    "<code128a>", "<code128b>",  "<code128c>",    "<qrcode>",        "<ad>",         "<ae>",
    "<ce>",       "<in>",        "</in>",         "</corte_parcial>", "</corte_total>", "<logo_imprimir>",
    "</abre_gaveta>", "<abre_gaveta>", "</beep>", "<mp>",
};
const PosModeloDiferencas kEpsonP2{"EscEpsonP2", kComandos, kNaoSuportadas, {}};

}  // namespace

FyxoEscEpsonP2::FyxoEscEpsonP2(PosPrinterContext& posPrinter, PosPrinterIO* io) : FyxoPosPrinterClass(posPrinter, io) {
  Aplicar(kEpsonP2);
}

}  // namespace fiscal::printing
