#include "frontend/dados/documento_da_nota.h"

#include <fstream>
#include <optional>
#include <stdexcept>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/xml_original.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/pastas_fiscais.h"
#include "platform/text.h"

namespace frontend::documento_da_nota {

namespace fs = std::filesystem;

namespace {

// A key is digits only; anything else in the column names no document.
bool chaveValida(const std::string& chave) {
  return !chave.empty() && chave.size() <= 44 && chave.find_first_not_of("0123456789") == std::string::npos;
}

// The file's bytes when it is a readable copy of the note of `chave` no larger than the archive's
// cap; nothing otherwise (a copy of another note, a cut or huge file is no copy of this one).
std::optional<std::string> lerCopia(const fs::path& arquivo, const std::string& chave) {
  std::error_code ec;
  if (!fs::is_regular_file(arquivo, ec)) return std::nullopt;
  const auto tamanho = fs::file_size(arquivo, ec);
  if (ec || tamanho == 0 || tamanho > arquivo::kTamanhoMaximo) return std::nullopt;
  std::ifstream in(arquivo, std::ios::binary);
  std::string bytes(static_cast<size_t>(tamanho), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  if (bytes.find("NFe" + chave) == std::string::npos) return std::nullopt;
  return bytes;
}

bool temProtocolo(const std::string& xml) { return fiscal::XmlOriginal(xml).primeiro("protNFe") != nullptr; }

}  // namespace

fs::path arquivoDaEstacao(const std::string& chave) { return pastas::arquivo(pastas::Docs(), chave + "-nfe.xml"); }

std::vector<fs::path> arquivosDaChave(const std::string& chave, const std::vector<fs::path>& pastas) {
  std::vector<fs::path> achados;
  if (!chaveValida(chave)) return achados;
  std::vector<fs::path> onde{pastas::Docs()};
  for (const fs::path& p : pastas)
    if (!p.empty()) onde.push_back(p);
  for (const fs::path& pasta : onde) {
    const fs::path arquivo = pastas::arquivo(pasta, chave + "-nfe.xml");
    std::error_code ec;
    if (!fs::is_regular_file(arquivo, ec)) continue;
    bool repetido = false;
    for (const fs::path& a : achados) repetido = repetido || fs::equivalent(a, arquivo, ec);
    if (!repetido) achados.push_back(arquivo);
  }
  return achados;
}

Documento autorizadaDaNota(DmDb& db, const std::string& chaveDaLinha, const std::vector<fs::path>& pastas) {
  Documento d;
  const std::string chave = platform::trim(chaveDaLinha);
  if (!chaveValida(chave)) return d;
  try {
    if (auto xml = arquivo::lerAutorizada(db, chave)) {
      d.origem = Origem::Banco;
      d.xml = std::move(*xml);
      d.processada = true;
      return d;
    }
  } catch (const arquivo::ArquivoCorrompido& e) {
    d.corrompido = e.what();
  }
  // This station's copies: one that carries the protocol before a signed version only.
  std::optional<Documento> assinada;
  for (const fs::path& arquivo : arquivosDaChave(chave, pastas)) {
    auto bytes = lerCopia(arquivo, chave);
    if (!bytes) continue;
    const bool processada = temProtocolo(*bytes);
    Documento copia;
    copia.origem = Origem::Arquivo;
    copia.xml = std::move(*bytes);
    copia.arquivo = arquivo;
    copia.corrompido = d.corrompido;
    copia.processada = processada;
    if (processada) return copia;
    if (!assinada) assinada = std::move(copia);
  }
  if (assinada) return std::move(*assinada);
  return d;
}

std::string mensagemSemDocumento(const std::string& chave) {
  return "O XML autorizado da nota " + chave + " não está guardado no banco de dados nem nesta estação.";
}

void carregar(fiscal::FyxoNFe& nfe, const Documento& documento) {
  nfe.NotasFiscais().Clear();
  // The bytes checked above, not the file read again: a copy changed meanwhile is not what was found.
  if (!nfe.NotasFiscais().LoadFromString(documento.xml))
    throw std::runtime_error("Não foi possível ler o XML guardado da nota.");
}

}  // namespace frontend::documento_da_nota
