#include "frontend/importacao/leitura_nfe.h"

#include <filesystem>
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
  // The reader's own words ("Não encontrei o atributo: Id", a parser's text) mean nothing to the
  // clerk who picked the file.
  const auto naoENFe = [&] {
    notas.Clear();
    return fiscal::EFyxoNFeException(std::string(kNaoENFe) + std::filesystem::path(arquivo).filename().string());
  };
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw fiscal::EFyxoNFeException("Não foi possível ler o arquivo: " + arquivo);
  try {
    if (notas.LoadFromFile(arquivo)) return notas.Items(0).NFe();
  } catch (const std::exception&) {
    throw naoENFe();
  }
  // No note in the file: a text the reader cannot take as a note is no NF-e; one without any
  // note at all is told so.
  in.seekg(0, std::ios::end);
  const std::streamoff tamanho = in.tellg();
  if (tamanho > kMaximoArquivo) throw fiscal::EFyxoNFeException("Arquivo grande demais para carregar: " + arquivo);
  in.seekg(0, std::ios::beg);
  std::string texto(static_cast<size_t>(tamanho), '\0');
  in.read(texto.data(), tamanho);
  if (texto.find_first_not_of(" \t\r\n") != std::string::npos) {
    try {
      notas.Add().LerXML(texto);
    } catch (const std::exception&) {
      throw naoENFe();
    }
    notas.Clear();
  }
  throw fiscal::EFyxoNFeException("Nenhuma NF-e encontrada no arquivo: " + arquivo);
}

}  // namespace importacao
