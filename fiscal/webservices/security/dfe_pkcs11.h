#pragma once
// The certificate back-end for keys on tokens and smart cards (choice cryWinCrypt). Every token
// driver is a PKCS#11 module; the module loaded is the file named by $CORVANEX_PKCS11_MODULE, or
// else p11-kit's proxy, which reaches every driver registered with p11-kit. A token's private key
// is handed over as an OpenSSL key object whose operations run on the token, so signing and the
// TLS client certificate take the same code as a PFX key; the key itself is never read. PFX files,
// bytes and addresses load exactly as in the OpenSSL back-end.
//
// The PIN is the facade's Senha. It is presented once per token serial and program run: the
// serials already presented are shared by every back-end of the process, and the token is logged
// out when the last back-end holding that certificate unloads it.

#include <memory>
#include <string>

#include "fiscal/webservices/security/dfe_open_ssl.h"

namespace fiscal::webservices {

class ModuloPkcs11;

class DFePkcs11 : public DFeOpenSSL {
 public:
  explicit DFePkcs11(DFeSSL& ADFeSSL);
  ~DFePkcs11() override;

  std::string GetCertPFXData() override;
  void CarregarCertificadoDeNumeroSerie() override;
  // The module's library description, maker and version, as the module itself reports them.
  std::string Versao() override;
  void DescarregarCertificado() override;
  std::string SelecionarCertificado() override;
  void LerCertificadosStore() override;

  std::string NomeClasse() const override { return "TDFePkcs11"; }

  // The module file: the one set here, else $CORVANEX_PKCS11_MODULE, else p11-kit's proxy.
  std::string Modulo() const;
  void SetModulo(const std::string& caminho) { FModulo = caminho; }

  // The serials whose PIN was presented in this run, each followed by ",".
  static std::string CertificadosA3ComPin();
  // The message of a PKCS#11 return code of a login; empty for success.
  static std::string MensagemErroPin(unsigned long codigo);

 private:
  std::shared_ptr<ModuloPkcs11> AbrirModulo() const;
  void ApresentarPin(ModuloPkcs11& modulo, void* slot, const std::string& serial);

  std::string FModulo;
  std::shared_ptr<ModuloPkcs11> FModuloAberto;  // held while a token certificate is loaded
  void* FSlot = nullptr;                         // the loaded certificate's slot
  std::string FSerialComPin;                     // this back-end holds the PIN of this serial
};

}  // namespace fiscal::webservices
