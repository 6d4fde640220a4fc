/*
 * Extends the general settings with values for one document model, kept as plain members behind
 * getters and setters. Most setters just store; those for the model, IdCSC and CSC also derive or
 * clean what they keep, so code inside the class should call them rather than assign the fields.
 * The INI methods override the base ones and build on them.
 */
#pragma once
// The general settings of the NF-e root: model, layout version, the NFC-e security code and the
// NF-e writer's switches.

#include <string>

#include "fiscal/component/settings/geral_conf.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"

namespace fiscal {

class GeralConfNFe : public GeralConf {
 public:
  // The base keeps a reference to configuracoes, which must outlive this object.
  explicit GeralConfNFe(Configuracoes& configuracoes) : GeralConf(configuracoes) {}

  using GeralConf::Assign;
  // An overload, not an override: given a plain GeralConf, the inherited Assign is chosen and the
  // members declared here keep their values.
  void Assign(const GeralConfNFe& de);
  void GravarIni(platform::IniFile& ini) override;
  void LerIni(platform::IniFile& ini) override;

  TpcnModeloDF ModeloDF() const { return modeloDF_; }
  void setModeloDF(TpcnModeloDF valor);
  // 55 or 65, following ModeloDF.
  int ModeloDFCodigo() const { return modeloDFCodigo_; }
  TpcnVersaoDF VersaoDF() const { return versaoDF_; }
  void setVersaoDF(TpcnVersaoDF valor) { versaoDF_ = valor; }
  bool AtualizarXMLCancelado() const { return atualizarXMLCancelado_; }
  void setAtualizarXMLCancelado(bool valor) { atualizarXMLCancelado_ = valor; }
  const std::string& IdCSC() const { return idCSC_; }
  // A changed text is kept as its whole-number value in six digits (not a number: "000000").
  void setIdCSC(const std::string& valor);
  const std::string& CSC() const { return csc_; }
  // Kept without the blanks around it.
  void setCSC(const std::string& valor);
  TpcnVersaoQrCode VersaoQRCode() const { return versaoQRCode_; }
  void setVersaoQRCode(TpcnVersaoQrCode valor) { versaoQRCode_ = valor; }
  bool CamposFatObrigatorios() const { return camposFatObrigatorios_; }
  void setCamposFatObrigatorios(bool valor) { camposFatObrigatorios_ = valor; }
  TForcarGeracaoTag ForcarGerarTagRejeicao938() const { return forcar938_; }
  void setForcarGerarTagRejeicao938(TForcarGeracaoTag valor) { forcar938_ = valor; }
  TForcarGeracaoTag ForcarGerarTagRejeicao906() const { return forcar906_; }
  void setForcarGerarTagRejeicao906(TForcarGeracaoTag valor) { forcar906_ = valor; }

 private:
  TpcnModeloDF modeloDF_ = moNFe;
  // Starts as the code of moNFe because the initialisers bypass setModeloDF; change both defaults
  // together.
  int modeloDFCodigo_ = 55;
  TpcnVersaoDF versaoDF_ = ve400;
  bool atualizarXMLCancelado_ = false;
  std::string idCSC_;
  std::string csc_;
  TpcnVersaoQrCode versaoQRCode_ = veqr200;
  bool camposFatObrigatorios_ = true;
  TForcarGeracaoTag forcar938_ = fgtNunca;
  TForcarGeracaoTag forcar906_ = fgtNunca;
};

}  // namespace fiscal
