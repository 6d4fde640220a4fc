#pragma once
// The postal-code web services the look-up can use, in the order the settings store them.

namespace fiscal {

enum TFyxoCEPWebService : int {
  wsNenhum,
  wsBuscarCep,
  wsCepLivre,
  wsRepublicaVirtual,
  wsBases4you,
  wsRNSolucoes,
  wsKingHost,
  wsByJG,
  wsCorreios,
  wsDevMedia,
  wsViaCep,
  wsCorreiosSIGEP,
  wsCepAberto,
  wsWSCep,
  wsOpenCep,
  wsBrasilAPI
};

}  // namespace fiscal
