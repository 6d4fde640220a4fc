#include "fiscal/webservices/security/dfe_ssl_crypt_class.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl.h"

namespace fiscal::webservices {

DFeSSLCryptClass::DFeSSLCryptClass(DFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

void DFeSSLCryptClass::NaoSuportado(std::string_view operacao) const {
  throw EFyxoDFeException("\"" + std::string(operacao) + "\" não suportado em: " + NomeClasse());
}

std::string DFeSSLCryptClass::GetCertPFXData() { return FpDFeSSL.DadosPFX(); }

void DFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
  const std::string caminho = FpDFeSSL.ArquivoPFX();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(caminho, ec))
    throw EFyxoDFeException("Arquivo: " + caminho + " não encontrado");
  std::ifstream arquivo(caminho, std::ios::binary);
  std::ostringstream conteudo;
  conteudo << arquivo.rdbuf();
  if (!arquivo) throw EFyxoDFeException("Arquivo: " + caminho + " não encontrado");
  FpDFeSSL.SetDadosPFX(conteudo.str());
  CarregarCertificadoDeDadosPFX();
}

// Downloading needs the facade's HTTP back-end, which this build does not offer yet.
void DFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
  throw EFyxoDFeException("\"CarregarCertificadoDeURLPFX\" não implementado em: " + NomeClasse());
}

void DFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
  throw EFyxoDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + NomeClasse());
}

void DFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() { NaoSuportado("CarregarCertificadoDeNumeroSerie"); }

void DFeSSLCryptClass::Clear() {
  FpDadosCertificado.Clear();
  FpListaCertificados.Clear();
}

std::string DFeSSLCryptClass::CalcHash(std::string_view, TSSLDgst, bool) { NaoSuportado("CalcHash"); }

bool DFeSSLCryptClass::ValidarHash(std::string_view, TSSLDgst, std::string_view, bool) {
  NaoSuportado("ValidarHash");
}

void DFeSSLCryptClass::DescarregarCertificado() {
  Clear();
  FpCertificadoLido = false;
}

std::string DFeSSLCryptClass::SelecionarCertificado() { NaoSuportado("SelecionarCertificado"); }

void DFeSSLCryptClass::LerCertificadosStore() { NaoSuportado("LerCertificadosStore"); }

bool DFeSSLCryptClass::CarregarCertificadoPublico(std::string_view) {
  NaoSuportado("CarregarCertificadoPublico");
}

void DFeSSLCryptClass::CarregarCertificado() {
  DescarregarCertificado();
  Clear();
  if (!FpDFeSSL.URLPFX().empty())
    CarregarCertificadoDeURLPFX();
  else if (!FpDFeSSL.DadosPFX().empty())
    CarregarCertificadoDeDadosPFX();
  else if (!FpDFeSSL.ArquivoPFX().empty())
    CarregarCertificadoDeArquivoPFX();
  else if (!FpDFeSSL.NumeroSerie().empty())
    CarregarCertificadoDeNumeroSerie();
  else
    throw EFyxoDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  LerInfoCertificadoCarregado();
  FpCertificadoLido = true;
}

void DFeSSLCryptClass::CarregarCertificadoSeNecessario() {
  if (!FpCertificadoLido) CarregarCertificado();
}

void DFeSSLCryptClass::CarregarCertificadoSeVazio() {
  if (FpDadosCertificado.NumeroSerie.empty()) CarregarCertificadoSeNecessario();
}

std::string DFeSSLCryptClass::CertNumeroSerie() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.NumeroSerie;
}
std::string DFeSSLCryptClass::CertIssuerName() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.IssuerName();
}
std::string DFeSSLCryptClass::CertCertificadora() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.Certificadora;
}
platform::DateTime DFeSSLCryptClass::CertDataVenc() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.DataVenc;
}
std::string DFeSSLCryptClass::CertSubjectName() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.SubjectName();
}
std::string DFeSSLCryptClass::CertRazaoSocial() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.RazaoSocial;
}
std::string DFeSSLCryptClass::CertCNPJ() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.CNPJ;
}
TSSLTipoCertificado DFeSSLCryptClass::CertTipo() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.Tipo;
}

}  // namespace fiscal::webservices
