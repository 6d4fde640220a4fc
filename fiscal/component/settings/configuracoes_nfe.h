#pragma once
// The settings root of the NF-e component: section "NFe" in INI files, the address table of the
// NF-e services, and the NF-e general and file groups.

#include <string>

#include "fiscal/component/settings/arquivos_conf_nfe.h"
#include "fiscal/component/settings/configuracoes.h"
#include "fiscal/component/settings/geral_conf_nfe.h"

namespace fiscal {

class ConfiguracoesNFe : public Configuracoes {
 public:
  explicit ConfiguracoesNFe(ConfiguracoesOwner* owner = nullptr,
                            const platform::Clock& clock = platform::SystemClock::instance());
  ConfiguracoesNFe(ConfiguracoesOwner* owner, const std::string& sessaoIni,
                   const platform::Clock& clock = platform::SystemClock::instance());

  GeralConfNFe& Geral() { return static_cast<GeralConfNFe&>(Configuracoes::Geral()); }
  const GeralConfNFe& Geral() const { return static_cast<const GeralConfNFe&>(Configuracoes::Geral()); }
  ArquivosConfNFe& Arquivos() { return static_cast<ArquivosConfNFe&>(Configuracoes::Arquivos()); }
  const ArquivosConfNFe& Arquivos() const {
    return static_cast<const ArquivosConfNFe&>(Configuracoes::Arquivos());
  }

  // Copies every NF-e field too; the base Assign copies the general and file groups' base fields.
  using Configuracoes::Assign;
  void Assign(const ConfiguracoesNFe& de);
};

}  // namespace fiscal
