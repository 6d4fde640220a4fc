#include "platform/gzip_sha.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// `dados` compressed by a thread that never compressed anything before.
std::string comprimidoNumaLinhaNova(const std::string& dados, int nivel) {
  std::string saida;
  std::thread([&] { saida = gzipComprimir(dados, nivel); }).join();
  return saida;
}

// A thread compresses one document after another, at changing levels: each comes out as the very
// bytes a fresh compressor makes of it, and reads back whole.
TEST(GzipComprimir, EachDocumentComesOutAsAFreshCompressorWritesIt) {
  std::string nota = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe>";
  for (int i = 0; i < 120; ++i)
    nota += "<det nItem=\"" + std::to_string(i) + "\"><prod><xProd>CANETA AZUL</xProd></prod></det>";
  nota += "</NFe>";
  std::string ruido;
  unsigned x = 12345;
  for (int i = 0; i < 300000; ++i) ruido += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  struct Caso {
    const char* nome;
    std::string dados;
    int nivel;
  };
  const std::vector<Caso> casos = {
      {"a note", nota, 6},
      {"an empty text", "", 6},
      {"noise past the buffers", ruido, 6},
      {"the note at level 1", nota, 1},
      {"a short text at level 1", "abc", 1},
      {"the note again at 6", nota, 6},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string gz = gzipComprimir(c.dados, c.nivel);
    EXPECT_EQ(gz, comprimidoNumaLinhaNova(c.dados, c.nivel));
    EXPECT_EQ(gzipDescomprimir(gz, c.dados.size() + 1), c.dados);
  }
}

}  // namespace
}  // namespace platform
