/*
 * Normalises, copies and stores the settings that the NF-e root adds to the general group. Assign,
 * GravarIni and LerIni run the base class first and then treat the members added here. LerIni
 * offers the current value as the default of each key, so a missing key changes nothing, and it
 * goes through the setters wherever one derives or reshapes a value.
 */
#include "fiscal/component/settings/geral_conf_nfe.h"

#include <limits>

#include "fiscal/component/settings/configuracoes.h"
#include "fiscal/component/settings/ini_conf.h"
#include "platform/text.h"

namespace fiscal {

void GeralConfNFe::setModeloDF(TpcnModeloDF valor) {
  modeloDF_ = valor;
  // The code is parsed from the model's text, so modeloDF_ must change through here or the two
  // fall out of step.
  modeloDFCodigo_ = static_cast<int>(platform::parseInt(ModeloDFToStr(valor)).value_or(0));
}

void GeralConfNFe::setIdCSC(const std::string& valor) {
  // Equal text returns early, so an IdCSC that is still empty stays empty when LerIni finds no
  // key.
  if (valor == idCSC_) return;
  int64_t numero = platform::parseInt(valor).value_or(0);
  if (numero < std::numeric_limits<int32_t>::min() || numero > std::numeric_limits<int32_t>::max())
    numero = 0;
  const std::string digitos = std::to_string(numero < 0 ? -numero : numero);
  // The sign stays outside the padding: 12 gives "000012", -12 gives "-000012", and 1234567 keeps
  // its seven digits.
  idCSC_ = (numero < 0 ? "-" : "") + std::string(digitos.size() < 6 ? 6 - digitos.size() : 0, '0') + digitos;
}

void GeralConfNFe::setCSC(const std::string& valor) {
  if (valor == csc_) return;
  csc_ = platform::trim(valor);
}

void GeralConfNFe::Assign(const GeralConfNFe& de) {
  GeralConf::Assign(de);
  setModeloDF(de.modeloDF_);
  setVersaoDF(de.versaoDF_);
  atualizarXMLCancelado_ = de.atualizarXMLCancelado_;
  setIdCSC(de.idCSC_);
  setCSC(de.csc_);
  versaoQRCode_ = de.versaoQRCode_;
  camposFatObrigatorios_ = de.camposFatObrigatorios_;
  forcar938_ = de.forcar938_;
  forcar906_ = de.forcar906_;
}

void GeralConfNFe::GravarIni(platform::IniFile& ini) {
  GeralConf::GravarIni(ini);
  const std::string& s = configuracoes_.SessaoIni();
  ini.writeString(s, "IdCSC", idCSC_);
  ini.writeString(s, "CSC", csc_);
  // Enumerations are stored as ordinals, so reordering their members would change what saved files
  // mean.
  ini.writeInteger(s, "ModeloDF", modeloDF_);
  ini.writeInteger(s, "VersaoDF", versaoDF_);
  ini.writeBool(s, "AtualizarXMLCancelado", atualizarXMLCancelado_);
  ini.writeInteger(s, "VersaoQRCode", versaoQRCode_);
  ini.writeBool(s, "CamposFatObrigatorios", camposFatObrigatorios_);
  ini.writeInteger(s, "TagNT2018005", forcar938_);
  ini.writeInteger(s, "ForcarGerarTagRejeicao906", forcar906_);
}

void GeralConfNFe::LerIni(platform::IniFile& ini) {
  using namespace ini_conf;
  GeralConf::LerIni(ini);
  const std::string& s = configuracoes_.SessaoIni();
  setIdCSC(ini.readString(s, "IdCSC", idCSC_));
  setCSC(ini.readString(s, "CSC", csc_));
  setModeloDF(lerEnum(ini, s, "ModeloDF", modeloDF_, moNFCe));
  setVersaoDF(lerEnum(ini, s, "VersaoDF", versaoDF_, ve400));
  atualizarXMLCancelado_ = ini.readBool(s, "AtualizarXMLCancelado", atualizarXMLCancelado_);
  versaoQRCode_ = lerEnum(ini, s, "VersaoQRCode", versaoQRCode_, veqr200);
  camposFatObrigatorios_ = ini.readBool(s, "CamposFatObrigatorios", camposFatObrigatorios_);
  forcar938_ = lerEnum(ini, s, "TagNT2018005", forcar938_, fgtSempre);
  forcar906_ = lerEnum(ini, s, "ForcarGerarTagRejeicao906", forcar906_, fgtSempre);
}

}  // namespace fiscal
