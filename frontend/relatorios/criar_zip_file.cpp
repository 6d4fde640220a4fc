/*
 * Adds files or in-memory documents to a ZIP through libzip. Both CriarZipFile overloads open the
 * archive, make a source for each item, hand it to incluir and finish in fechar. Nothing reaches
 * the disk until that close, and any failure before it throws, upon which Arquivo discards the
 * pending changes.
 */
#include "frontend/relatorios/criar_zip_file.h"

#include <zip.h>

#include <stdexcept>
#include <string>

namespace frontend {

namespace {

[[noreturn]] void falhar(const std::string& oque, zip_error_t* erro) {
  // The text is copied before the throw, because the error belongs to the archive that unwinding
  // discards.
  const std::string msg = oque + ": " + zip_error_strerror(erro);
  throw std::runtime_error(msg);
}

// The archive open for writing; discarded unless closed, so a failure leaves the old archive.
struct Arquivo {
  zip_t* za = nullptr;
  ~Arquivo() {
    if (za) zip_discard(za);
  }
};

}  // namespace

namespace {

zip_t* abrir(const std::filesystem::path& arquivoZip) {
  int codigo = 0;
  // ZIP_CREATE without truncation: an existing archive keeps its entries and new ones join them.
  zip_t* za = zip_open(arquivoZip.c_str(), ZIP_CREATE, &codigo);
  // A failed open leaves no archive to ask for its error, so the message comes from the code,
  // through an error object released before the throw.
  if (!za) {
    zip_error_t erro;
    zip_error_init_with_code(&erro, codigo);
    const std::string msg = "Não foi possível abrir " + arquivoZip.string() + ": " + zip_error_strerror(&erro);
    zip_error_fini(&erro);
    throw std::runtime_error(msg);
  }
  return za;
}

void incluir(zip_t* za, zip_source_t* fonte, const std::string& nome) {
  const zip_int64_t indice = zip_file_add(za, nome.c_str(), fonte, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (indice < 0) {
    // The archive owns the source only once the add succeeds; after a failure it is still ours to
    // free.
    zip_source_free(fonte);
    falhar("Não foi possível incluir " + nome, zip_get_error(za));
  }
  if (zip_set_file_compression(za, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE, 0) < 0)
    falhar("Não foi possível comprimir " + nome, zip_get_error(za));
}

int fechar(Arquivo& a, const std::filesystem::path& arquivoZip) {
  // Counted before the close, which frees the handle; entries from earlier runs are included.
  const zip_int64_t entradas = zip_get_num_entries(a.za, 0);
  if (zip_close(a.za) < 0) falhar("Não foi possível gravar " + arquivoZip.string(), zip_get_error(a.za));
  // Cleared only after a successful close, so the destructor does not discard a freed handle; a
  // failed close leaves it to be discarded.
  a.za = nullptr;
  return static_cast<int>(entradas);
}

}  // namespace

int CriarZipFile(const std::filesystem::path& arquivoZip, const std::vector<std::filesystem::path>& arquivos) {
  Arquivo a;
  a.za = abrir(arquivoZip);
  for (const auto& arquivo : arquivos) {
    zip_source_t* fonte = zip_source_file(a.za, arquivo.c_str(), 0, -1);
    if (!fonte) falhar("Não foi possível ler " + arquivo.string(), zip_get_error(a.za));
    // Only the bare name is kept, so of two files with the same name in different folders the
    // later replaces the earlier.
    incluir(a.za, fonte, arquivo.filename().string());
  }
  return fechar(a, arquivoZip);
}

int CriarZipFile(const std::filesystem::path& arquivoZip, const std::vector<EntradaZip>& entradas) {
  Arquivo a;
  a.za = abrir(arquivoZip);
  // The bytes stay the caller's until the close, which is when the archive reads them.
  for (const EntradaZip& e : entradas) {
    // The final 0 tells libzip not to free the bytes, which belong to the caller's strings.
    zip_source_t* fonte = zip_source_buffer(a.za, e.bytes.data(), e.bytes.size(), 0);
    if (!fonte) falhar("Não foi possível ler " + e.nome, zip_get_error(a.za));
    incluir(a.za, fonte, e.nome);
  }
  return fechar(a, arquivoZip);
}

}  // namespace frontend
