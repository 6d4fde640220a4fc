#pragma once
// What a command set and the tag translation read and change of their receipt-printer component:
// the settings that shape the commands and the font, alignment and page-mode state that the tags
// leave behind. The component owns one and hands it to its command set and its tag translator.

#include <cstdint>

#include "fiscal/printing/posprinter/pos_printer_config.h"
#include "fiscal/printing/posprinter/pos_printer_types.h"

namespace fiscal::printing {

struct PosPrinterContext {
  // Settings.
  FyxoECFConfigBarras ConfigBarras;
  FyxoConfigQRCode ConfigQRCode;
  FyxoConfigLogo ConfigLogo;
  FyxoConfigGaveta ConfigGaveta;
  FyxoConfigModoPagina ConfigModoPagina;
  FyxoPosPaginaCodigo PaginaDeCodigo = pc850;
  int ColunasFonteNormal = 48;
  uint8_t EspacoEntreLinhas = 0;  // 0 = the printer's default line spacing
  int LinhasEntreCupons = 21;
  bool CortaPapel = true;
  FyxoPosTipoCorte TipoCorte = ctTotal;

  // State left by the tags and commands.
  FyxoPosFonteStatus FonteStatus{ftNormal};
  FyxoPosTipoAlinhamento Alinhamento = alEsquerda;
  bool ModoPagina = false;
  bool Inicializada = false;
};

}  // namespace fiscal::printing
