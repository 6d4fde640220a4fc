/*
 * Extends the base file settings with the NF-e fields: copying them, storing them in the INI
 * section the root names, and turning them into folders. Assign, GravarIni and LerIni run the base
 * version first and then handle the same eight fields, so a new setting has to be added to all
 * three. The folder methods only choose base folder, literal and date; the inherited GetPath
 * composes the result.
 */
#include "fiscal/component/settings/arquivos_conf_nfe.h"

#include "fiscal/component/settings/configuracoes.h"

namespace fiscal {

void ArquivosConfNFe::Assign(const ArquivosConfNFe& de) {
  ArquivosConf::Assign(de);
  emissaoPathNFe_ = de.emissaoPathNFe_;
  salvarEvento_ = de.salvarEvento_;
  salvarApenasNFeProcessadas_ = de.salvarApenasNFeProcessadas_;
  normatizarMunicipios_ = de.normatizarMunicipios_;
  pathNFe_ = de.pathNFe_;
  pathInu_ = de.pathInu_;
  pathEvento_ = de.pathEvento_;
  pathArquivoMunicipios_ = de.pathArquivoMunicipios_;
}

void ArquivosConfNFe::GravarIni(platform::IniFile& ini) {
  ArquivosConf::GravarIni(ini);
  const std::string& s = configuracoes_.SessaoIni();
  ini.writeBool(s, "SalvarEvento", salvarEvento_);
  ini.writeBool(s, "SalvarApenasNFeProcessadas", salvarApenasNFeProcessadas_);
  ini.writeBool(s, "EmissaoPathNFe", emissaoPathNFe_);
  ini.writeBool(s, "NormatizarMunicipios", normatizarMunicipios_);
  ini.writeString(s, "PathNFe", pathNFe_);
  ini.writeString(s, "PathInu", pathInu_);
  ini.writeString(s, "PathEvento", pathEvento_);
  ini.writeString(s, "PathArquivoMunicipios", pathArquivoMunicipios_);
}

void ArquivosConfNFe::LerIni(platform::IniFile& ini) {
  ArquivosConf::LerIni(ini);
  const std::string& s = configuracoes_.SessaoIni();
  // Each read passes the present value as its default, so a key absent from the section leaves
  // that setting as it was; a partial file is merged in, not reset to defaults.
  salvarEvento_ = ini.readBool(s, "SalvarEvento", salvarEvento_);
  salvarApenasNFeProcessadas_ = ini.readBool(s, "SalvarApenasNFeProcessadas", salvarApenasNFeProcessadas_);
  emissaoPathNFe_ = ini.readBool(s, "EmissaoPathNFe", emissaoPathNFe_);
  normatizarMunicipios_ = ini.readBool(s, "NormatizarMunicipios", normatizarMunicipios_);
  pathNFe_ = ini.readString(s, "PathNFe", pathNFe_);
  pathInu_ = ini.readString(s, "PathInu", pathInu_);
  pathEvento_ = ini.readString(s, "PathEvento", pathEvento_);
  pathArquivoMunicipios_ = ini.readString(s, "PathArquivoMunicipios", pathArquivoMunicipios_);
}

std::string ArquivosConfNFe::GetPathNFe(const platform::DateTime& Data, const std::string& CNPJ,
                                        const std::string& IE, int Modelo) {
  std::string nome;
  switch (Modelo) {
    case 0:
      // An owner of no particular model gives an empty name, which goes on to GetPath like that of
      // an unknown Modelo; the "NFe" fallback applies only where there is no owner.
      nome = configuracoes_.Owner() ? configuracoes_.Owner()->GetNomeModeloDFe() : "NFe";
      break;
    case 55:
      nome = "NFe";
      break;
    case 65:
      nome = "NFCe";
      break;
    default:
      break;
  }
  return GetPath(pathNFe_, nome, CNPJ, IE, Data, nome);
}

std::string ArquivosConfNFe::GetPathEvento(TpcnTpEvento tipoEvento, const std::string& CNPJ,
                                           const std::string& IE, const platform::DateTime& Data) {
  // The event level is applied to the finished path, after GetPath has dealt with CNPJ, IE and
  // date, and not to PathEvento itself.
  return comNivelEvento(GetPath(pathEvento_, "Evento", CNPJ, IE, Data), tipoEvento);
}

std::string ArquivosConfNFe::GetPathInu(const std::string& CNPJ, const std::string& IE) {
  return GetPath(pathInu_, "Inu", CNPJ, IE, {});
}

}  // namespace fiscal
