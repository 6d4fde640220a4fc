/*
 * Chooses where the company's certificate comes from, loads it and serves its data.
 * CarregarCertificado tries the configured sources in a fixed order; the file and URL routes leave
 * PFX bytes in the facade and then call the virtual CarregarCertificadoDeDadosPFX, which throws
 * here, so they need a back-end that overrides it. LerInfoCertificadoCarregado must run after a
 * load and before FpDadosCertificado is read. The getters answer from that record and load on
 * first use, while FpCertificadoLido marks a finished load until DescarregarCertificado clears it.
 */
#include "fiscal/webservices/security/dfe_ssl_crypt_class.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "platform/atomic_file_writer.h"

namespace fiscal::webservices {

DFeSSLCryptClass::DFeSSLCryptClass(DFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

// Declared [[noreturn]], so the non-void methods below need no return after calling it. NomeClasse
// is virtual, so the message names the concrete back-end.
void DFeSSLCryptClass::NaoSuportado(std::string_view operacao) const {
  throw EFyxoDFeException("\"" + std::string(operacao) + "\" não suportado em: " + NomeClasse());
}

std::string DFeSSLCryptClass::GetCertPFXData() { return FpDFeSSL.DadosPFX(); }

void DFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
  const std::string caminho = FpDFeSSL.ArquivoPFX();
  std::error_code ec;
  // With the error_code overload a failed lookup gives false instead of throwing, so a missing
  // path and a directory end in the same message.
  if (!std::filesystem::is_regular_file(caminho, ec))
    throw EFyxoDFeException("Arquivo: " + caminho + " não encontrado");
  std::ifstream arquivo(caminho, std::ios::binary);
  std::ostringstream conteudo;
  conteudo << arquivo.rdbuf();
  // Catches a file that exists but could not be opened, for example for lack of read permission.
  if (!arquivo) throw EFyxoDFeException("Arquivo: " + caminho + " não encontrado");
  // CarregarCertificadoDeDadosPFX takes no argument, so the bytes have to be in the facade before
  // it is called.
  FpDFeSSL.SetDadosPFX(conteudo.str());
  CarregarCertificadoDeDadosPFX();
}

namespace {

// The local date of a file's last change.
platform::Date dataDoArquivo(const std::string& caminho) {
  const auto quando = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(caminho));
  // to_time_t accepts only the system clock's own duration, which may differ from the file clock's
  // resolution, hence the cast.
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(quando));
  std::tm local{};
  localtime_r(&t, &local);
  // A tm counts years from 1900 and months from 0: 124, 0 and 5 become 5 January 2024.
  return platform::Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// A negative codigo means that modelo holds a single %s for the address; otherwise it must hold %d
// first and then %s. Text beyond 2047 bytes is cut off.
std::string formatar(const char* modelo, const std::string& url, int codigo = -1) {
  char texto[2048];
  if (codigo >= 0)
    std::snprintf(texto, sizeof texto, modelo, codigo, url.c_str());
  else
    std::snprintf(texto, sizeof texto, modelo, url.c_str());
  return texto;
}

// Turns UseCertificateHTTP off for the download and back to what it was, also on error.
class SemCertificadoHTTP {
 public:
  explicit SemCertificadoHTTP(DFeSSL& ssl) : ssl_(ssl), antes_(ssl.UseCertificateHTTP) {
    ssl_.UseCertificateHTTP = false;
  }
  ~SemCertificadoHTTP() { ssl_.UseCertificateHTTP = antes_; }

 private:
  DFeSSL& ssl_;
  bool antes_;
};

}  // namespace

