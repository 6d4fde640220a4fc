#pragma once
// The NF-e window's options of the nfe mode, shared with the modes that open the window another
// way (redirect): read from the command line, then applied to the opened window in their order,
// its action pressed and the note's row printed.

#include <optional>
#include <string>
#include <vector>

#include "frontend/nfe/listas_impostos.h"
#include "platform/datetime.h"
#include "programa.h"

class FrmCadNfeDados;

namespace benchfe {

struct ItemPedido {
  int produto = 0;
  double quantidade = 0;
  std::optional<double> preco;
  double desconto = 0;
  // --digitar-item: the texts typed into "Quant", "Vr. Unit" (none: the product's price as the
  // box shows it) and "Desc %", as given.
  bool digitado = false;
  std::string textoQuant, textoDesconto;
  std::optional<std::string> textoPreco;
};

struct PedidoNfe {
  std::optional<int> abrir, cliente, emitente, tiponf, finnfe, parcelas, passo;
  // --consumidor-final sim|nao: "Consumidor final" chosen "Sim" (true) or "Não".
  std::optional<bool> consumidorFinal;
  // --exterior exportacao|balcao (a recipient abroad), --embarque UF:LOCAL (the export's shipment).
  std::optional<bool> balcao;
  std::optional<std::pair<std::string, std::string>> embarque;
  std::optional<std::string> ref, cfop, info, primeiro, unidade;
  std::optional<double> frete, seguro, outro;
  std::optional<platform::Date> vencimento;
  std::vector<int> remover;
  std::vector<ItemPedido> itens;
  std::vector<std::pair<std::string, std::string>> digitar;  // --digitar CAPTION=TEXT, in order
  // --impostos LISTA=TEXTO, in order: the list of "Impostos" and the index of the entry chosen.
  std::vector<std::pair<frontend::impostos::Lista, int>> impostos;
  std::string acao = "none", ver = "no";
  // --itens-da-nota: the referenced key's box left, which proposes every item left on a return's note.
  bool itensDaNota = false;
  bool sugerirInfo = false;  // --sugerir-info: the suggested complementary text shown before the action
};

// Takes the window's options out of `args` (any other option is a usage error); a save's
// question about the preview takes its answer at the end of `comuns.respostas`.
PedidoNfe lerPedidoNfe(std::vector<std::string>& args, OpcoesComuns& comuns);
// Fills the activated window as the options ask, presses its action, closes it and prints the
// note's row ("nfe …"); the exit status (1 when the action failed).
int completarNfe(Programa& p, FrmCadNfeDados& j, const PedidoNfe& pedido);
// Prints the row of note `id` as the nfe mode does ("nfe NFE_DADOS_ID=… NUMERO=… EMITIDA=…");
// returns its EMITIDA (empty when there is no row).
std::string imprimirLinhaNfe(Programa& p, int id);

}  // namespace benchfe
