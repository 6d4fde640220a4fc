#pragma once
// Makes each fiscal window's own component: the window's design values, the settings file read
// in the window's variant, the database module's receipt printer where the window copies it.
// The components trust, besides the system's store, the CA file of the settings file's
// `[Certificado]` `ArquivoCAServidor` for the tax-authority servers, without the tolerant server
// setting; a file given to the factory (a checker's loopback authority) takes its place.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fiscal/component/copias_locais.h"
#include "frontend/config/aviso_copias.h"

#include "frontend/config/fr_selecionar_certificado.h"
#include "frontend/config/leitor_configuracao.h"

class DmDb;
class Ui;

namespace platform::report {
class PreviewPort;
}

namespace frontend {

class FabricaComponenteFiscal {
 public:
  explicit FabricaComponenteFiscal(DmDb& dmDb, std::filesystem::path arquivoIni = arquivoConfiguracaoFiscal());
  ~FabricaComponenteFiscal();

  const std::filesystem::path& arquivoIni() const { return arquivoIni_; }
  void setArquivoIni(std::filesystem::path arquivo) { arquivoIni_ = std::move(arquivo); }
  const std::string& arquivoCA() const { return arquivoCA_; }
  void setArquivoCA(std::string arquivo) { arquivoCA_ = std::move(arquivo); }

  // How the certificate list shows when a component's security facade asks the operator to pick
  // a store certificate; none: the facade has no picker.
  void setMostrarListaCertificados(FrSelecionarCertificado::Mostrar mostrar) { mostrarLista_ = std::move(mostrar); }
  // How a component's tax-authority services show their log to the operator when the settings
  // ask for it (Visualizar); none: nothing is shown.
  void setExibirMensagem(std::function<void(const std::string&)> exibir) { exibirMensagem_ = std::move(exibir); }

  // Where the window's DANFE printer shows a note when the settings ask for a preview
  // (MostraPreview); none: such a print fails with the printer's own message.
  void setPreview(platform::report::PreviewPort* preview) { preview_ = preview; }

  // Every component made here tells its copies (and those the front-end writes through it) to
  // this one listener: the program's first failure is shown once through `setUi`'s port and
  // logged, whatever window met it.
  AvisoCopiasDaEstacao& avisoCopias() { return *avisoCopias_; }
  void setUi(::Ui* ui) { avisoCopias_->setUi(ui); }
  // How the components write their copies; empty: the station's writer (fiscal::EscreverCopia).
  // Tests put in one that answers as a full disk does.
  void setEscritaDeCopia(fiscal::EscritaDeCopia escrita) { escritaDeCopia_ = std::move(escrita); }

  // The component of `janela`, as the window's creation makes it.
  ComponenteDaJanela criar(JanelaFiscal janela) const;

 private:
  DmDb& dmDb_;
  std::filesystem::path arquivoIni_;
  std::string arquivoCA_;
  FrSelecionarCertificado::Mostrar mostrarLista_;
  std::function<void(const std::string&)> exibirMensagem_;
  platform::report::PreviewPort* preview_ = nullptr;
  std::unique_ptr<AvisoCopiasDaEstacao> avisoCopias_;
  fiscal::EscritaDeCopia escritaDeCopia_;
};

}  // namespace frontend
