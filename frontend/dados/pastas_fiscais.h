#pragma once
// The places the fiscal windows name: the fixed documents folder "C:\Corvanex\Docs\" and its
// siblings "PDF", "ZIP", "Imagens" and "Schemas\NFe\" are the root folder's sub-folders of those
// names. The folder the windows call the executable's, where the fiscal settings file and
// "temp.xml" live, is the root folder too, so an installed program keeps them with its data.

#include <filesystem>
#include <string_view>

#include "platform/paths.h"

namespace frontend::pastas {

inline std::filesystem::path Docs() { return platform::paths::installSubfolder("Docs"); }
inline std::filesystem::path PDF() { return platform::paths::installSubfolder("PDF"); }
inline std::filesystem::path ZIP() { return platform::paths::installSubfolder("ZIP"); }
inline std::filesystem::path Imagens() { return platform::paths::installSubfolder("Imagens"); }
inline std::filesystem::path SchemasNFe() { return platform::paths::installSubfolder("Schemas") / "NFe"; }
inline std::filesystem::path pastaDoPrograma() { return platform::paths::root(); }
// The last tax-authority reply shown.
inline std::filesystem::path tempXml() { return pastaDoPrograma() / "temp.xml"; }
// A file the windows name in one letter case, found in any case, as on Windows.
inline std::filesystem::path arquivo(const std::filesystem::path& pasta, std::string_view nome) {
  return platform::paths::findAnyCase(pasta / std::string(nome));
}

}  // namespace frontend::pastas
