#pragma once
// The issuer editor: row 1 of `emitente`, its tax regime (CRT) from a list and its city chosen by
// name from the city list (the name is what is stored). "Salvar" stores the changes when the
// editor goes; "Cancelar" and "X" drop them.

#include <map>
#include <string>
#include <vector>

#include "app/frm_cad_mod.h"

class Ui;

class FrmCadEmitente : public FrmCadMod {
 public:
  FrmCadEmitente(AppContext& contexto, Ui& operador) : FrmCadMod(contexto), ui(operador) {}
  Ui& ui;

  // One box of the editor bound to a column.
  struct Campo {
    const char* coluna;
    const char* rotulo;
    bool numerico;
  };
  static const std::vector<Campo>& campos();
  // The approximate tax rates of the consumer's documents (Lei 12.741/2012), in percent from 0 to
  // 100, typed as pt-BR numbers ("12,5"); an empty box keeps no rate.
  static const std::vector<Campo>& aliquotasAproximadas();
  // The CRT list: shown text and stored value.
  struct ItemCrt {
    const char* texto;
    int valor;
  };
  static const std::vector<ItemCrt>& listaCrt();

  std::map<std::string, std::string> valores;  // the boxes' texts by column
  int CRT = 0;                                 // stored value; 0 when none is chosen
  std::string CIDADE;                          // the city's name
  std::string foco;

  // Opens the city list and the issuer row 1, and starts editing it.
  void FormCreate() override;
  // Closing to save with a number box holding no whole number, or a rate box holding no number from
  // 0 to 100, is refused with a message naming the box, which takes the focus.
  bool FormCloseQuery() override;
  // When the editor closed to save, the changes are stored; otherwise dropped. The queries close.
  void FormDestroy();

  // The city names of the list, in its order.
  std::vector<std::string> nomesCidades() const;
};
