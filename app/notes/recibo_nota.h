#pragma once
// What a note's receipt reads, handed by the note window to the receipt service after a save's
// commit. The service draws and prints it; the window knows nothing of printers or layouts.

#include <string>
#include <vector>

#include "app/notes/dm_nota.h"
#include "platform/datetime.h"

struct DadosReciboNota {
  // The issuer's five texts.
  std::string linhaend1, linhaend2, cidadefone, cnpj, razao;
  platform::Date data;
  std::string numero;  // NUM_NOTA
  long long CADASTRO_ID = 0;
  std::string NOME;
  std::vector<ItemVendaTemp> itens;  // as the item grid holds them
  double total = 0;                  // "Total da Nota"
  long long TIPOPAG_ID = 0;
  std::string tipoPagDescricao;
  std::string memo;
  int iparcelas = 0;
  std::vector<double> parcelas;  // the instalments' stored values, in order
  platform::Date datainicio;
  // 58 when the database module's `largbobina` is 200 or less, else 80.
  int larguraMm = 80;
};

class ServicoReciboNota {
 public:
  virtual ~ServicoReciboNota() = default;
  virtual void imprimir(const DadosReciboNota& dados) = 0;
};
