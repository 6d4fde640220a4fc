#pragma once
// The file settings of the NF-e root: the folders of notes, voidings and events, and what is saved.

#include <string>

#include "fiscal/component/settings/arquivos_conf.h"

namespace fiscal {

class ArquivosConfNFe : public ArquivosConf {
 public:
  explicit ArquivosConfNFe(Configuracoes& configuracoes) : ArquivosConf(configuracoes) {}

  using ArquivosConf::Assign;
  void Assign(const ArquivosConfNFe& de);
  void GravarIni(platform::IniFile& ini) override;
  void LerIni(platform::IniFile& ini) override;

  bool EmissaoPathNFe() const { return emissaoPathNFe_; }
  void setEmissaoPathNFe(bool valor) { emissaoPathNFe_ = valor; }
  bool SalvarEvento() const { return salvarEvento_; }
  void setSalvarEvento(bool valor) { salvarEvento_ = valor; }
  bool SalvarApenasNFeProcessadas() const { return salvarApenasNFeProcessadas_; }
  void setSalvarApenasNFeProcessadas(bool valor) { salvarApenasNFeProcessadas_ = valor; }
  bool NormatizarMunicipios() const { return normatizarMunicipios_; }
  void setNormatizarMunicipios(bool valor) { normatizarMunicipios_ = valor; }
  const std::string& PathNFe() const { return pathNFe_; }
  void setPathNFe(const std::string& valor) { pathNFe_ = valor; }
  const std::string& PathInu() const { return pathInu_; }
  void setPathInu(const std::string& valor) { pathInu_ = valor; }
  const std::string& PathEvento() const { return pathEvento_; }
  void setPathEvento(const std::string& valor) { pathEvento_ = valor; }
  const std::string& PathArquivoMunicipios() const { return pathArquivoMunicipios_; }
  void setPathArquivoMunicipios(const std::string& valor) { pathArquivoMunicipios_ = valor; }

  // Folder of notes. Modelo 0 takes the owner's model name ("NFe" without owner), 55 "NFe",
  // 65 "NFCe", any other number none; the name serves as model level and as literal.
  std::string GetPathNFe(const platform::DateTime& Data = {}, const std::string& CNPJ = {},
                         const std::string& IE = {}, int Modelo = 0);
  std::string GetPathEvento(TpcnTpEvento tipoEvento, const std::string& CNPJ = {},
                            const std::string& IE = {}, const platform::DateTime& Data = {});
  // Folder of number voidings, always dated now.
  std::string GetPathInu(const std::string& CNPJ = {}, const std::string& IE = {});

 private:
  bool emissaoPathNFe_ = false;
  bool salvarEvento_ = false;
  bool salvarApenasNFeProcessadas_ = false;
  bool normatizarMunicipios_ = false;
  std::string pathNFe_;
  std::string pathInu_;
  std::string pathEvento_;
  std::string pathArquivoMunicipios_;
};

}  // namespace fiscal
