#pragma once
// What the fiscal windows use of their own fiscal-document component while reading the settings
// file: its settings groups, its security facade's certificate release, and the DANFE printer
// linked to it. Each window makes its own (criarComponenteFiscal), with the design values of that
// window.

#include <memory>
#include <optional>
#include <string>

#include "fiscal/component/settings/configuracoes_nfe.h"
#include "fiscal/component/settings/configuracoes_owner.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/dfe_ssl_componente.h"
#include "frontend/config/janela_fiscal.h"

namespace frontend {

// The DANFE printer a window links to its component: the A4 DANFE or the NFC-e receipt report,
// with the properties the settings reader sets.
struct ImpressoraDANFE {
  enum class Classe { A4, NFCe };
  Classe classe = Classe::A4;
  fiscal::TpcnTipoImpressao TipoDANFE = fiscal::tiRetrato;
  std::string Logo;
  std::string Impressora;  // empty: the system's default printer
  int LarguraBobina = 180;
};

// The facade as the settings reach it. The Windows back-ends the settings may name (the design
// value of some windows) have no counterpart on this machine: the facade then runs without that
// back-end, and an operation needing it answers with the facade's message instead of the settings
// failing to load.
class FacadeDoComponente : public fiscal::webservices::DFeSSLComponente {
 public:
  using DFeSSLComponente::DFeSSLComponente;
  void setSSLCryptLib(fiscal::TSSLCryptLib valor) override {
    const bool semSuporte = valor == fiscal::cryCapicom || valor == fiscal::cryWinCrypt;
    DFeSSLComponente::setSSLCryptLib(semSuporte ? fiscal::cryNone : valor);
  }
  void setSSLXmlSignLib(fiscal::TSSLXmlSignLib valor) override {
    const bool semSuporte = valor == fiscal::xsXmlSec || valor == fiscal::xsMsXml || valor == fiscal::xsMsXmlCapicom;
    DFeSSLComponente::setSSLXmlSignLib(semSuporte ? fiscal::xsNone : valor);
  }
};

// The window's component: its settings root, owned so the settings keep its security facade in
// step and its folders take the component's defaults.
class ComponenteFiscal : public fiscal::ConfiguracoesOwner {
 public:
  ComponenteFiscal() = default;
  ~ComponenteFiscal() override = default;
  ComponenteFiscal(const ComponenteFiscal&) = delete;
  ComponenteFiscal& operator=(const ComponenteFiscal&) = delete;

  fiscal::ConfiguracoesNFe& Configuracoes() { return configuracoes_; }
  const fiscal::ConfiguracoesNFe& Configuracoes() const { return configuracoes_; }

  // The printer placed on the window; linked to the component by the settings reader.
  ImpressoraDANFE& impressoraDaJanela() { return impressora_; }
  // The printer linked to the component, or null.
  ImpressoraDANFE* DANFE() { return ligada_ ? &impressora_ : nullptr; }
  const ImpressoraDANFE* DANFE() const { return ligada_ ? &impressora_ : nullptr; }
  void ligarDANFE() { ligada_ = true; }

  // An extra CA file the component trusts for the tax-authority servers; empty: the system's.
  const std::string& arquivoCA() const { return arquivoCA_; }
  void setArquivoCA(std::string arquivo) { arquivoCA_ = std::move(arquivo); }

  // The security facade (certificate data, the certificate store).
  fiscal::webservices::DFeSSL& SSL_() { return ssl_; }
  fiscal::DFeSSLFacade& SSL() override { return facade_; }
  std::string GetNomeModeloDFe() const override {
    return fiscal::ModeloDFToPrefixo(configuracoes_.Geral().ModeloDF());
  }

  // Releases the certificate the security facade holds, so new settings take effect.
  void DescarregarCertificado() {
    ++descarregamentos_;
    ssl_.DescarregarCertificado();
  }
  int descarregamentos() const { return descarregamentos_; }

 private:
  fiscal::webservices::DFeSSL ssl_;
  FacadeDoComponente facade_{ssl_};
  fiscal::ConfiguracoesNFe configuracoes_{this};
  ImpressoraDANFE impressora_;
  bool ligada_ = false;
  std::string arquivoCA_;
  int descarregamentos_ = 0;
};

// A window's component with the window's design values (state "RS" in the NF-e and settings
// windows, "BA" at the point of sale; the settings window's Windows back-ends, NFC-e model and
// time-out 20000) and its placed printer (the A4 DANFE in the NF-e window and browser, the NFC-e
// receipt report in the others).
std::unique_ptr<ComponenteFiscal> criarComponenteFiscal(JanelaFiscal janela);

}  // namespace frontend
