#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/text.h"

namespace fs = std::filesystem;

namespace platform::paths {

namespace {
fs::path& exeOverride() {
  static fs::path p;
  return p;
}
}  // namespace

fs::path root() {
  if (const char* r = std::getenv("CORVANEX_ROOT"); r && *r) return fs::path(r);
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / "Corvanex";
}

fs::path installFolder() { return root(); }
fs::path installSubfolder(std::string_view name) { return root() / std::string(name); }
fs::path windowsFolder() { return root(); }
fs::path imagesFolder(std::string_view configured) {
  return configured.empty() ? installSubfolder("Imagens") : fromWindows(configured);
}
fs::path publicDocuments() { return root() / "Public"; }

fs::path fromWindows(std::string_view windowsPath) {
  std::string p = replaceAll(windowsPath, "\\", "/");
  const bool drive = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
  if (!drive) return fs::path(p);
  // Compared name by name, as Windows compares them (without regard to case; repeated separators
  // count as one), so "C:\CorvanexBackup" is not inside "C:\Corvanex".
  std::vector<std::string_view> names;
  for (size_t i = 2; i < p.size();) {
    size_t end = p.find('/', i);
    if (end == std::string::npos) end = p.size();
    if (end > i) names.push_back(std::string_view(p).substr(i, end - i));
    i = end + 1;
  }
  auto below = [&](fs::path base, size_t from) {
    for (size_t i = from; i < names.size(); ++i) base /= std::string(names[i]);
    return base;
  };
  auto inside = [&](std::initializer_list<std::string_view> folder) {
    if (!equalsIgnoreCase(p.substr(0, 1), "c") || names.size() < folder.size()) return false;
    size_t i = 0;
    for (std::string_view name : folder)
      if (!equalsIgnoreCase(names[i++], name)) return false;
    return true;
  };
  if (inside({"corvanex"})) return below(root(), 1);
  if (inside({"users", "public", "documents"})) return below(publicDocuments(), 3);
  if (inside({"windows"})) return below(windowsFolder(), 1);
  return below(root(), 0);
}

fs::path findAnyCase(const fs::path& p) {
  std::error_code ec;
  if (fs::exists(p, ec)) return p;
  fs::path atual = p.root_path();
  bool achando = true;
  for (const fs::path& nome : p.relative_path()) {
    if (achando) {
      const fs::path exato = (atual.empty() ? fs::path(".") : atual) / nome;
      if (!fs::exists(exato, ec)) {
        achando = false;
        for (fs::directory_iterator it(atual.empty() ? fs::path(".") : atual, ec), fim; !ec && it != fim;
             it.increment(ec)) {
          const fs::path candidato = it->path().filename();
          if (equalsIgnoreCase(candidato.string(), nome.string())) {
            atual /= candidato;
            achando = true;
            break;
          }
        }
        if (achando) continue;
      }
    }
    atual /= nome;
  }
  return atual;
}

fs::path executablePath() {
  if (!exeOverride().empty()) return exeOverride();
  static fs::path self = [] {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("vondrel") : p;
  }();
  return self;
}

fs::path executableFolder() { return executablePath().parent_path(); }

std::string executableName() {
  fs::path p = executablePath().filename();
  if (p.extension() == ".exe") p.replace_extension();
  return p.string();
}

fs::path executableSibling(std::string_view suffix) {
  return executableFolder() / (executableName() + std::string(suffix));
}

void setExecutablePathForTesting(const fs::path& p) { exeOverride() = p; }

fs::path programDataFolder() {
  // The build puts its programs at most three levels below the build folder (tests/frontend/x).
  fs::path dir = executableFolder();
  for (int level = 0; level < 4 && !dir.empty(); ++level) {
    std::error_code ec;
    fs::path candidate = dir / "share" / "vondrel";
    if (fs::is_directory(candidate, ec)) return candidate;
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return {};
}

}  // namespace platform::paths
