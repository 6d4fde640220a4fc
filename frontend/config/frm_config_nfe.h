#pragma once
// The fiscal settings window ("Configurações da NF-e"): reads the fiscal settings file into its
// controls and its own fiscal component when created, writes every value back on "Gravar", shows
// the named certificate's expiry date and CNPJ, and picks a certificate file or one of the
// certificate store. Its values reach the other fiscal windows when each is next created.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form_controller.h"
#include "frontend/config/configuracao_fiscal.h"
#include "frontend/config/fr_selecionar_certificado.h"
#include "frontend/config/leitor_configuracao.h"
#include "frontend/fiscal_context.h"

class Ui;

class FrmConfigNfe : public FormController {
 public:
  FrmConfigNfe(FiscalContext& fctx, Ui& ui);

  FiscalContext& fctx;
  Ui& ui;

  std::string caption = "Configurações da NF-e";
  // What the controls hold (combo boxes and radio groups by item index, check boxes, edits, the
  // memo's lines).
  frontend::ConfiguracaoFiscal controles;
  std::unique_ptr<frontend::ComponenteFiscal> FyxoNFe1;
  bool cbSSLTypeHabilitado = false;
  // The reader's conversion error at creation, which the window shows as it opens.
  std::string erroLeitura;

  // The items of the eight enumeration boxes, the member names in ordinal order.
  static const std::vector<std::string>& itens(const std::string& combo);
  // The state box's 27 abbreviations.
  static const std::vector<std::string>& ufs();

  // Shows the certificate list modally; true on OK. The view shows its dialog; tests script it.
  std::function<bool(FrSelecionarCertificado&)> mostrarLista;
  // The certificate store's certificates (the security facade reads them).
  std::function<fiscal::webservices::ListaCertificados&()> lerStore;

  void FormCreate();
  // btnGravar "Gravar". Checks the whole-number boxes (frontend::numeroRecusado): a refused one is
  // named in a message, takes the focus and nothing is written; otherwise writes every value and
  // says so.
  void gravarConfiguracoes();
  std::string foco;  // the control a refused "Gravar" focuses
  static constexpr const char* kMsgGravadas = "Configurações gravadas";
  // "Data de Validade" (Button1) and "CNPJ" (Button4): the expiry date and CNPJ of the certificate
  // the boxes name now, typed or saved (frontend/config/certificado_configurado.h); the facade's
  // refusal is thrown with its message.
  void mostrarValidadeCertificado();
  void mostrarCnpjCertificado();
  // cbSSLLib "SSLLib", an item clicked: the back-end trio that goes with it. `indice` is the
  // selected item, -1 when none.
  void escolherBibliotecaSsl(int indice);
  // sbtnCaminhoCert, the "..." of "Caminho": a certificate file (PFX).
  void escolherArquivoCertificado();
  // SpeedButton1, the button of "Número de Série": a certificate of the certificate store.
  void escolherCertificadoDoRepositorio();
  // sbtnArquivoCAServidor, the "..." of "Arquivo CA Servidor": the PEM file trusted for the tax
  // authority's servers.
  void escolherArquivoCAServidor();

 private:
  void mostrarBackEnds();
};
