#pragma once
// The certificate the settings window's boxes name at this moment: "Caminho" and "Senha", or
// "Número de Série", on the crypt back-end the boxes choose. The "Data de Validade" and "CNPJ"
// buttons ask this facade, which reads the certificate afresh on a security facade of its own
// each time, so a certificate just chosen, typed or saved answers at once; the window's component
// keeps the settings it was created with.

#include <string>

#include "frontend/config/configuracao_fiscal.h"
#include "platform/datetime.h"

namespace frontend {

struct DadosCertificadoConfigurado {
  platform::DateTime validade;
  std::string cnpj;
};

// Reads the certificate `controles` name. Throws std::runtime_error with the operator's message:
// kMsgInformeCertificado when nothing is named, kMsgSenhaIncorreta when the password does not
// open the PFX file, else the security facade's own message (a missing file, a token without the
// serial number, a back-end this machine does not have).
DadosCertificadoConfigurado lerCertificadoConfigurado(const ConfiguracaoFiscal& controles);

inline constexpr const char* kMsgInformeCertificado = "Informe o certificado: Caminho e Senha, ou Número de Série.";
inline constexpr const char* kMsgSenhaIncorreta = "Senha do certificado incorreta";

}  // namespace frontend
