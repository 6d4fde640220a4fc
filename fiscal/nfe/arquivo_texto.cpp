#include "fiscal/nfe/arquivo_texto.h"

#include <fstream>
#include <string>

#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

// The encoding named by the XML declaration at the start of the text, or "".
std::string codificacaoDeclarada(std::string_view bytes) {
  if (!bytes.starts_with("<?xml")) return {};
  const size_t fim = bytes.find("?>");
  const std::string_view decl = bytes.substr(0, fim);
  const size_t p = decl.find("encoding");
  if (p == std::string_view::npos) return {};
  const size_t aspas = decl.find_first_of("\"'", p);
  if (aspas == std::string_view::npos) return {};
  const size_t fecha = decl.find(decl[aspas], aspas + 1);
  if (fecha == std::string_view::npos) return {};
  return platform::upper(decl.substr(aspas + 1, fecha - aspas - 1));
}

}  // namespace

std::string TextoParaUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return platform::utf8OrCp1252ToUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return platform::convertCodePage(bytes.substr(2), "UTF-16LE", "UTF-8");
  if (bytes.starts_with("\xFE\xFF")) return platform::convertCodePage(bytes.substr(2), "UTF-16BE", "UTF-8");
  const std::string declarada = codificacaoDeclarada(bytes);
  if (!declarada.empty() && declarada != "UTF-8" && declarada != "UTF8") {
    try {
      return platform::convertCodePage(bytes, declarada.c_str(), "UTF-8");
    } catch (const std::runtime_error&) {
      // An encoding iconv does not know: fall through to the usual reading.
    }
  }
  return platform::utf8OrCp1252ToUtf8(bytes);
}

std::string CarregarArquivoTexto(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary | std::ios::ate);
  if (!arquivo) throw EFyxoException("Não foi possível abrir o arquivo \"" + caminho + "\"");
  // Sized before it is read: a file far past any fiscal document (a wrong file picked, a broken
  // download) is refused instead of being taken into memory whole.
  const std::streamoff tamanho = arquivo.tellg();
  if (tamanho > static_cast<std::streamoff>(kTamanhoMaximoArquivo))
    throw EFyxoException("Arquivo grande demais: \"" + caminho + "\" (" + std::to_string(tamanho) +
                         " bytes; o limite é de " + std::to_string(kTamanhoMaximoArquivo) + " bytes)");
  std::string conteudo;
  if (tamanho > 0) {
    conteudo.resize(static_cast<size_t>(tamanho));
    arquivo.seekg(0);
    arquivo.read(conteudo.data(), tamanho);
    conteudo.resize(static_cast<size_t>(arquivo.gcount()));
  } else {
    // Not a regular file (a pipe, a device): its size is learnt by reading, up to the limit.
    arquivo.clear();
    arquivo.seekg(0);
    arquivo.clear();
    char bloco[65536];
    while (arquivo.read(bloco, sizeof bloco) || arquivo.gcount() > 0) {
      conteudo.append(bloco, static_cast<size_t>(arquivo.gcount()));
      if (conteudo.size() > kTamanhoMaximoArquivo)
        throw EFyxoException("Arquivo grande demais: \"" + caminho + "\" (o limite é de " +
                             std::to_string(kTamanhoMaximoArquivo) + " bytes)");
    }
  }
  return TextoParaUtf8(conteudo);
}

}  // namespace fiscal::nfe