// The file ArquivoPFX is the local copy of the download: it is used while the certificate has
// more than 15 days left, or was fetched today, and replaced only by a download that loads and
// belongs to the same CNPJ.
void DFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
  // Both values are copied before any setter runs, because recusar writes them back into the
  // facade.
  const std::string cache = FpDFeSSL.ArquivoPFX();
  const std::string url = FpDFeSSL.URLPFX();
  std::string cnpjAnterior;
  std::error_code ec;
  if (!cache.empty() && std::filesystem::exists(cache, ec)) {
    CarregarCertificadoDeArquivoPFX();
    LerInfoCertificadoCarregado();
    const platform::Date hoje = FpDFeSSL.Relogio().now().date;
    const int64_t dias = FpDadosCertificado.DataVenc.date.serial() - hoje.serial();
    // Kept before the download replaces the data; it stays empty when there is no local copy.
    cnpjAnterior = FpDadosCertificado.CNPJ;
    // With expiry on the 30th, the 14th leaves 16 days and keeps the copy. The 15th leaves 15 and
    // downloads, unless the copy was written today, so a successful download is not repeated on
    // the same day.
    if (dias > 15 || hoje <= dataDoArquivo(cache)) return;
  }

  // A refused download must not leave the cached or the downloaded PFX behind as the facade's
  // source: the address and the local copy become the sources again, so the next load tries
  // again instead of taking another company's PFX.
  auto recusar = [&](const std::string& mensagem) {
    DescarregarCertificado();
    FpDFeSSL.SetDadosPFX({});
    FpDFeSSL.SetURLPFX(url);
    FpDFeSSL.SetArquivoPFX(cache);
    throw EFyxoDFeException(mensagem);
  };
  std::string dados;
  int codigo = 0;
  {
    // The download must go out without a client certificate. The guard lives only in this block,
    // so the flag is restored after the code is read, and also when recusar throws.
    SemCertificadoHTTP semCertificado(FpDFeSSL);
    try {
      dados = FpDFeSSL.HTTPGet(url);
    } catch (const std::exception& e) {
      recusar(e.what());
    }
    codigo = FpDFeSSL.HTTPResultCode();
  }
  // recusar ends in a throw, so the steps below run only for 200, 201 or 202.
  if (codigo < 200 || codigo > 202) recusar(formatar("Http erro %d, baixando Certificado de %s", url, codigo));
  if (dados.empty()) recusar(formatar("Certificado obtido de %s é inválido", url));
  try {
    FpDFeSSL.SetDadosPFX(dados);
    // Drops what was read from the local copy, so the CNPJ compared below cannot be left over from
    // it.
    DescarregarCertificado();
    CarregarCertificadoDeDadosPFX();
  } catch (const std::exception&) {
    recusar(formatar("Certificado obtido de %s é inválido", url));
  }
  LerInfoCertificadoCarregado();
  // Without a local copy there is nothing to compare and the check is skipped. With one, a
  // download whose CNPJ reads empty is refused too.
  if (!cnpjAnterior.empty() && FpDadosCertificado.CNPJ != cnpjAnterior)
    recusar(formatar("CNPJ do Certificado obtido de %s é diferente do CNPJ atual", url));
  if (!cache.empty()) {
    // Written beside the old copy and renamed over it: a failed write keeps the old file.
    platform::AtomicFileWriter arquivo(cache);
    arquivo.write(dados);
    arquivo.commit();
  }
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

// The facade's sources are left alone; only the loaded data and the flag go, so the next
// CarregarCertificadoSeNecessario loads again.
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
  // The URL has to come before ArquivoPFX: with both set, the file is only the download's local
  // copy, and taking it first would skip the renewal.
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
  // Set last, so a load that throws leaves the flag false and the next call tries again.
  FpCertificadoLido = true;
}

void DFeSSLCryptClass::CarregarCertificadoSeNecessario() {
  if (!FpCertificadoLido) CarregarCertificado();
}

void DFeSSLCryptClass::CarregarCertificadoSeVazio() {
  // An empty NumeroSerie stands for no data. The flag is still checked, so a loaded certificate
  // whose number reads empty is not loaded again by each getter.
  if (FpDadosCertificado.NumeroSerie.empty()) CarregarCertificadoSeNecessario();
}

// Like the getters below, this may read a file or use the network on first use, and load errors
// reach the caller.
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
