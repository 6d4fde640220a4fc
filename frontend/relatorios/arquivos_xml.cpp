#include "frontend/relatorios/arquivos_xml.h"

#include <optional>
#include <unordered_map>

#include "app/ui.h"
#include "frontend/config/pastas_fiscais.h"
#include "frontend/relatorios/criar_zip_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace frontend::arquivos_xml {

namespace {

std::string mes(const char* padrao, const platform::Date& d) {
  return platform::formatDateTime(padrao, platform::DateTime(d));
}

}  // namespace

std::filesystem::path nomeZipContabil(const platform::Date& d) {
  return pastas::ZIP() / ("NFC-e_" + mes("mmyyyy", d) + ".zip");
}
std::filesystem::path nomeZipJanela(const platform::Date& d) {
  return pastas::ZIP() / ("NFC-e_" + mes("mm_yyyy", d) + ".zip");
}
std::filesystem::path nomePdfContabil(const platform::Date& d) {
  return pastas::PDF() / ("Rel_NFC-e_" + mes("MMYYYY", d) + ".pdf");
}

std::vector<std::filesystem::path> arquivosDasChaves(const std::vector<std::string>& chaves) {
  std::vector<std::filesystem::path> arquivos;
  const std::filesystem::path docs = platform::paths::findAnyCase(pastas::Docs());
  // Names in another letter case are looked up in one listing of the folder, made on the first
  // miss: a month of notes without files costs one pass over the folder, not one per note.
  std::optional<std::unordered_map<std::string, std::filesystem::path>> porNome;
  for (const std::string& chave : chaves) {
    // A key is digits only; anything else in the column cannot name a file of the folder.
    const std::string limpa = platform::trim(chave);
    if (limpa.empty() || limpa.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string nome = limpa + "-nfe.xml";
    std::error_code erro;
    if (std::filesystem::is_regular_file(docs / nome, erro)) {
      arquivos.push_back(docs / nome);
      continue;
    }
    if (!porNome) {
      porNome.emplace();
      for (std::filesystem::directory_iterator it(docs, erro), fim; !erro && it != fim; it.increment(erro))
        if (it->is_regular_file(erro)) porNome->emplace(platform::lower(it->path().filename().string()), it->path());
    }
    const auto achado = porNome->find(platform::lower(nome));
    if (achado != porNome->end()) arquivos.push_back(achado->second);
  }
  return arquivos;
}

int arquivarXml(const std::filesystem::path& arquivoZip, const std::vector<std::string>& chaves, Ui& ui) {
  ui.progress("Procurando os arquivos XML", 0, 0);
  const auto arquivos = arquivosDasChaves(chaves);
  std::filesystem::create_directories(arquivoZip.parent_path());
  ui.progress("Gravando " + arquivoZip.filename().string(), 0, static_cast<int>(arquivos.size()));
  const int n = CriarZipFile(arquivoZip, arquivos);
  ui.progressEnd();
  return n;
}

}  // namespace frontend::arquivos_xml
