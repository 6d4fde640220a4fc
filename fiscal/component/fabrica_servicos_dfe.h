#pragma once
// How a fiscal component gets what the web-service side supplies: its security facade. The
// web-service side registers a factory that makes its real facade; until one is registered (or
// when a component is given its own) the component gets a facade that only keeps the values
// the settings hand it.

#include <memory>
#include <string>

#include "fiscal/component/servicos_nfe.h"
#include "fiscal/component/settings/dfe_ssl_facade.h"

namespace fiscal {

class FyxoNFe;

class FabricaServicosDFe {
 public:
  virtual ~FabricaServicosDFe() = default;
  virtual std::unique_ptr<DFeSSLFacade> CriarSSL() = 0;
  // The NF-e component's parts; without the web-service side there are none.
  virtual std::unique_ptr<CartaCorrecaoNFe> CriarCartaCorrecao(FyxoNFe&) { return nullptr; }
  virtual std::unique_ptr<EventoNFeLote> CriarEventoNFe(FyxoNFe&) { return nullptr; }
  virtual std::unique_ptr<InutNFeRequisicao> CriarInutNFe(FyxoNFe&) { return nullptr; }
  virtual std::unique_ptr<WebServicesNFe> CriarWebServices(FyxoNFe&) { return nullptr; }

  // The factory components use when they are given none; null restores the value-keeping one.
  // Registered once at start-up, before any component is made.
  static void Registrar(FabricaServicosDFe* fabrica);
  static FabricaServicosDFe& Registrada();
};

// The facade of a component whose web-service side is not present: it keeps every value and
// has no certificate.
class DFeSSLValores : public DFeSSLFacade {
 public:
  TSSLCryptLib SSLCryptLib = cryNone;
  TSSLHttpLib SSLHttpLib = httpNone;
  TSSLXmlSignLib SSLXmlSignLib = xsNone;
  std::string URLPFX, ArquivoPFX, DadosPFX, NumeroSerie, Senha, NameSpaceURI;
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  int TimeOut = 5000;
  bool TimeOutPorThread = false;
  TSSLType SSLType = LT_TLSv1_2;

  void setSSLCryptLib(TSSLCryptLib v) override { SSLCryptLib = v; }
  void setSSLHttpLib(TSSLHttpLib v) override { SSLHttpLib = v; }
  void setSSLXmlSignLib(TSSLXmlSignLib v) override { SSLXmlSignLib = v; }
  void setURLPFX(const std::string& v) override { URLPFX = v; }
  void setArquivoPFX(const std::string& v) override { ArquivoPFX = v; }
  void setDadosPFX(const std::string& v) override { DadosPFX = v; }
  void setNumeroSerie(const std::string& v) override { NumeroSerie = v; }
  void setSenha(const std::string& v) override { Senha = v; }
  void setNameSpaceURI(const std::string& v) override { NameSpaceURI = v; }
  void setProxyHost(const std::string& v) override { ProxyHost = v; }
  void setProxyPort(const std::string& v) override { ProxyPort = v; }
  void setProxyUser(const std::string& v) override { ProxyUser = v; }
  void setProxyPass(const std::string& v) override { ProxyPass = v; }
  void setTimeOut(int v) override { TimeOut = v; }
  void setTimeOutPorThread(bool v) override { TimeOutPorThread = v; }
  void setSSLType(TSSLType v) override { SSLType = v; }
  // Raises EFyxoDFeException: without the web-service side no certificate can be read.
  std::string CertCNPJ() override;
};

}  // namespace fiscal
