/*
 * Makes the base root an NF-e root by handing it a factory for the NF-e general and file groups
 * and presetting section and address table. The header's static_casts rely on that factory
 * returning exactly these classes or ones derived from them.
 */
#include "fiscal/component/settings/configuracoes_nfe.h"

namespace fiscal {

namespace {

Configuracoes::Grupos gruposNFe(Configuracoes& raiz) {
  return {std::make_unique<GeralConfNFe>(raiz), std::make_unique<ArquivosConfNFe>(raiz)};
}

}  // namespace

ConfiguracoesNFe::ConfiguracoesNFe(ConfiguracoesOwner* owner, const platform::Clock& clock)
    : Configuracoes(owner, clock, &gruposNFe) {
  setSessaoIni("NFe");
  WebServices().setResourceName("FyxoNFeServicos");
}

ConfiguracoesNFe::ConfiguracoesNFe(ConfiguracoesOwner* owner, const std::string& sessaoIni,
                                   const platform::Clock& clock)
    : ConfiguracoesNFe(owner, clock) {
  // Replaces the "NFe" that the delegated constructor has just set.
  setSessaoIni(sessaoIni);
}

void ConfiguracoesNFe::Assign(const ConfiguracoesNFe& de) {
  Geral().Assign(de.Geral());
  WebServices().Assign(de.WebServices());
  Certificados().Assign(de.Certificados());
  Arquivos().Assign(de.Arquivos());
  RespTec().Assign(de.RespTec());
}

}  // namespace fiscal
