/*
 * Copies the technician's identifier and code and moves them to and from the INI section that
 * Configuracoes names.
 */
#include "fiscal/component/settings/resp_tec_conf.h"

#include "fiscal/component/settings/configuracoes.h"
#include "fiscal/component/settings/ini_conf.h"

namespace fiscal {

void RespTecConf::Assign(const RespTecConf& de) {
  idCSRT_ = de.idCSRT_;
  csrt_ = de.csrt_;
}

void RespTecConf::GravarIni(platform::IniFile& ini) {
  const std::string& s = configuracoes_.SessaoIni();
  // Without a section name nothing is written, and LerIni likewise leaves both fields as they are.
  if (s.empty()) return;
  ini.writeInteger(s, "IdCSRT", idCSRT_);
  ini.writeString(s, "CSRT", csrt_);
}

void RespTecConf::LerIni(platform::IniFile& ini) {
  const std::string& s = configuracoes_.SessaoIni();
  if (s.empty()) return;
  idCSRT_ = ini_conf::lerInt32(ini, s, "IdCSRT", idCSRT_);
  csrt_ = ini.readString(s, "CSRT", csrt_);
}

}  // namespace fiscal
