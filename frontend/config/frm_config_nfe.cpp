/*
 * Moves the fiscal settings between the file, the window's record and its own component.
 * FormCreate fills FyxoNFe1 and controles and has to run before the certificate store or the SSL
 * back ends are used. After that the handlers change controles and call changed(), and
 * gravarConfiguracoes writes the record to the file.
 */
#include "frontend/config/frm_config_nfe.h"

#include <map>

#include "app/ui.h"
#include "frontend/config/certificado_configurado.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "platform/paths.h"
#include "platform/text.h"

FrmConfigNfe::FrmConfigNfe(FiscalContext& contextoFiscal, Ui& operador) : fctx(contextoFiscal), ui(operador) {
  // FyxoNFe1 is still null here and is looked up at each call, so the default lerStore may be
  // called only after FormCreate.
  lerStore = [this]() -> fiscal::webservices::ListaCertificados& {
    FyxoNFe1->SSL_().LerCertificadosStore();
    return FyxoNFe1->SSL_().ListaCertificados();
  };
}

const std::vector<std::string>& FrmConfigNfe::itens(const std::string& combo) {
  // An item's position is its value: "ve400", item 3 of cbVersaoDF, is held as 3 in controles, so
  // the entries have to keep the order of their enumeration.
  static const std::map<std::string, std::vector<std::string>> k = {
      {"cbSSLLib", {"libNone", "libOpenSSL", "libCapicom", "libCapicomSoapRuntime", "libWinCrypt", "libCustom"}},
      {"cbCryptLib", {"cryNone", "cryOpenSSL", "cryCapicom", "cryWinCrypt"}},
      {"cbHttpLib", {"httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpIndy"}},
      {"cbXmlSignLib", {"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2"}},
      {"cbSSLType", {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1", "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"}},
      {"cbFormaEmissao",
       {"teNormal", "teContingencia", "teSCAN", "teDPEC", "teFSDA", "teSVCAN", "teSVCRS", "teSVCSP", "teOffLine"}},
      {"cbModeloDF", {"moNFe", "moNFCe"}},
      {"cbVersaoDF", {"ve200", "ve300", "ve310", "ve400"}},
  };
  static const std::vector<std::string> nenhum;
  auto it = k.find(combo);
  return it == k.end() ? nenhum : it->second;
}

const std::vector<std::string>& FrmConfigNfe::ufs() {
  static const std::vector<std::string> k = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                             "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                             "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
  return k;
}

void FrmConfigNfe::FormCreate() {
  frontend::ComponenteDaJanela j = fctx.componentes.criar(frontend::JanelaFiscal::ConfigNfe);
  FyxoNFe1 = std::move(j.componente);
  controles = std::move(j.controles);
  erroLeitura = std::move(j.erro);
  // Only the flag is taken here; the four library boxes keep what the reader put in controles,
  // unlike in mostrarBackEnds.
  cbSSLTypeHabilitado = frontend::AtualizaSSLLibsCombo(*FyxoNFe1).SSLTypeHabilitado;
}

void FrmConfigNfe::gravarConfiguracoes() {
  // Cleared first, so that a refusal from an earlier attempt does not draw the focus after a good
  // save.
  foco.clear();
  if (auto recusado = frontend::numeroRecusado(controles)) {
    foco = recusado->controle;
    changed();
    ui.error(recusado->mensagem);
    return;
  }
  // The message follows the write, so a write that throws is not announced as saved.
  frontend::gravarArquivoConfiguracao(fctx.componentes.arquivoIni(), controles);
  ui.message(kMsgGravadas);
}

void FrmConfigNfe::mostrarValidadeCertificado() {
  ui.message("Certificado válido até " +
             platform::formatDateTime("dd/mm/yyyy", frontend::lerCertificadoConfigurado(controles).validade) + ".");
}

void FrmConfigNfe::mostrarCnpjCertificado() { ui.message(frontend::lerCertificadoConfigurado(controles).cnpj); }

void FrmConfigNfe::mostrarBackEnds() {
  const frontend::CombosSSL c = frontend::AtualizaSSLLibsCombo(*FyxoNFe1);
  controles.SSLLib = c.SSLLib;
  controles.CryptLib = c.CryptLib;
  controles.HttpLib = c.HttpLib;
  controles.XmlSignLib = c.XmlSignLib;
  cbSSLTypeHabilitado = c.SSLTypeHabilitado;
  changed();
}

void FrmConfigNfe::escolherBibliotecaSsl(int indice) {
  if (indice >= 0 && indice <= fiscal::libCustom)
    FyxoNFe1->Configuracoes().Geral().setSSLLib(static_cast<fiscal::TSSLLib>(indice));
  // Runs for -1 too: the component is then left as it was and the boxes go back to its values.
  mostrarBackEnds();
}

void FrmConfigNfe::escolherArquivoCertificado() {
  auto arquivo = ui.pickOpenFile("Selecione o Certificado", "Arquivos PFX (*.pfx);;Todos os Arquivos (*.*)",
                                 platform::paths::root().string());
  if (!arquivo) return;
  controles.Caminho = *arquivo;
  changed();
}

void FrmConfigNfe::escolherArquivoCAServidor() {
  auto arquivo = ui.pickOpenFile("Selecione o Arquivo CA do Servidor",
                                 "Certificados (*.pem *.crt);;Todos os Arquivos (*.*)",
                                 platform::paths::root().string());
  if (!arquivo) return;
  controles.ArquivoCAServidor = *arquivo;
  changed();
}

void FrmConfigNfe::escolherCertificadoDoRepositorio() {
  FrSelecionarCertificado lista;
  // The store is read before the list is shown. An accepted choice puts only the serial number in
  // the record; the settings file changes on "Gravar".
  lista.preencher(lerStore());
  if (mostrarLista && mostrarLista(lista)) {
    controles.NumSerie = lista.numeroSerieSelecionado();
    changed();
  }
}
