#pragma once
// The certificate settings group: the company's certificate named by a store serial number, a
// PFX file, PFX bytes or the address of a PFX file, its password, and whether sends refuse an
// expired certificate. Every change reaches the security facade at once.

#include <string>

#include "platform/ini_file.h"

namespace fiscal {

class Configuracoes;

class CertificadosConf {
 public:
  explicit CertificadosConf(Configuracoes& configuracoes) : configuracoes_(configuracoes) {}
  virtual ~CertificadosConf() = default;
  CertificadosConf(const CertificadosConf&) = delete;
  CertificadosConf& operator=(const CertificadosConf&) = delete;

  virtual void Assign(const CertificadosConf& de);
  virtual void GravarIni(platform::IniFile& ini);
  virtual void LerIni(platform::IniFile& ini);

  const std::string& URLPFX() const { return urlPFX_; }
  void setURLPFX(const std::string& valor);
  const std::string& ArquivoPFX() const { return arquivoPFX_; }
  void setArquivoPFX(const std::string& valor);
  const std::string& DadosPFX() const { return dadosPFX_; }
  void setDadosPFX(const std::string& valor);
  const std::string& NumeroSerie() const { return numeroSerie_; }
  // Blanks removed and upper-cased.
  void setNumeroSerie(const std::string& valor);
  // The plain password, unscrambled on each read.
  std::string Senha() const;
  // A real change takes a new key from the clock ("hhnnsszzz") and tells the facade; the same
  // password again changes nothing.
  void setSenha(const std::string& valor);
  bool VerificarValidade() const { return verificarValidade_; }
  void setVerificarValidade(bool valor) { verificarValidade_ = valor; }

  // True when any of the four certificate sources is set.
  bool TemFonteCertificado() const;
  // The password's scrambling key: the time of its last change, nine digits.
  const std::string& ChaveSenha() const { return k_; }

 private:
  Configuracoes& configuracoes_;
  std::string dadosPFX_;
  std::string senha_;  // scrambled with k_
  std::string k_;
  std::string numeroSerie_;
  std::string arquivoPFX_;
  std::string urlPFX_;
  bool verificarValidade_ = true;
};

}  // namespace fiscal
