#pragma once
// The receipt printer's five settings groups. They are plain values owned by the printer component;
// a command set reads them at the moment it builds a command.

#include <algorithm>
#include <cstdint>

#include "fiscal/printing/posprinter/pos_printer_types.h"

namespace fiscal::printing {

struct FyxoECFConfigBarras {
  bool MostrarCodigo = false;
  int LarguraLinha = 0;  // 0 = the printer's default
  int Altura = 0;        // 0 = the printer's default
  int Margem = 0;
};

// QR settings; the setters hold each value within the range printers accept.
class FyxoConfigQRCode {
 public:
  int Tipo() const { return tipo_; }
  int LarguraModulo() const { return larguraModulo_; }
  int ErrorLevel() const { return errorLevel_; }
  void SetTipo(int v) { tipo_ = std::clamp(v, 1, 2); }
  void SetLarguraModulo(int v) { larguraModulo_ = std::clamp(v, 1, 16); }
  void SetErrorLevel(int v) { errorLevel_ = std::clamp(v, 0, 3); }

 private:
  int tipo_ = 2;
  int larguraModulo_ = 4;
  int errorLevel_ = 0;
};

struct FyxoConfigLogo {
  bool IgnorarLogo = false;
  uint8_t KeyCode1 = 32;
  uint8_t KeyCode2 = 32;
  uint8_t FatorX = 1;
  uint8_t FatorY = 1;
};

struct FyxoConfigGaveta {
  bool SinalInvertido = false;
  uint8_t TempoON = 50;
  uint8_t TempoOFF = 200;
};

struct FyxoConfigModoPagina {
  int Largura = 0;
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
  FyxoPosDirecao Direcao = dirEsquerdaParaDireita;
  uint8_t EspacoEntreLinhas = 0;
};

}  // namespace fiscal::printing
