#pragma once
// Voiding a skipped range of note numbers: the signed inutNFe to the configured state's voiding
// service of the model given; a granted (102) or already voided (563) range is kept with its
// request as a ProcInutNFe file in the voidings folder.

#include <string>

#include "fiscal/webservices/services/nfe_web_service.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/datetime.h"

namespace fiscal::webservices {

class NFeInutilizacao : public NFeWebService {
 public:
  explicit NFeInutilizacao(FyxoNFe& AOwner);

  std::string NomeClasse() const override { return "TNFeInutilizacao"; }
  void Clear() override;

  // Trimmed; an empty or shorter than 15 characters text goes to the component's error path.
  void SetJustificativa(const std::string& AValue);
  const std::string& Justificativa() const { return FJustificativa; }
  // The voidings folder, by the issuer's CNPJ when the settings separate by CNPJ.
  std::string GerarPathPorCNPJ();

  std::string ID;
  std::string Protocolo;
  int Modelo = 0;
  int Serie = 0;
  std::string CNPJ;
  int Ano = 0;
  int NumeroInicial = 0;
  int NumeroFinal = 0;
  std::string NomeArquivo;

  const std::string& versao() const { return Fversao; }
  TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  const platform::DateTime& dhRecbto() const { return FdhRecbto; }
  const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarPrefixoArquivo() override;

 private:
  std::string FJustificativa;
  std::string Fversao;
  TpcnTipoAmbiente FTpAmb = taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  platform::DateTime FdhRecbto;
  std::string FXML_ProcInutNFe;
};

}  // namespace fiscal::webservices
