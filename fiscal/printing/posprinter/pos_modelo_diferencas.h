#pragma once
// What one printer model changes against the model it derives from, written once as data: its
// display name, the fixed commands it replaces, and the tags it cannot print or can print after all.
// Operations a model replaces are overridden in its class; everything else is its parent's.

#include <span>
#include <string_view>

#include "fiscal/printing/posprinter/fyxo_pos_comandos.h"

namespace fiscal::printing {

struct PosModeloDiferencas {
  std::string_view ModeloStr;
  std::span<const PosComandoValor> Comandos;
  std::span<const std::string_view> TagsNaoSuportadas;  // added to the parent's list
  std::span<const std::string_view> TagsSuportadas;     // removed from the parent's list
};

}  // namespace fiscal::printing
