#pragma once
// A folder that is a small file system of its own for the life of the object: a tmpfs of a few
// kilobytes (a disk that fills at once) or one mounted read-only (a folder no one may write, even
// the superuser the tests run as, for whom permission bits change nothing). Mounting needs the
// superuser; where it cannot be done `montada()` is false and the test says so and skips.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

class PastaMontada {
 public:
  enum class Tipo { Cheia, SomenteLeitura };

  // Mounts over `pasta` (made when missing). With Cheia, `arquivoAntes` (when not empty) is
  // written first, as the backup an earlier day left there.
  PastaMontada(std::filesystem::path pasta, Tipo tipo, const std::string& arquivoAntes = {},
               const std::string& conteudoAntes = {})
      : pasta_(std::move(pasta)) {
    std::error_code ec;
    std::filesystem::create_directories(pasta_, ec);
    const unsigned long flags = tipo == Tipo::SomenteLeitura ? MS_RDONLY : 0;
    if (::mount("tmpfs", pasta_.c_str(), "tmpfs", flags, "size=64k,mode=0755") != 0) {
      motivo_ = std::string("mount tmpfs: ") + std::strerror(errno);
      return;
    }
    montada_ = true;
    if (tipo == Tipo::Cheia && !arquivoAntes.empty()) {
      if (FILE* f = std::fopen((pasta_ / arquivoAntes).c_str(), "wb")) {
        std::fwrite(conteudoAntes.data(), 1, conteudoAntes.size(), f);
        std::fclose(f);
      }
    }
  }
  ~PastaMontada() {
    if (montada_) ::umount2(pasta_.c_str(), MNT_DETACH);
  }
  PastaMontada(const PastaMontada&) = delete;
  PastaMontada& operator=(const PastaMontada&) = delete;

  bool montada() const { return montada_; }
  const std::string& motivo() const { return motivo_; }
  const std::filesystem::path& pasta() const { return pasta_; }

 private:
  std::filesystem::path pasta_;
  bool montada_ = false;
  std::string motivo_;
};

}  // namespace testsupport
