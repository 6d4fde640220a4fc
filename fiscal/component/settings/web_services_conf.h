#pragma once
// The web-service settings group: the issuer's state and the environment (which pick the
// authority's addresses), the proxy, TLS version and time-out of the HTTPS transport, the
// receipt-polling timing, and the web-service address table itself.

#include <cstdint>
#include <string>
#include <vector>

#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/ssl_tipos.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/ini_file.h"

namespace fiscal {

class Configuracoes;

class WebServicesConf {
 public:
  explicit WebServicesConf(Configuracoes& configuracoes);
  virtual ~WebServicesConf() = default;
  WebServicesConf(const WebServicesConf&) = delete;
  WebServicesConf& operator=(const WebServicesConf&) = delete;

  virtual void Assign(const WebServicesConf& de);
  virtual void GravarIni(platform::IniFile& ini);
  virtual void LerIni(platform::IniFile& ini);

  // The address table's text: the bytes of the file named by the file group's IniServicos when it
  // exists (empty otherwise), and of the program's embedded resource named ResourceName (a missing
  // resource raises).
  virtual std::string LerParamsIniServicos();
  virtual std::string LerParamsInterno();
  // Fills Params from the external file when it holds anything, else from the resource. On a
  // failure Params keeps its lines.
  virtual void LerParams();

  bool Visualizar() const { return visualizar_; }
  void setVisualizar(bool valor) { visualizar_ = valor; }
  const std::string& UF() const { return uf_; }
  // Only one of the 27 abbreviations, exactly as the state table writes it; anything else is
  // ignored.
  void setUF(const std::string& valor);
  int UFCodigo() const { return ufCodigo_; }
  TpcnTipoAmbiente Ambiente() const { return ambiente_; }
  void setAmbiente(TpcnTipoAmbiente valor) { ambiente_ = valor; }
  // 1 production, 2 homologation.
  int AmbienteCodigo() const;
  const std::string& ProxyHost() const { return proxyHost_; }
  void setProxyHost(const std::string& valor);
  const std::string& ProxyPort() const { return proxyPort_; }
  void setProxyPort(const std::string& valor);
  const std::string& ProxyUser() const { return proxyUser_; }
  void setProxyUser(const std::string& valor);
  const std::string& ProxyPass() const { return proxyPass_; }
  void setProxyPass(const std::string& valor);
  uint32_t AguardarConsultaRet() const { return aguardarConsultaRet_; }
  void setAguardarConsultaRet(uint32_t valor) { aguardarConsultaRet_ = valor; }
  int Tentativas() const { return tentativas_; }
  // 0 or less becomes 5.
  void setTentativas(int valor);
  uint32_t IntervaloTentativas() const { return intervaloTentativas_; }
  // Below 1000 ms becomes 1000.
  void setIntervaloTentativas(uint32_t valor);
  bool AjustaAguardaConsultaRet() const { return ajustaAguardaConsultaRet_; }
  void setAjustaAguardaConsultaRet(bool valor) { ajustaAguardaConsultaRet_ = valor; }
  bool Salvar() const { return salvar_; }
  void setSalvar(bool valor) { salvar_ = valor; }
  const std::vector<std::string>& Params() const { return params_; }
  void setParams(std::vector<std::string> linhas) { params_ = std::move(linhas); }
  int TimeOut() const { return timeOut_; }
  void setTimeOut(int valor);
  bool TimeOutPorThread() const { return timeOutPorThread_; }
  void setTimeOutPorThread(bool valor);
  const std::string& QuebradeLinha() const { return quebradeLinha_; }
  void setQuebradeLinha(const std::string& valor) { quebradeLinha_ = valor; }
  fiscal::TimeZoneConf& TimeZoneConf() { return timeZoneConf_; }
  const fiscal::TimeZoneConf& TimeZoneConf() const { return timeZoneConf_; }
  // What the last LerIni read differently from the file (empty when it read the file as written).
  const std::string& AvisoLeitura() const { return avisoLeitura_; }
  TSSLType SSLType() const { return sslType_; }
  void setSSLType(TSSLType valor);
  const std::string& ResourceName() const { return resourceName_; }
  void setResourceName(const std::string& valor) { resourceName_ = valor; }

 private:
  std::string avisoLeitura_;
  Configuracoes& configuracoes_;
  std::string resourceName_ = "FyxoServicos";
  TSSLType sslType_ = LT_TLSv1_2;
  int timeOut_ = 5000;
  bool timeOutPorThread_ = false;
  fiscal::TimeZoneConf timeZoneConf_;
  bool visualizar_ = false;
  std::string uf_;
  int ufCodigo_ = 0;
  TpcnTipoAmbiente ambiente_ = taHomologacao;
  std::string proxyHost_;
  std::string proxyPort_;
  std::string proxyUser_;
  std::string proxyPass_;
  uint32_t aguardarConsultaRet_ = 0;
  int tentativas_ = 5;
  uint32_t intervaloTentativas_ = 1000;
  bool ajustaAguardaConsultaRet_ = false;
  bool salvar_ = false;
  std::vector<std::string> params_;
  std::string quebradeLinha_ = "|";
};

}  // namespace fiscal
