/*
 * Holds the certificate's sources and password and passes each change on to the owner's facade, if
 * there is one. The setters return early when the value equals the stored one; otherwise they
 * store first and notify afterwards. Assign and LerIni go through these setters instead of the
 * fields, which keeps the facade in step. The password lies in memory scrambled with k_ but in the
 * INI file under the root's key, so saving and loading convert between the two.
 */
#include "fiscal/component/settings/certificados_conf.h"

#include "fiscal/component/settings/configuracoes.h"
#include "fiscal/component/settings/ini_conf.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/str_crypt.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal {

void CertificadosConf::setURLPFX(const std::string& valor) {
  if (valor == urlPFX_) return;
  urlPFX_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setURLPFX(valor);
}

void CertificadosConf::setArquivoPFX(const std::string& valor) {
  if (valor == arquivoPFX_) return;
  arquivoPFX_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setArquivoPFX(valor);
}

void CertificadosConf::setDadosPFX(const std::string& valor) {
  if (valor == dadosPFX_) return;
  dadosPFX_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setDadosPFX(valor);
}

void CertificadosConf::setNumeroSerie(const std::string& valor) {
  if (valor == numeroSerie_) return;
  std::string semBrancos;
  for (char c : valor)
    if (c != ' ') semBrancos += c;
  // Inner blanks go too: "12 ab 3f" is stored as "12AB3F", and the facade gets this cleaned form,
  // not the caller's text.
  numeroSerie_ = platform::trim(platform::upper(semBrancos));
  if (auto* ssl = configuracoes_.SSL()) ssl->setNumeroSerie(numeroSerie_);
}

// The same call with the same key scrambles and unscrambles, so senha_ and k_ must change
// together; a new k_ alone would make the password unreadable.
std::string CertificadosConf::Senha() const { return StrCrypt(senha_, k_); }

void CertificadosConf::setSenha(const std::string& valor) {
  // An empty k_ means that no password was set so far, so the first call goes through even with an
  // empty password.
  if (!k_.empty() && StrCrypt(valor, k_) == senha_) return;
  const platform::Time agora = configuracoes_.Clock().now().time;
  // A change at 14:05:09.123 gives the key "140509123".
  k_ = platform::formatDateTime("hhnnsszzz", platform::DateTime({}, agora));
  senha_ = StrCrypt(valor, k_);
  if (auto* ssl = configuracoes_.SSL()) ssl->setSenha(valor);
}

bool CertificadosConf::TemFonteCertificado() const {
  return !numeroSerie_.empty() || !arquivoPFX_.empty() || !dadosPFX_.empty() || !urlPFX_.empty();
}

void CertificadosConf::Assign(const CertificadosConf& de) {
  setDadosPFX(de.dadosPFX_);
  // Handed over in plain form, because the source's scrambled text fits only the source's own k_.
  setSenha(de.Senha());
  setNumeroSerie(de.numeroSerie_);
  setArquivoPFX(de.arquivoPFX_);
  setURLPFX(de.urlPFX_);
  verificarValidade_ = de.verificarValidade_;
}

void CertificadosConf::GravarIni(platform::IniFile& ini) {
  using namespace ini_conf;
  const std::string& chave = configuracoes_.ChaveCryptINI();
  ini.writeString(SecaoDFe, "URLPFX", urlPFX_);
  ini.writeString(SecaoDFe, "ArquivoPFX", arquivoPFX_);
  ini.writeString(SecaoDFe, "DadosPFX", EncodeBase64(dadosPFX_));
  // Base64 comes last because scrambled bytes need not be printable text.
  ini.writeString(SecaoDFe, "Senha", EncodeBase64(StrCrypt(platform::utf8ToCp1252(Senha()), chave)));
  ini.writeString(SecaoDFe, "NumeroSerie", numeroSerie_);
  ini.writeBool(SecaoDFe, "VerificarValidade", verificarValidade_);
}

void CertificadosConf::LerIni(platform::IniFile& ini) {
  using namespace ini_conf;
  const std::string& chave = configuracoes_.ChaveCryptINI();
  setURLPFX(ini.readString(SecaoDFe, "URLPFX", urlPFX_));
  setArquivoPFX(ini.readString(SecaoDFe, "ArquivoPFX", arquivoPFX_));
  // A missing key, or a text that is not Base64, clears the PFX data and the password.
  setDadosPFX(DecodeBase64(ini.readString(SecaoDFe, "DadosPFX")).value_or(std::string()));
  const std::string senha = DecodeBase64(ini.readString(SecaoDFe, "Senha")).value_or(std::string());
  // Undoes the steps of GravarIni in reverse; the root must hold the same ChaveCryptINI as when
  // the file was written, or the password comes out garbled.
  setSenha(platform::cp1252ToUtf8(StrCrypt(senha, chave)));
  setNumeroSerie(ini.readString(SecaoDFe, "NumeroSerie", numeroSerie_));
  verificarValidade_ = ini.readBool(SecaoDFe, "VerificarValidade", verificarValidade_);
}

}  // namespace fiscal
