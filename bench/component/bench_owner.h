/*
 * Lets the settings classes run without a real SSL layer behind them. DonoBench is the owner that
 * the settings root asks for its facade and model name, and it hands out a FacadeVazia whose
 * setters drop every value.
 */
#pragma once
// The settings root's owner in the bench: the NF-e model name from the general group, and a
// facade that keeps nothing (no certificate can be loaded from here).

#include <stdexcept>
#include <string>

#include "fiscal/component/settings/configuracoes_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"

namespace bench {

class FacadeVazia : public fiscal::DFeSSLFacade {
 public:
  void setSSLCryptLib(fiscal::TSSLCryptLib) override {}
  void setSSLHttpLib(fiscal::TSSLHttpLib) override {}
  void setSSLXmlSignLib(fiscal::TSSLXmlSignLib) override {}
  void setURLPFX(const std::string&) override {}
  void setArquivoPFX(const std::string&) override {}
  void setDadosPFX(const std::string&) override {}
  void setNumeroSerie(const std::string&) override {}
  void setSenha(const std::string&) override {}
  void setNameSpaceURI(const std::string&) override {}
  void setProxyHost(const std::string&) override {}
  void setProxyPort(const std::string&) override {}
  void setProxyUser(const std::string&) override {}
  void setProxyPass(const std::string&) override {}
  void setTimeOut(int) override {}
  void setTimeOutPorThread(bool) override {}
  void setSSLType(fiscal::TSSLType) override {}
  // Throws instead of returning an empty CNPJ, so code that needs a certificate stops here with a
  // clear message.
  std::string CertCNPJ() override { throw std::runtime_error("certificado não disponível neste programa"); }
};

class DonoBench : public fiscal::ConfiguracoesOwner {
 public:
  // Not owned: whoever sets it keeps the settings alive for as long as the model name may be
  // asked.
  fiscal::ConfiguracoesNFe* configuracoes = nullptr;
  fiscal::DFeSSLFacade& SSL() override { return facade_; }
  std::string GetNomeModeloDFe() const override {
    // Until the pointer is set, the name is that of moNFe.
    return fiscal::ModeloDFToPrefixo(configuracoes ? configuracoes->Geral().ModeloDF() : fiscal::moNFe);
  }

 private:
  FacadeVazia facade_;
};

}  // namespace bench
