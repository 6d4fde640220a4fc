/*
 * Maps the program's Windows-style locations onto folders below one root and finds files whose
 * names differ in case. Configured paths go through fromWindows, while findAnyCase corrects the
 * case of a path from cached folder listings. Those listings are shared by all threads under one
 * mutex and checked against the folder's modification time; noteCreated keeps one current after a
 * file is added. The executable's own path, which a test can replace, is the starting point for
 * sibling files and the shared data folder.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>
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
  // Read at every call; a variable set to nothing counts as unset.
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

// "C:\Corvanex\Imagens\a.png" becomes root()/Imagens/a.png. Without a drive letter just the
// separators change.
fs::path fromWindows(std::string_view windowsPath) {
  std::string p = replaceAll(windowsPath, "\\", "/");
  const bool drive = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
  if (!drive) return fs::path(p);
  // Compared name by name, as Windows compares them (without regard to case; repeated separators
  // count as one), so "C:\CorvanexBackup" is not inside "C:\Corvanex".
  std::vector<std::string_view> names;
  // Starts after the drive's colon. The names are views into p, which must stay unchanged while
  // they are used.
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
  // Other locations keep all their names and lose the drive: "D:\Dados\x.xml" becomes
  // root()/Dados/x.xml.
  return below(root(), 0);
}

namespace {

// The names of the folders looked into, by folder, each with the folder's time when read.
struct Listagem {
  fs::file_time_type hora;
  std::unordered_map<std::string, std::string> porMinusculas;  // lower-case name -> name as found
};
std::mutex& listagensMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<std::string, Listagem>& listagens() {
  static std::unordered_map<std::string, Listagem> l;
  return l;
}

// The entry of `pasta` named `nome` without regard to case, as the folder holds it.
std::optional<fs::path> entradaSemCaixa(const fs::path& pasta, const fs::path& nome) {
  std::error_code ec;
  // Taken before the folder is read, so a change made during the reading shows as a different time
  // at the next lookup.
  const fs::file_time_type hora = fs::last_write_time(pasta, ec);
  if (ec) return std::nullopt;
  const std::string procurado = lower(nome.string());
  std::lock_guard lock(listagensMutex());
  Listagem& l = listagens()[pasta.string()];
  // A listing just created is empty and so gets filled; an empty folder is read again each time.
  if (l.porMinusculas.empty() || l.hora != hora) {
    l.porMinusculas.clear();
    l.hora = hora;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
      const std::string n = it->path().filename().string();
      l.porMinusculas.emplace(lower(n), n);  // the first entry found wins, as a walk would find it
    }
    if (ec) {
      // A partly read listing would report existing files as missing, so it is discarded.
      listagens().erase(pasta.string());
      return std::nullopt;
    }
  }
  const auto achado = l.porMinusculas.find(procurado);
  if (achado == l.porMinusculas.end()) return std::nullopt;
  return fs::path(achado->second);
}

}  // namespace

fs::path findAnyCase(const fs::path& p) {
  std::error_code ec;
  if (fs::exists(p, ec)) return p;
  fs::path atual = p.root_path();
  bool achando = true;
  for (const fs::path& nome : p.relative_path()) {
    // After the first name not found, the rest is appended as given. With /data/Imagens present,
    // "/data/imagens/new.png" gives /data/Imagens/new.png, ready to be created there.
    if (achando) {
      const fs::path pasta = atual.empty() ? fs::path(".") : atual;
      if (!fs::exists(pasta / nome, ec)) {
        const std::optional<fs::path> candidato = entradaSemCaixa(pasta, nome);
        achando = candidato.has_value();
        if (achando) {
          atual /= *candidato;
          continue;
        }
      }
    }
    atual /= nome;
  }
  return atual;
}

// The caller passes the folder's time from before the creation. If it equals the cached time, the
// listing was current and adding one name saves a full reread; otherwise other changes may be
// missing from it, and it is dropped.
void noteCreated(const fs::path& file, fs::file_time_type folderTimeBefore) {
  const fs::path pasta = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::lock_guard lock(listagensMutex());
  const auto it = listagens().find(pasta.string());
  if (it == listagens().end()) return;
  std::error_code ec;
  const fs::file_time_type agora = fs::last_write_time(pasta, ec);
  if (ec || it->second.hora != folderTimeBefore) {
    listagens().erase(it);
    return;
  }
  const std::string n = file.filename().string();
  it->second.porMinusculas.emplace(lower(n), n);
  it->second.hora = agora;
}

fs::path executablePath() {
  // Checked ahead of the cached path, so an override works even after the real path was read.
  if (!exeOverride().empty()) return exeOverride();
  static fs::path self = [] {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // This fallback has no parent folder, so programDataFolder() then returns an empty path.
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
  // Four tries: the executable's folder and three above it. For /b/tests/frontend/x, the third try
  // is /b/share/vondrel.
  for (int level = 0; level < 4 && !dir.empty(); ++level) {
    std::error_code ec;
    fs::path candidate = dir / "share" / "vondrel";
    if (fs::is_directory(candidate, ec)) return candidate;
    // The file system root is its own parent, so climbing stops there.
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return {};
}

}  // namespace platform::paths
