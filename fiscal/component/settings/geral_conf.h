#pragma once
// The general settings group: back-end choices of the security facade, emission type, what the
// XML writers do with text, the alert template and whether replies are saved.

#include <string>

#include "fiscal/component/settings/ssl_lib.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/ini_file.h"

namespace fiscal {

class Configuracoes;

inline constexpr const char* FormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

class GeralConf {
 public:
  explicit GeralConf(Configuracoes& configuracoes);
  virtual ~GeralConf() = default;
  GeralConf(const GeralConf&) = delete;
  GeralConf& operator=(const GeralConf&) = delete;

  virtual void Assign(const GeralConf& de);
  virtual void GravarIni(platform::IniFile& ini);
  virtual void LerIni(platform::IniFile& ini);

  TSSLLib SSLLib() const { return sslLib_; }
  void setSSLLib(TSSLLib valor);
  TSSLCryptLib SSLCryptLib() const { return sslCryptLib_; }
  void setSSLCryptLib(TSSLCryptLib valor);
  TSSLHttpLib SSLHttpLib() const { return sslHttpLib_; }
  void setSSLHttpLib(TSSLHttpLib valor);
  TSSLXmlSignLib SSLXmlSignLib() const { return sslXmlSignLib_; }
  void setSSLXmlSignLib(TSSLXmlSignLib valor);

  TpcnTipoEmissao FormaEmissao() const { return formaEmissao_; }
  void setFormaEmissao(TpcnTipoEmissao valor) { formaEmissao_ = valor; }
  // The layout code of FormaEmissao as a number (teNormal 1 ... teOffLine 9).
  int FormaEmissaoCodigo() const;
  bool Salvar() const { return salvar_; }
  void setSalvar(bool valor) { salvar_ = valor; }
  bool ExibirErroSchema() const { return exibirErroSchema_; }
  void setExibirErroSchema(bool valor) { exibirErroSchema_ = valor; }
  // The stored template when it holds one of the placeholders, else the default template.
  std::string FormatoAlerta() const;
  void setFormatoAlerta(const std::string& valor) { formatoAlerta_ = valor; }
  bool RetirarAcentos() const { return retirarAcentos_; }
  void setRetirarAcentos(bool valor) { retirarAcentos_ = valor; }
  bool RetirarEspacos() const { return retirarEspacos_; }
  void setRetirarEspacos(bool valor) { retirarEspacos_ = valor; }
  bool IdentarXML() const { return identarXML_; }
  void setIdentarXML(bool valor) { identarXML_ = valor; }
  bool ValidarDigest() const { return validarDigest_; }
  void setValidarDigest(bool valor) { validarDigest_ = valor; }

 protected:
  Configuracoes& configuracoes_;

 private:
  void recalcularSSLLib();

  bool identarXML_ = false;
  TSSLLib sslLib_ = libNone;
  TSSLCryptLib sslCryptLib_ = cryNone;
  TSSLHttpLib sslHttpLib_ = httpNone;
  TpcnTipoEmissao formaEmissao_ = teNormal;
  bool salvar_ = true;
  bool exibirErroSchema_ = true;
  std::string formatoAlerta_ = FormatoAlertaPadrao;
  bool retirarAcentos_ = true;
  bool retirarEspacos_ = true;
  TSSLXmlSignLib sslXmlSignLib_ = xsNone;
  bool validarDigest_ = true;
  // False while SSLLib sets the three back-ends, so their setters leave SSLLib alone.
  bool calcSSLLib_ = true;
};

}  // namespace fiscal
