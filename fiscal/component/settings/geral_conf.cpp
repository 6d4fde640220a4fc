/*
 * Keeps the general settings, above all the crypto, HTTP and XML-signing back-ends and sslLib_,
 * the name of their combination. Setting the combination runs the three single setters; setting a
 * single one looks the combination up again in SSLLibCombinacoes. The calcSSLLib_ flag stops the
 * first direction from triggering the second. Single setters tell the facade before they store, so
 * if it throws, the field keeps its old value.
 */
#include "fiscal/component/settings/geral_conf.h"

#include "fiscal/component/settings/configuracoes.h"
#include "fiscal/component/settings/ini_conf.h"
#include "platform/text.h"

namespace fiscal {

GeralConf::GeralConf(Configuracoes& configuracoes) : configuracoes_(configuracoes) {}

void GeralConf::setSSLLib(TSSLLib valor) {
  // Off while the back-ends change one by one, since the mixtures in between would be looked up as
  // combinations of their own.
  calcSSLLib_ = false;
  try {
    for (const auto& c : SSLLibCombinacoes) {
      // A value without a row in the table changes no back-end and is merely stored below.
      if (c.lib != valor) continue;
      setSSLCryptLib(c.crypt);
      setSSLHttpLib(c.http);
      setSSLXmlSignLib(c.xmlSign);
    }
  } catch (...) {
    // Without this, an exception from the facade would leave the lookup switched off for later
    // single changes.
    calcSSLLib_ = true;
    throw;
  }
  calcSSLLib_ = true;
  sslLib_ = valor;
}

// The facade is told every time, changed or not: it replaces its back-end on each call.
void GeralConf::setSSLCryptLib(TSSLCryptLib valor) {
  if (auto* ssl = configuracoes_.SSL()) ssl->setSSLCryptLib(valor);
  sslCryptLib_ = valor;
  if (calcSSLLib_) recalcularSSLLib();
}

void GeralConf::setSSLHttpLib(TSSLHttpLib valor) {
  if (auto* ssl = configuracoes_.SSL()) ssl->setSSLHttpLib(valor);
  sslHttpLib_ = valor;
  if (calcSSLLib_) recalcularSSLLib();
}

void GeralConf::setSSLXmlSignLib(TSSLXmlSignLib valor) {
  if (auto* ssl = configuracoes_.SSL()) ssl->setSSLXmlSignLib(valor);
  sslXmlSignLib_ = valor;
  if (calcSSLLib_) recalcularSSLLib();
}

void GeralConf::recalcularSSLLib() {
  // The first row matching all three back-ends wins; a mixture without a row ends as libCustom.
  for (const auto& c : SSLLibCombinacoes) {
    if (c.crypt == sslCryptLib_ && c.http == sslHttpLib_ && c.xmlSign == sslXmlSignLib_) {
      sslLib_ = c.lib;
      return;
    }
  }
  sslLib_ = libCustom;
}

int GeralConf::FormaEmissaoCodigo() const {
  // Taken from the text code, not from the enum's position; a text that is no number gives 0.
  return static_cast<int>(platform::parseInt(TpEmisToStr(formaEmissao_)).value_or(0));
}

std::string GeralConf::FormatoAlerta() const {
  static constexpr const char* marcadores[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
  // One marker is enough: "Erro: %MSG%" is returned as it stands, while plain "Erro" yields the
  // default. The field itself keeps the stored text.
  for (const char* m : marcadores)
    if (formatoAlerta_.find(m) != std::string::npos) return formatoAlerta_;
  return FormatoAlertaPadrao;
}

void GeralConf::Assign(const GeralConf& de) {
  setSSLLib(de.SSLLib());
  // Repeats the back-ends one by one, because a source with a custom mixture may have no row for
  // setSSLLib to apply. Each call looks sslLib_ up again, so the last one settles it.
  setSSLCryptLib(de.SSLCryptLib());
  setSSLHttpLib(de.SSLHttpLib());
  setSSLXmlSignLib(de.SSLXmlSignLib());
  formaEmissao_ = de.formaEmissao_;
  salvar_ = de.salvar_;
  exibirErroSchema_ = de.exibirErroSchema_;
  formatoAlerta_ = de.FormatoAlerta();
  retirarAcentos_ = de.retirarAcentos_;
  retirarEspacos_ = de.retirarEspacos_;
  identarXML_ = de.identarXML_;
  validarDigest_ = de.validarDigest_;
}

void GeralConf::GravarIni(platform::IniFile& ini) {
  using namespace ini_conf;
  ini.writeInteger(SecaoDFe, "SSLCryptLib", sslCryptLib_);
  ini.writeInteger(SecaoDFe, "SSLHttpLib", sslHttpLib_);
  ini.writeInteger(SecaoDFe, "SSLXmlSignLib", sslXmlSignLib_);
  const std::string& s = configuracoes_.SessaoIni();
  // The back-ends above go to the shared section; a root without a section name saves only those.
  if (s.empty()) return;
  // Stores the enum's own number, not the one FormaEmissaoCodigo returns; LerIni reads it back the
  // same way.
  ini.writeInteger(s, "FormaEmissao", formaEmissao_);
  ini.writeBool(s, "SalvarGer", salvar_);
  ini.writeBool(s, "ExibirErroSchema", exibirErroSchema_);
  ini.writeString(s, "FormatoAlerta", FormatoAlerta());
  ini.writeBool(s, "RetirarAcentos", retirarAcentos_);
  ini.writeBool(s, "RetirarEspacos", retirarEspacos_);
  ini.writeBool(s, "IdentarXML", identarXML_);
  ini.writeBool(s, "ValidarDigest", validarDigest_);
}

void GeralConf::LerIni(platform::IniFile& ini) {
  using namespace ini_conf;
  // Goes through the setters so that the facade is told and sslLib_ follows; the combination
  // itself is not in the file.
  setSSLCryptLib(lerEnum(ini, SecaoDFe, "SSLCryptLib", sslCryptLib_, cryWinCrypt));
  setSSLHttpLib(lerEnum(ini, SecaoDFe, "SSLHttpLib", sslHttpLib_, httpIndy));
  setSSLXmlSignLib(lerEnum(ini, SecaoDFe, "SSLXmlSignLib", sslXmlSignLib_, xsLibXml2));
  const std::string& s = configuracoes_.SessaoIni();
  if (s.empty()) return;
  formaEmissao_ = lerEnum(ini, s, "FormaEmissao", formaEmissao_, teOffLine);
  salvar_ = ini.readBool(s, "SalvarGer", salvar_);
  exibirErroSchema_ = ini.readBool(s, "ExibirErroSchema", exibirErroSchema_);
  formatoAlerta_ = ini.readString(s, "FormatoAlerta", FormatoAlerta());
  retirarAcentos_ = ini.readBool(s, "RetirarAcentos", retirarAcentos_);
  retirarEspacos_ = ini.readBool(s, "RetirarEspacos", retirarEspacos_);
  identarXML_ = ini.readBool(s, "IdentarXML", identarXML_);
  validarDigest_ = ini.readBool(s, "ValidarDigest", validarDigest_);
}

}  // namespace fiscal
