#pragma once
// A fiscal window's own NF-e component together with the DANFE printer placed on the window.
// Each window makes its own (criarComponenteFiscal), with the design values of that window; the
// settings reader links the printer to the component and sets both.

#include <memory>
#include <string>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/printing/danfe/fyxo_dfe_danfe_report.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_class.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/fabrica_dfe_ssl.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/janela_fiscal.h"

namespace frontend {

// The DANFE printer placed on a window: the A4 DANFE or the NFC-e receipt report.
enum class ClasseDANFE { A4, NFCe };

// The component's security facade. The Windows back-ends the settings may name that have no
// counterpart on this machine: the facade then runs without that back-end, and an operation
// needing it answers with the facade's message instead of the settings failing to load. The
// Windows store (cryWinCrypt, the design value of some windows) is served by the token back-end.
class FacadeDoComponente : public fiscal::webservices::DFeSSLDoComponente {
 public:
  void setSSLCryptLib(fiscal::TSSLCryptLib valor) override {
    const bool semSuporte = valor == fiscal::cryCapicom;
    DFeSSLDoComponente::setSSLCryptLib(semSuporte ? fiscal::cryNone : valor);
  }
  void setSSLXmlSignLib(fiscal::TSSLXmlSignLib valor) override {
    const bool semSuporte = valor == fiscal::xsXmlSec || valor == fiscal::xsMsXml || valor == fiscal::xsMsXmlCapicom;
    DFeSSLDoComponente::setSSLXmlSignLib(semSuporte ? fiscal::xsNone : valor);
  }
};

// The web-service side's services as the program registers them (the services container among
// them), with the window's facade, which trusts an extra CA file for the tax-authority servers
// when one is given.
class FabricaServicosDaJanela : public fiscal::webservices::FabricaServicosNFe {
 public:
  explicit FabricaServicosDaJanela(std::string arquivoCA) : arquivoCA_(std::move(arquivoCA)) {}
  std::unique_ptr<fiscal::DFeSSLFacade> CriarSSL() override;
  const std::string& arquivoCA() const { return arquivoCA_; }

 private:
  std::string arquivoCA_;
};

class ComponenteFiscal {
 public:
  // `arquivoCA`: an extra CA file the component trusts for the tax-authority servers; empty: the
  // system's store only.
  explicit ComponenteFiscal(ClasseDANFE classe, std::string arquivoCA = {});
  ~ComponenteFiscal();
  ComponenteFiscal(const ComponenteFiscal&) = delete;
  ComponenteFiscal& operator=(const ComponenteFiscal&) = delete;

  fiscal::FyxoNFe& NFe() { return nfe_; }
  fiscal::ConfiguracoesNFe& Configuracoes() { return nfe_.Configuracoes(); }
  const fiscal::ConfiguracoesNFe& Configuracoes() const { return nfe_.Configuracoes(); }

  // The printer placed on the window, linked or not.
  ClasseDANFE classeDaImpressora() const { return classe_; }
  fiscal::printing::FyxoDFeDANFeReport& impressoraDaJanela() { return *impressora_; }
  // The placed printer when it is the receipt report, else null.
  fiscal::printing::FyxoNFeDANFCEClass* reciboDaJanela();
  // Links the placed printer to the component, both ways.
  void ligarDANFE() { nfe_.SetDANFE(impressora_.get()); }
  // The printer the component holds, or null.
  fiscal::printing::FyxoDFeDANFeReport* DANFE() const;

  // The extra CA file trusted for the tax-authority servers (empty: the system's store only).
  const std::string& arquivoCAServidor() const { return fabrica_.arquivoCA(); }

  // The security facade itself (certificate data, the certificate store).
  fiscal::webservices::DFeSSL& SSL_();

  // Releases the certificate the security facade holds, so new settings take effect.
  void DescarregarCertificado();
  int descarregamentos() const { return descarregamentos_; }

 private:
  // Declared in this order: the component refers to its factory and is linked to the printer.
  FabricaServicosDaJanela fabrica_;
  ClasseDANFE classe_;
  std::unique_ptr<fiscal::printing::FyxoDFeDANFeReport> impressora_;
  fiscal::FyxoNFe nfe_;
  int descarregamentos_ = 0;
};

// A window's component with the window's design values (state "RS" in the NF-e and settings
// windows, "BA" at the point of sale; the settings window's Windows back-ends, NFC-e model and
// time-out 20000) and its placed printer (the A4 DANFE in the NF-e window and browser, the NFC-e
// receipt report in the others).
std::unique_ptr<ComponenteFiscal> criarComponenteFiscal(JanelaFiscal janela, const std::string& arquivoCA = {});

}  // namespace frontend
