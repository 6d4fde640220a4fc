#pragma once
// The fixed commands of one printer model: one byte string per effect. An empty entry means that
// the model has no such command, and the printer then gets nothing for it.

#include <span>
#include <string>
#include <string_view>

namespace fiscal::printing {

class FyxoPosComandos {
 public:
  FyxoPosComandos() { Clear(); }

  // Every entry empty except the line feed (0A) and the form feed (0C).
  void Clear();

  std::string Beep;
  std::string AlinhadoCentro;
  std::string AlinhadoDireita;
  std::string AlinhadoEsquerda;
  std::string CorteParcial;
  std::string DesligaAlturaDupla;
  std::string DesligaInvertido;
  std::string DesligaModoPagina;
  std::string EspacoEntreLinhasPadrao;
  std::string ImprimePagina;
  std::string LigaAlturaDupla;
  std::string LigaInvertido;
  std::string FonteNormal;
  std::string LigaCondensado;
  std::string CorteTotal;
  std::string EspacoEntreLinhas;  // prefix; the spacing byte follows
  std::string LigaExpandido;
  std::string DesligaCondensado;
  std::string DesligaExpandido;
  std::string DesligaItalico;
  std::string DesligaNegrito;
  std::string DesligaSublinhado;
  std::string FonteA;
  std::string FonteB;
  std::string LigaItalico;
  std::string LigaModoPagina;
  std::string LigaNegrito;
  std::string LigaSublinhado;
  std::string PuloDeLinha;
  std::string PuloDePagina;
  std::string Zera;
};

// One entry of a command table given as data: which command and its bytes.
struct PosComandoValor {
  std::string FyxoPosComandos::*entrada;
  std::string_view bytes;
};

// Writes each listed entry; the others keep their value.
void aplicarComandos(FyxoPosComandos& cmd, std::span<const PosComandoValor> valores);

}  // namespace fiscal::printing
