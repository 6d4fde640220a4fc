#pragma once
// The security facade as the fiscal component and its settings reach it: the settings write their
// values through this small interface and read the certificate's CNPJ, and the notes are signed and
// checked through it, without knowing the facade's back-ends.

#include <string>
#include <utility>

#include "fiscal/component/settings/dfe_ssl_facade.h"
#include "fiscal/webservices/security/dfe_ssl.h"

namespace fiscal::webservices {

class DFeSSLComponente : public ::fiscal::DFeSSLFacade {
 public:
  explicit DFeSSLComponente(DFeSSL& ssl) : ssl_(ssl) {}

  void setSSLCryptLib(TSSLCryptLib valor) override { ssl_.SetSSLCryptLib(valor); }
  void setSSLHttpLib(TSSLHttpLib valor) override { ssl_.SetSSLHttpLib(valor); }
  void setSSLXmlSignLib(TSSLXmlSignLib valor) override { ssl_.SetSSLXmlSignLib(valor); }
  void setURLPFX(const std::string& valor) override { ssl_.SetURLPFX(valor); }
  void setArquivoPFX(const std::string& valor) override { ssl_.SetArquivoPFX(valor); }
  void setDadosPFX(const std::string& valor) override { ssl_.SetDadosPFX(valor); }
  void setNumeroSerie(const std::string& valor) override { ssl_.SetNumeroSerie(valor); }
  void setSenha(const std::string& valor) override { ssl_.SetSenha(valor); }
  void setNameSpaceURI(const std::string& valor) override { ssl_.NameSpaceURI = valor; }
  void setProxyHost(const std::string& valor) override { ssl_.ProxyHost = valor; }
  void setProxyPort(const std::string& valor) override { ssl_.ProxyPort = valor; }
  void setProxyUser(const std::string& valor) override { ssl_.ProxyUser = valor; }
  void setProxyPass(const std::string& valor) override { ssl_.ProxyPass = valor; }
  void setTimeOut(int valor) override { ssl_.TimeOut = valor; }
  void setTimeOutPorThread(bool valor) override { ssl_.TimeOutPorThread = valor; }
  void setSSLType(TSSLType valor) override { ssl_.SSLType = valor; }
  std::string CertCNPJ() override { return ssl_.CertCNPJ(); }

  void ValidarCNPJCertificado(const std::string& CNPJDocumento) override { ssl_.ValidarCNPJCertificado(CNPJDocumento); }
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                      const std::string& SignatureNode, const std::string& SelectionNamespaces,
                      const std::string& IdSignature) override {
    return ssl_.Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
  }
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override {
    return ssl_.Validar(ConteudoXML, ArqSchema, MsgErro);
  }
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                           const std::string& infElement) override {
    return ssl_.VerificarAssinatura(ConteudoXML, MsgErro, infElement);
  }
  // The handler lives in the facade itself, so it runs before every signature the facade makes.
  void setAntesDeAssinar(AntesDeAssinarFn valor) override { ssl_.AntesDeAssinar = std::move(valor); }
  AntesDeAssinarFn AntesDeAssinar() const override { return ssl_.AntesDeAssinar; }

  DFeSSL& SSL() { return ssl_; }

 private:
  DFeSSL& ssl_;
};

}  // namespace fiscal::webservices
