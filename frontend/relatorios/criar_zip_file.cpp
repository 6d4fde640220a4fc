#include "frontend/relatorios/criar_zip_file.h"

#include <zip.h>

#include <stdexcept>
#include <string>

namespace frontend {

namespace {

[[noreturn]] void falhar(const std::string& oque, zip_error_t* erro) {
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

int CriarZipFile(const std::filesystem::path& arquivoZip, const std::vector<std::filesystem::path>& arquivos) {
  int codigo = 0;
  Arquivo a;
  a.za = zip_open(arquivoZip.c_str(), ZIP_CREATE, &codigo);
  if (!a.za) {
    zip_error_t erro;
    zip_error_init_with_code(&erro, codigo);
    const std::string msg = "Não foi possível abrir " + arquivoZip.string() + ": " + zip_error_strerror(&erro);
    zip_error_fini(&erro);
    throw std::runtime_error(msg);
  }
  for (const auto& arquivo : arquivos) {
    zip_source_t* fonte = zip_source_file(a.za, arquivo.c_str(), 0, -1);
    if (!fonte) falhar("Não foi possível ler " + arquivo.string(), zip_get_error(a.za));
    const std::string nome = arquivo.filename().string();
    const zip_int64_t indice = zip_file_add(a.za, nome.c_str(), fonte, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (indice < 0) {
      zip_source_free(fonte);
      falhar("Não foi possível incluir " + nome, zip_get_error(a.za));
    }
    if (zip_set_file_compression(a.za, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE, 0) < 0)
      falhar("Não foi possível comprimir " + nome, zip_get_error(a.za));
  }
  const zip_int64_t entradas = zip_get_num_entries(a.za, 0);
  if (zip_close(a.za) < 0) falhar("Não foi possível gravar " + arquivoZip.string(), zip_get_error(a.za));
  a.za = nullptr;
  return static_cast<int>(entradas);
}

}  // namespace frontend
