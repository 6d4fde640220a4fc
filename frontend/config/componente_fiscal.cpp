/*
 * Builds the NF-e component a fiscal window owns, complete with its security facade, its placed
 * printer and the values the window starts with. The window kind first picks the printer class,
 * the constructor then assembles factory, printer and component, and a switch writes the starting
 * values into the component's configuration and the printer. The printer is only placed here: it
 * stays unlinked until ligarDANFE is called, and until then DANFE() returns null.
 */
#include "frontend/config/componente_fiscal.h"

#include "fiscal/printing/danfe/fonte_eventos_web_services.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "frontend/config/configuracao_fiscal.h"
#include "frontend/dados/pastas_fiscais.h"

namespace frontend {

// The CA path is set before the facade is handed over, so it is in place ahead of any use by the
// component. The concrete type made here matters: SSL_() casts back to it without a check, so
// returning another class would break that cast.
std::unique_ptr<fiscal::DFeSSLFacade> FabricaServicosDaJanela::CriarSSL() {
  auto facade = std::make_unique<FacadeDoComponente>();
  facade->SSL().ArquivoCAServidor = arquivoCA_;
  return facade;
}

namespace {

// Any class other than A4 falls through to the receipt report. ComponenteFiscal stores the class
// beside the printer, and reciboDaJanela() relies on the two agreeing.
std::unique_ptr<fiscal::printing::FyxoDFeDANFeReport> impressoraDaClasse(ClasseDANFE classe) {
  if (classe == ClasseDANFE::A4) {
    auto a4 = std::make_unique<fiscal::printing::FyxoNFeDANFeRL>();
    // Event and voiding reports print the authority's results the web-service models hold.
    a4->setFonteEventos(std::make_shared<fiscal::printing::FonteEventosWebServices>());
    return a4;
  }
  auto recibo = std::make_unique<fiscal::printing::FyxoNFeDANFCeFortes>();
  recibo->SetTipoDANFE(fiscal::tiNFCe);
  return recibo;
}

}  // namespace

// Members are built in declaration order, so the factory exists before nfe_ receives its address.
// Destruction runs in reverse, and nfe_ goes before the printer and the factory it points to.
ComponenteFiscal::ComponenteFiscal(ClasseDANFE classe, std::string arquivoCA)
    : fabrica_(std::move(arquivoCA)), classe_(classe), impressora_(impressoraDaClasse(classe)), nfe_(&fabrica_) {}

// The printer and the component unlink themselves as they go.
ComponenteFiscal::~ComponenteFiscal() = default;

// The static_cast is sound because classe_ is fixed at construction and NFCe means
// impressoraDaClasse made the receipt report.
fiscal::printing::FyxoNFeDANFCEClass* ComponenteFiscal::reciboDaJanela() {
  return classe_ == ClasseDANFE::NFCe ? static_cast<fiscal::printing::FyxoNFeDANFCEClass*>(impressora_.get())
                                      : nullptr;
}

// Both pointers are compared as the component's base type, and the placed printer is returned
// under its wider type. If the component holds some other printer, the answer is null, as when it
// holds none.
fiscal::printing::FyxoDFeDANFeReport* ComponenteFiscal::DANFE() const {
  const fiscal::FyxoDFeDANFeReport* ligada = nfe_.DANFE();
  return ligada && ligada == static_cast<const fiscal::FyxoDFeDANFeReport*>(impressora_.get()) ? impressora_.get()
                                                                                               : nullptr;
}

fiscal::webservices::DFeSSL& ComponenteFiscal::SSL_() {
  // The facade is the one this component's factory made.
  return static_cast<FacadeDoComponente&>(nfe_.SSL()).SSL();
}

// The count rises before the release, so a call whose release throws is still counted.
void ComponenteFiscal::DescarregarCertificado() {
  ++descarregamentos_;
  SSL_().DescarregarCertificado();
}

std::unique_ptr<ComponenteFiscal> criarComponenteFiscal(JanelaFiscal janela, const std::string& arquivoCA) {
  // Two windows get the A4 printer; the remaining three, the settings window included, get the
  // receipt report.
  const bool a4 = janela == JanelaFiscal::CadNfe || janela == JanelaFiscal::VisNFe;
  auto componente = std::make_unique<ComponenteFiscal>(a4 ? ClasseDANFE::A4 : ClasseDANFE::NFCe, arquivoCA);
  auto& cfg = componente->Configuracoes();
  switch (janela) {
    case JanelaFiscal::CadNfe: {
      cfg.WebServices().setUF("RS");
      // The A4 DANFE placed on the NF-e window: goods sold by weight or in fractions print their
      // quantities and unit values with 4 places.
      auto& danfe = componente->impressoraDaJanela();
      danfe.MargemInferior = danfe.MargemSuperior = danfe.MargemEsquerda = danfe.MargemDireita = 0.7;
      danfe.CasasDecimais.Formato = fiscal::printing::tdetInteger;
      danfe.CasasDecimais.setQCom(4);
      danfe.CasasDecimais.setVUnCom(4);
      danfe.CasasDecimais.setAliquota(2);
      break;
    }
    case JanelaFiscal::CadNFSe: {
      // The separator is appended here, so the folders below are written as "Docs/" and
      // "Schemas/NFe/" without a leading one.
      const std::string raiz = pastas::pastaDoPrograma().string() + "/";
      cfg.Geral().setSSLLib(fiscal::libWinCrypt);
      cfg.Geral().setFormatoAlerta(kFormatoAlertaPadrao);
      cfg.Geral().setModeloDF(fiscal::moNFCe);
      cfg.Geral().setAtualizarXMLCancelado(true);
      cfg.Geral().setVersaoQRCode(fiscal::veqr000);
      cfg.Arquivos().setPathSalvar(raiz + "Docs/");
      cfg.Arquivos().setPathNFe(raiz + "Docs/");
      cfg.Arquivos().setPathSchemas(raiz + "Schemas/NFe/");
      cfg.WebServices().setUF("BA");
      cfg.WebServices().setAguardarConsultaRet(15000);
      cfg.WebServices().setTentativas(10);
      cfg.WebServices().setAjustaAguardaConsultaRet(true);
      cfg.WebServices().setTimeOut(20000);
      componente->impressoraDaJanela().Logo = pastas::arquivo(pastas::Imagens(), "logo.bmp").string();
      // The receipt report placed on the point of sale prints straight to the receipt printer.
      if (auto* recibo = componente->reciboDaJanela()) {
        recibo->MostraPreview = false;
        recibo->setPathPDF(raiz + "Docs/");
        recibo->MargemInferior = recibo->MargemSuperior = recibo->MargemEsquerda = recibo->MargemDireita = 0.8;
        recibo->ExibeInforAdicProduto = fiscal::printing::infNenhum;
        recibo->ImprimeNomeFantasia = true;
        recibo->LarguraBobina = 180;
        recibo->ImprimeDescAcrescItem = false;
        recibo->FormularioContinuo = true;
      }
      break;
    }
    case JanelaFiscal::ConfigNfe:
      cfg.Geral().setSSLLib(fiscal::libWinCrypt);
      cfg.Geral().setFormatoAlerta(kFormatoAlertaPadrao);
      cfg.Geral().setModeloDF(fiscal::moNFCe);
      cfg.WebServices().setUF("RS");
      cfg.WebServices().setTimeOut(20000);
      break;
    // The viewing windows set nothing, so their component keeps its own defaults and they differ
    // only in printer class.
    case JanelaFiscal::VisNFe:
    case JanelaFiscal::VisNFCe:
      break;
  }
  return componente;
}

}  // namespace frontend
