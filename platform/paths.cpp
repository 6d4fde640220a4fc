#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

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
fs::path publicDocuments() { return root() / "Public"; }

fs::path fromWindows(std::string_view windowsPath) {
  std::string p = replaceAll(windowsPath, "\\", "/");
  auto startsWithCi = [&](std::string_view prefix) {
    return p.size() >= prefix.size() && equalsIgnoreCase(std::string_view(p).substr(0, prefix.size()), prefix);
  };
  auto rest = [&](size_t n) {
    std::string r = p.substr(n);
    while (!r.empty() && r.front() == '/') r.erase(0, 1);
    return r;
  };
  if (startsWithCi("c:/corvanex")) return root() / rest(11);
  if (startsWithCi("c:/users/public/documents")) return publicDocuments() / rest(25);
  if (startsWithCi("c:/windows")) return windowsFolder() / rest(10);
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])))
    return root() / rest(2);
  return fs::path(p);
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

}  // namespace platform::paths
