#pragma once
// The responsible technician's identifier and security code, with which the NF-e writer signs
// the technician block of each note.

#include <cstdint>
#include <string>

#include "platform/ini_file.h"

namespace fiscal {

class Configuracoes;

class RespTecConf {
 public:
  explicit RespTecConf(Configuracoes& configuracoes) : configuracoes_(configuracoes) {}
  virtual ~RespTecConf() = default;
  RespTecConf(const RespTecConf&) = delete;
  RespTecConf& operator=(const RespTecConf&) = delete;

  virtual void Assign(const RespTecConf& de);
  virtual void GravarIni(platform::IniFile& ini);
  virtual void LerIni(platform::IniFile& ini);

  int32_t IdCSRT() const { return idCSRT_; }
  void setIdCSRT(int32_t valor) { idCSRT_ = valor; }
  const std::string& CSRT() const { return csrt_; }
  void setCSRT(const std::string& valor) { csrt_ = valor; }

 private:
  Configuracoes& configuracoes_;
  int32_t idCSRT_ = 0;
  std::string csrt_;
};

}  // namespace fiscal
