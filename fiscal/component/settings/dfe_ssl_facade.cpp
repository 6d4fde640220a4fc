/*
 * Gives the signing and checking operations default bodies that throw, so a facade may override
 * only the setters and still be instantiated.
 */
#include "fiscal/component/settings/dfe_ssl_facade.h"

#include "fiscal/vocabulary/fyxo_dfe_exception.h"

namespace fiscal {

namespace {

// Being noreturn lets callers with a result type end without a return statement; it must therefore
// throw on every path.
[[noreturn]] void naoImplementado(const std::string& operacao) {
  throw EFyxoDFeException(operacao + " não implementado em: TDFeSSL");
}

}  // namespace

void DFeSSLFacade::ValidarCNPJCertificado(const std::string&) { naoImplementado("ValidarCNPJCertificado"); }

std::string DFeSSLFacade::Assinar(const std::string&, const std::string&, const std::string&, const std::string&,
                                  const std::string&, const std::string&) {
  naoImplementado("Assinar");
}

bool DFeSSLFacade::Validar(const std::string&, const std::string&, std::string&) { naoImplementado("Validar"); }

bool DFeSSLFacade::VerificarAssinatura(const std::string&, std::string&, const std::string&) {
  naoImplementado("VerificarAssinatura");
}

}  // namespace fiscal
