/*
 * Builds paths for fixtures and schemas from the source root compiled in as VONDREL_SOURCE_ROOT,
 * so that no test depends on its working directory, and keeps one validator for each schema name.
 */
#include "schema_validation.h"

#include <map>
#include <memory>

#include "fiscal/nfe/validador_schema.h"
#include "tests/support/temp_dir.h"

namespace nfetest {

std::string caminhoFixture(const std::string& nome) {
  return std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/" + nome;
}

std::string lerFixture(const std::string& nome) { return testsupport::readFile(caminhoFixture(nome)); }

std::string validarContraSchema(const std::string& xml, const std::string& arquivoSchema) {
  // Each schema is parsed once for the whole test program.
  static std::map<std::string, std::unique_ptr<fiscal::nfe::ValidadorSchema>> validadores;
  // For a new name operator[] inserts a null pointer; should the constructor throw, the null stays
  // and the next call tries again.
  auto& v = validadores[arquivoSchema];
  if (!v)
    v = std::make_unique<fiscal::nfe::ValidadorSchema>(std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/" +
                                                      arquivoSchema);
  return v->Erros(xml);
}

}  // namespace nfetest
