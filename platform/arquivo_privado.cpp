/*
 * Opens the file once and does everything else through that descriptor: type, permission bits and
 * size come from a single fstat, then the bytes are read in blocks until end of file. Refusals and
 * system errors alike leave as ArquivoPrivadoError.
 */
#include "platform/arquivo_privado.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Takes the error number by value, so errno is captured before the string building here can change
// it.
[[noreturn]] void falhaDeLeitura(const std::filesystem::path& arquivo, int erro) {
  throw ArquivoPrivadoError("Não foi possível ler o arquivo " + arquivo.string() + ": " + std::strerror(erro) + ".");
}

}  // namespace

std::string msgSenhaLegivelPorOutros(const std::filesystem::path& arquivo) {
  return "O arquivo " + arquivo.string() + " guarda uma senha e pode ser lido por outros usuários; use chmod 600.";
}

std::string msgSenhaAlteravelPorOutros(const std::filesystem::path& arquivo) {
  return "O arquivo " + arquivo.string() + " guarda uma senha e pode ser alterado por outros usuários; use chmod 600.";
}

std::string lerArquivoPrivado(const std::filesystem::path& arquivo, std::size_t limite) {
  // O_NONBLOCK: a FIFO put in the file's place must not hang the open; it is refused below.
  const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) falhaDeLeitura(arquivo, errno);
  // Closes the descriptor on every way out, including the throws below.
  struct Fecha {
    int fd;
    ~Fecha() { ::close(fd); }
  } fecha{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) falhaDeLeitura(arquivo, errno);
  if (!S_ISREG(st.st_mode)) throw ArquivoPrivadoError("O arquivo " + arquivo.string() + " não é um arquivo comum.");
  // Reading is tested before writing: 0640 and 0666 stop here, 0620 on the next line, 0600 passes
  // both.
  if (st.st_mode & (S_IRGRP | S_IROTH)) throw ArquivoPrivadoError(msgSenhaLegivelPorOutros(arquivo));
  if (st.st_mode & (S_IWGRP | S_IWOTH)) throw ArquivoPrivadoError(msgSenhaAlteravelPorOutros(arquivo));
  const std::string grande = "O arquivo " + arquivo.string() + " é grande demais para o que deveria guardar.";
  if (static_cast<std::size_t>(st.st_size) > limite) throw ArquivoPrivadoError(grande);
  std::string texto;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) falhaDeLeitura(arquivo, errno);
    if (n == 0) break;
    texto.append(buf, static_cast<std::size_t>(n));
    // st_size was only a snapshot; a file that grows while being read is stopped here, at most one
    // buffer past the limit.
    if (texto.size() > limite) throw ArquivoPrivadoError(grande);
  }
  return texto;
}

}  // namespace platform
