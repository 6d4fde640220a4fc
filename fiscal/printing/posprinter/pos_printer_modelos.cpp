/*
 * Builds the command set of a printer model. CriarComandos searches a table that pairs each model
 * with a creation function, and that function passes the context and the read side on to the new
 * object, which the caller then owns.
 */
#include "fiscal/printing/posprinter/pos_printer_modelos.h"

#include "fiscal/printing/posprinter/fyxo_esc_bematech.h"
#include "fiscal/printing/posprinter/fyxo_esc_daruma.h"
#include "fiscal/printing/posprinter/fyxo_esc_epson_p2.h"
#include "fiscal/printing/posprinter/fyxo_esc_pos_epson.h"
#include "fiscal/printing/posprinter/fyxo_esc_variantes_epson.h"

namespace fiscal::printing {

namespace {

using Criador = std::unique_ptr<FyxoPosPrinterClass> (*)(PosPrinterContext&, PosPrinterIO*);

struct LinhaModelo {
  FyxoPosPrinterModelo modelo;
  Criador criar;
};

// Gives each command-set class a plain function of the same signature, so that the table can hold
// its address.
template <typename T>
std::unique_ptr<FyxoPosPrinterClass> criar(PosPrinterContext& ctx, PosPrinterIO* io) {
  return std::make_unique<T>(ctx, io);
}

// Plain text: no commands, and every font as wide as the normal one.
std::unique_ptr<FyxoPosPrinterClass> criarTexto(PosPrinterContext& ctx, PosPrinterIO* io) {
  // With both ratios at 1.0 the column count stays the same when a condensed or expanded tag is in
  // force: 48 columns remain 48.
  auto c = std::make_unique<FyxoPosPrinterClass>(ctx, io);
  c->RazaoColunaFonte.Condensada = 1.0;
  c->RazaoColunaFonte.Expandida = 1.0;
  return c;
}

// Rows are found by their model value, not by position, so their order is free.
constexpr LinhaModelo kModelos[] = {
    {ppTexto, criarTexto},
    {ppEscPosEpson, criar<FyxoEscPosEpson>},
    {ppEscBematech, criar<FyxoEscBematech>},
    {ppEscDaruma, criar<FyxoEscDaruma>},
    {ppEscVox, criar<FyxoEscElgin>},
    {ppEscDiebold, criar<FyxoEscDiebold>},
    {ppEscEpsonP2, criar<FyxoEscEpsonP2>},
    {ppCustomPos, criar<FyxoEscCustomPos>},
    {ppEscPosStar, criar<FyxoEscPosStar>},
    {ppEscZJiang, criar<FyxoEscZJiang>},
    {ppEscGPrinter, criar<FyxoEscGPrinter>},
    {ppEscDatecs, criar<FyxoEscDatecs>},
    {ppEscSunmi, criar<FyxoEscSunmi>},
};

}  // namespace

std::unique_ptr<FyxoPosPrinterClass> CriarComandos(FyxoPosPrinterModelo modelo, PosPrinterContext& contexto,
                                                   PosPrinterIO* io) {
  for (const auto& l : kModelos)
    if (l.modelo == modelo) return l.criar(contexto, io);
  // The caller must test for null before using the result.
  return nullptr;
}

}  // namespace fiscal::printing
