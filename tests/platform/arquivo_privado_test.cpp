// A file that holds a password: read whole only when nobody but its owner may read or change it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/arquivo_privado.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The cases run in order and most of them share senha.txt, so each preparar has to build its
// target just before the read, inside the loop.
TEST(ArquivoPrivado, ReadsOnlyAFileNobodyButItsOwnerMayReadOrChange) {
  testsupport::TempDir pasta;
  const fs::path arquivo = pasta / "senha.txt";
  struct Caso {
    const char* nome;
    std::function<fs::path()> preparar;
    std::string lido;  // the bytes read; empty: refused with `erro`
    std::string erro;
  };
  // Returns a closure instead of touching the disk while the table is built. The inner lambda
  // copies modo and texto, which are gone once comModo returns.
  auto comModo = [&](mode_t modo, const std::string& texto = "Senha 1\r\nresto\n") {
    return [=] {
      // Write first, then chmod: the umask can strip bits at creation, while chmod sets exactly
      // the mode under test.
      testsupport::writeFile(arquivo, texto);
      ::chmod(arquivo.c_str(), modo);
      return arquivo;
    };
  };
  const std::vector<Caso> casos = {
      {"do dono", comModo(0600), "Senha 1\r\nresto\n", ""},
      {"somente leitura do dono", comModo(0400), "Senha 1\r\nresto\n", ""},
      {"vazio", comModo(0600, ""), "", ""},
      {"lido pelo grupo", comModo(0640), "", "pode ser lido por outros usuários; use chmod 600."},
      {"lido por todos", comModo(0604), "", "pode ser lido por outros usuários; use chmod 600."},
      {"alterado pelo grupo", comModo(0620), "", "pode ser alterado por outros usuários; use chmod 600."},
      {"alterado por todos", comModo(0602), "", "pode ser alterado por outros usuários; use chmod 600."},
      {"grande demais", comModo(0600, std::string(5000, 'x')), "", "é grande demais"},
      {"que falta", [&] { return pasta / "nenhum.txt"; }, "", "Não foi possível ler o arquivo"},
      {"uma pasta", [&] { return pasta.path(); }, "", "não é um arquivo comum."},
      // A pipe put where the file should be is refused at once, never waited on.
      {"um pipe",
       [&] {
         // Nobody opens the other end, so a plain blocking open for reading would hang the test
         // here.
         const fs::path fifo = pasta / "fifo";
         ::mkfifo(fifo.c_str(), 0600);
         return fifo;
       },
       "", "não é um arquivo comum."},
      {"link para o arquivo do dono",
       [&] {
         // The second parentheses run the closure. The file still holds the 5000 bytes of an
         // earlier case and must be written again before the link points to it.
         comModo(0600)();
         fs::create_symlink(arquivo, pasta / "link");
         return pasta / "link";
       },
       "Senha 1\r\nresto\n", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const fs::path alvo = c.preparar();
    // erro decides, not lido: the "vazio" case reads successfully and gives an empty string.
    if (c.erro.empty()) {
      EXPECT_EQ(platform::lerArquivoPrivado(alvo, 4096), c.lido);
      continue;
    }
    try {
      platform::lerArquivoPrivado(alvo, 4096);
      // ADD_FAILURE, unlike FAIL, lets the remaining cases run.
      ADD_FAILURE() << "read";
    } catch (const platform::ArquivoPrivadoError& e) {
      const std::string texto = e.what();
      // rfind with position 0 tests only the beginning of the text, and either of two openings
      // will do.
      EXPECT_TRUE(texto.rfind("O arquivo " + alvo.string(), 0) == 0 ||
                  texto.rfind("Não foi possível ler o arquivo " + alvo.string(), 0) == 0)
          << texto;
      EXPECT_NE(texto.find(c.erro), std::string::npos) << texto;
    }
  }
}

}  // namespace
