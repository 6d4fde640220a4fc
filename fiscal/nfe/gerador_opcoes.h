#pragma once
// Options of the text field writer (Gerador), with their defaults.

#include <string>

namespace fiscal::nfe {

struct GeradorOpcoes {
  char DecimalChar = '.';                  // separator of the decimal kinds
  bool SomenteValidar = false;             // check and raise alerts but write nothing
  bool IdentarXML = false;                 // indent every line and end it with CR LF
  bool RetirarEspacos = true;              // collapse runs of blanks inside escaped text
  bool RetirarAcentos = true;              // replace accented letters inside escaped text
  int TamanhoIdentacao = 3;                // blanks per indentation level
  bool SuprimirDecimais = false;           // whole decimal values without places
  bool TagVaziaNoFormatoResumido = true;   // an empty required element as "<tag/>"
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha;                 // what a line break inside escaped text becomes
};

}  // namespace fiscal::nfe
