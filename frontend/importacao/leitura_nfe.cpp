#include "frontend/importacao/leitura_nfe.h"

#include <fstream>
#include <iterator>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"

namespace importacao {

namespace {
// The largest note file read whole when the component found no note in it: far past any real
// note (a 990-item note is under 1 MB).
constexpr std::streamoff kMaximoArquivo = 64 * 1024 * 1024;
}  // namespace

const fiscal::nfe::NFe& carregarArquivoNFe(fiscal::FyxoNFe& componente, const std::string& arquivo) {
  auto& notas = componente.NotasFiscais();
  notas.Clear();
  if (notas.LoadFromFile(arquivo)) return notas.Items(0).NFe();
  // No note in the file: the reader, given the whole text, says what is wrong with it (no note,
  // a note cut short, a missing Id), which tells the user more than "no note".
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw fiscal::EFyxoNFeException("Não foi possível ler o arquivo: " + arquivo);
  in.seekg(0, std::ios::end);
  const std::streamoff tamanho = in.tellg();
  if (tamanho > kMaximoArquivo) throw fiscal::EFyxoNFeException("Arquivo grande demais para carregar: " + arquivo);
  in.seekg(0, std::ios::beg);
  std::string texto(static_cast<size_t>(tamanho), '\0');
  in.read(texto.data(), tamanho);
  if (texto.find_first_not_of(" \t\r\n") != std::string::npos) {
    try {
      notas.Add().LerXML(texto);
    } catch (...) {
      notas.Clear();
      throw;
    }
    notas.Clear();
  }
  throw fiscal::EFyxoNFeException("Nenhuma NF-e encontrada no arquivo: " + arquivo);
}

}  // namespace importacao
