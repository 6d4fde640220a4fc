#pragma once
// The settings root of a fiscal component: the general, web-service, certificate, file and
// technician groups, the INI section of the document kind and the key that scrambles passwords in
// INI files. With an owner, the setters keep the owner's security facade in step.

#include <memory>
#include <string>

#include "fiscal/component/settings/arquivos_conf.h"
#include "fiscal/component/settings/certificados_conf.h"
#include "fiscal/component/settings/configuracoes_owner.h"
#include "fiscal/component/settings/geral_conf.h"
#include "fiscal/component/settings/resp_tec_conf.h"
#include "fiscal/component/settings/web_services_conf.h"
#include "platform/clock.h"
#include "platform/ini_file.h"

namespace fiscal {

class Configuracoes {
 public:
  // The clock gives the password's scrambling key and the date of folders composed for now.
  explicit Configuracoes(ConfiguracoesOwner* owner = nullptr,
                         const platform::Clock& clock = platform::SystemClock::instance());
  Configuracoes(ConfiguracoesOwner* owner, const std::string& sessaoIni,
                const platform::Clock& clock = platform::SystemClock::instance());
  virtual ~Configuracoes();
  Configuracoes(const Configuracoes&) = delete;
  Configuracoes& operator=(const Configuracoes&) = delete;

  GeralConf& Geral() { return *geral_; }
  const GeralConf& Geral() const { return *geral_; }
  WebServicesConf& WebServices() { return *webServices_; }
  const WebServicesConf& WebServices() const { return *webServices_; }
  CertificadosConf& Certificados() { return *certificados_; }
  const CertificadosConf& Certificados() const { return *certificados_; }
  ArquivosConf& Arquivos() { return *arquivos_; }
  const ArquivosConf& Arquivos() const { return *arquivos_; }
  RespTecConf& RespTec() { return *respTec_; }
  const RespTecConf& RespTec() const { return *respTec_; }

  const std::string& SessaoIni() const { return sessaoIni_; }
  const std::string& ChaveCryptINI() const { return chaveCryptINI_; }
  void setChaveCryptINI(const std::string& valor) { chaveCryptINI_ = valor; }

  // Copies every group, each through its own base Assign.
  virtual void Assign(const Configuracoes& de);
  // The groups in the order general, web services, certificate, files, technician. A value
  // holding a line break raises EFyxoDFeException "Valor com quebra de linha não pode ser
  // gravado: <Grupo>.<Chave>" and nothing is written.
  virtual void GravarIni(platform::IniFile& ini);
  virtual void LerIni(platform::IniFile& ini);
  // Makes the lines of a text file the address table (WebServices.Params). A missing file raises
  // EFyxoDFeException "Arquivo de Parâmetro não encontrado: " + the name and keeps the table.
  void LerParams(const std::string& NomeArqParams);

  ConfiguracoesOwner* Owner() const { return owner_; }
  // The owner's facade; null without owner, so the setters then only store.
  DFeSSLFacade* SSL() const { return owner_ ? &owner_->SSL() : nullptr; }
  const platform::Clock& Clock() const { return *clock_; }
  // Another clock for the component from now on; it must outlive the settings.
  void setClock(const platform::Clock& clock) { clock_ = &clock; }

  // The general and file groups, which a root of a document kind makes of its own classes.
  struct Grupos {
    std::unique_ptr<GeralConf> geral;
    std::unique_ptr<ArquivosConf> arquivos;
  };

 protected:
  // For the roots of a document kind, which bring their own general and file groups.
  Configuracoes(ConfiguracoesOwner* owner, const platform::Clock& clock,
                Grupos (*criarGrupos)(Configuracoes&));
  void setSessaoIni(const std::string& valor) { sessaoIni_ = valor; }

 private:
  void gravarGrupos(platform::IniFile& ini);
  ConfiguracoesOwner* owner_;
  const platform::Clock* clock_;
  std::unique_ptr<GeralConf> geral_;
  std::unique_ptr<WebServicesConf> webServices_;
  std::unique_ptr<CertificadosConf> certificados_;
  std::unique_ptr<ArquivosConf> arquivos_;
  std::string sessaoIni_;
  std::string chaveCryptINI_;
  std::unique_ptr<RespTecConf> respTec_;
};

}  // namespace fiscal
