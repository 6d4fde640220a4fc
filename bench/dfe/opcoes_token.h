#pragma once
// The token options the modes share: `--pkcs11 [MODULE] --pin PIN --serial HEX` in place of
// `--pfx FILE --password TEXT`. MODULE is optional: without it (or with "-") the back-end's default
// module, $CORVANEX_PKCS11_MODULE or else p11-kit's proxy.

#include <string>

#include "fiscal/webservices/security/dfe_pkcs11.h"
#include "fiscal/webservices/security/dfe_ssl.h"

namespace bench {

// Whether the argument after `--pkcs11` is its MODULE: anything that is not another option.
inline bool ehModuloPkcs11(const std::string& argumento) { return argumento.rfind("--", 0) != 0; }

// The facade's certificate back-end on tokens, over the module given (empty or "-": the default).
inline void usarToken(fiscal::webservices::DFeSSL& ssl, const std::string& modulo) {
  ssl.SetSSLCryptLib(fiscal::cryWinCrypt);
  if (!modulo.empty() && modulo != "-")
    dynamic_cast<fiscal::webservices::DFePkcs11&>(ssl.SSLCryptClass()).SetModulo(modulo);
}

}  // namespace bench
