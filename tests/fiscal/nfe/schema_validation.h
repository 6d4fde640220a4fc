#pragma once
// Validates XML text against one of the official schemas under schemas/nfe, offline.

#include <string>

namespace nfetest {

// "" when the document is valid, else libxml2's messages.
std::string validarContraSchema(const std::string& xml, const std::string& arquivoSchema);
std::string caminhoFixture(const std::string& nome);
std::string lerFixture(const std::string& nome);

}  // namespace nfetest
