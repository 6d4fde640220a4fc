#include "frontend/config/certificado_configurado.h"

#include <openssl/pkcs12.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "fiscal/component/settings/ssl_lib.h"
#include "frontend/config/componente_fiscal.h"
#include "platform/text.h"

namespace frontend {

namespace {

// The crypt back-end the boxes choose, as the settings reader applies them: the named trio of
// "SSLLib", which an explicit "CryptLib" overrides.
fiscal::TSSLCryptLib backEndDasCaixas(const ConfiguracaoFiscal& c) {
  if (c.CryptLib >= fiscal::cryNone && c.CryptLib <= fiscal::cryWinCrypt) return static_cast<fiscal::TSSLCryptLib>(c.CryptLib);
  for (const auto& combinacao : fiscal::SSLLibCombinacoes)
    if (combinacao.lib == c.SSLLib) return combinacao.crypt;
  return fiscal::cryNone;
}

// Whether a PFX file refuses this password. Only a readable PKCS#12 with an integrity MAC can say
// so; anything else is left to the facade, whose message names the actual fault.
bool senhaRecusadaPeloPFX(const std::string& caminho, const std::string& senha) {
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) return false;
  const std::string dados((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.data());
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(dados.size())),
                                                       &PKCS12_free);
  if (!p12 || !PKCS12_mac_present(p12.get())) return false;
  if (PKCS12_verify_mac(p12.get(), senha.c_str(), static_cast<int>(senha.size())) == 1) return false;
  // An empty password may have been written as no password at all.
  return !(senha.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1);
}

}  // namespace

DadosCertificadoConfigurado lerCertificadoConfigurado(const ConfiguracaoFiscal& controles) {
  const std::string caminho = platform::trim(controles.Caminho);
  const std::string numeroSerie = platform::trim(controles.NumSerie);
  if (caminho.empty() && numeroSerie.empty()) throw std::runtime_error(kMsgInformeCertificado);

  // A serial number takes the certificate from the store and leaves the file aside, as in the
  // windows that sign with these settings.
  if (numeroSerie.empty() && senhaRecusadaPeloPFX(controles.Caminho, controles.Senha))
    throw std::runtime_error(kMsgSenhaIncorreta);

  FacadeDoComponente facade;
  facade.setSSLCryptLib(backEndDasCaixas(controles));
  facade.setArquivoPFX(controles.Caminho);
  facade.setSenha(controles.Senha);
  facade.setNumeroSerie(controles.NumSerie);
  auto& ssl = facade.SSL();
  DadosCertificadoConfigurado dados{ssl.CertDataVenc(), ssl.CertCNPJ()};
  ssl.DescarregarCertificado();
  return dados;
}

}  // namespace frontend
