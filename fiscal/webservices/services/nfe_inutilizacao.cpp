/*
 * Voids a range of invoice numbers: the service address is looked up for the model and the
 * configured state, the public fields become a signed request, and the reply is read into the F
 * fields. DefinirURL has to run before DefinirServicoEAction, which keeps some of the names it
 * found, and before DefinirDadosMsg, which writes the VersaoServico it sets. The request's ID then
 * names the files, and the request and reply are joined into one document when the range is
 * voided.
 */
#include "fiscal/webservices/services/nfe_inutilizacao.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/services/inut_nfe.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace r = resposta;

NFeInutilizacao::NFeInutilizacao(FyxoNFe& AOwner) : NFeWebService(AOwner) { NFeInutilizacao::Clear(); }

// The caller's inputs, and also ID and NomeArquivo, keep their values, so a reused object still
// holds the former range until it is set anew. Environment and state show the configuration until
// a reply replaces them.
void NFeInutilizacao::Clear() {
  NFeWebService::Clear();
  FPStatus = stNFeInutilizacao;
  FPLayout = LayNfeInutilizacao;
  ArqEnv = "ped-inu";
  ArqResp = "inu";
  FverAplic.clear();
  FxMotivo.clear();
  Fversao.clear();
  Protocolo.clear();
  FXML_ProcInutNFe.clear();
  FcStat = 0;
  FdhRecbto = {};
  FTpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe().WebServices().UFCodigo();
}

void NFeInutilizacao::SetJustificativa(const std::string& AValue) {
  const std::string texto = platform::trim(AValue);
  // Length is counted in characters after trimming, not in bytes: "numeração erro" takes 16 bytes
  // in UTF-8 but has 14 characters, so it is refused.
  if (texto.empty())
    GerarException("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
  else if (platform::utf8Length(texto) < 15)
    GerarException(
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
  FJustificativa = texto;
}

std::string NFeInutilizacao::GerarPathPorCNPJ() {
  auto& arquivos = FPConfiguracoesNFe().Arquivos();
  return arquivos.GetPathInu(arquivos.SepararPorCNPJ() ? CNPJ : std::string());
}

void NFeInutilizacao::DefinirURL() {
  VersaoServico.clear();
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  bool ok = false;
  const TpcnModeloDF modelo = StrToModeloDF(ok, std::to_string(Modelo));
  if (!ok) throw EFyxoNFeException("Modelo Inválido: " + std::to_string(Modelo));
  auto& conf = FPConfiguracoesNFe();
  // The configured state itself: a voiding never goes to a contingency authority.
  double versao = VersaoDFToDbl(conf.Geral().VersaoDF());
  NFeOwner().LerServicoDeParams(ModeloDFToPrefixo(modelo), conf.WebServices().UF(), conf.WebServices().Ambiente(),
                                LayOutToServico(FPLayout), versao, URL, Servico, SoapAction);
  // Two decimals with a fixed point, so 4.0 becomes "4.00", the form written in both the request
  // and the ProcInutNFe document.
  VersaoServico = platform::formatFixed(versao, 2, '.');
}

void NFeInutilizacao::DefinirServicoEAction() {
  auto& conf = FPConfiguracoesNFe();
  const TpcnVersaoDF versao = conf.Geral().VersaoDF();
  if (versao >= ve400) {
    // From layout 4.00 on, names found by the lookup win and these defaults only fill the gaps.
    if (Servico.empty()) Servico = GetUrlWsd() + "NFeInutilizacao4";
    if (SoapAction.empty()) SoapAction = Servico + "/nfeInutilizacaoNF";
  } else if (versao == ve310 && conf.WebServices().UFCodigo() == 29 && Modelo == 55 &&
             conf.Geral().FormaEmissao() == teNormal) {
    // State code 29 (Bahia) has, for model 55 on layout 3.10 in normal emission, a service name
    // without the final 2 and an action that adds the method to it.
    if (Servico.empty()) Servico = GetUrlWsd() + "NfeInutilizacao";
    SoapAction = Servico + "/NfeInutilizacao";
  } else {
    // The remaining cases overwrite whatever the lookup returned, and the action equals the
    // service name.
    Servico = GetUrlWsd() + "NfeInutilizacao2";
    SoapAction = Servico;
  }
}

void NFeInutilizacao::DefinirDadosMsg() {
  auto& ws = FPConfiguracoesNFe().WebServices();
  InutNFe pedido;
  pedido.tpAmb = ws.Ambiente();
  pedido.cUF = ws.UFCodigo();
  pedido.ano = Ano;
  pedido.CNPJ = CNPJ;
  pedido.modelo = Modelo;
  pedido.serie = Serie;
  pedido.nNFIni = NumeroInicial;
  pedido.nNFFin = NumeroFinal;
  pedido.xJust = FJustificativa;
  pedido.Versao = VersaoServico;
  const std::string xml = pedido.GerarXML();
  AssinarXML(xml, "inutNFe", "infInut", "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
  ID = pedido.ID;
}

// Keeps the digits alone, so an ID beginning "ID4112" gives a prefix beginning "4112". It depends
// on DefinirDadosMsg having stored the ID of the current request.
std::string NFeInutilizacao::GerarPrefixoArquivo() { return platform::trim(platform::onlyDigits(ID)); }

bool NFeInutilizacao::TratarResposta() {
  RetWS = ExtrairConteudo(RetornoWS, {"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
  VerificarSemResposta();

  RetInutNFe ret;
  ret.XmlRetorno = RetWS;
  ret.LerXml();
  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FxMotivo = ret.xMotivo;
  FcUF = ret.cUF;
  FdhRecbto = ret.dhRecbto;
  Protocolo = ret.nProt;
  Msg = FxMotivo;

  if (FcStat == 102 || FcStat == 563) {
    std::string doc = R"(<?xml version="1.0" encoding="UTF-8"?><ProcInutNFe versao=")" + VersaoServico +
                      "\" xmlns=\"" + std::string(nfe::kNFeNamespace) + "\">";
    // Each part without a declaration of its own, which would make the document malformed.
    doc += SemDeclaracaoXml(DadosMsg);
    doc += SemDeclaracaoXml(RetWS);
    doc += "</ProcInutNFe>";
    FXML_ProcInutNFe = std::move(doc);

    const std::string prefixo = GerarPrefixoArquivo();
    std::string pasta = GerarPathPorCNPJ();
    // An empty folder stays empty, since a slash added to it would point at the root directory.
    if (!pasta.empty() && pasta.back() != '/') pasta += '/';
    // Set whether or not saving is switched on, so a name here does not prove that the file
    // exists.
    NomeArquivo = pasta + prefixo + "-procInutNFe.xml";
    if (FPConfiguracoesNFe().Arquivos().Salvar())
      NFeOwner().Gravar(prefixo + "-procInutNFe.xml", FXML_ProcInutNFe, pasta, true);
  }
  // Only 102 counts as success. A range that was already voided (563) gets its document too but
  // returns false, so a caller that accepts it has to look at cStat.
  return FcStat == 102;
}

std::string NFeInutilizacao::GerarMsgLog() {
  return r::LinhaLog("Versão Layout", Fversao) + r::LinhaLog("Ambiente", TpAmbToStr(FTpAmb)) +
         r::LinhaLog("Versão Aplicativo", FverAplic) + r::LinhaLog("Status Código", std::to_string(FcStat)) +
         r::LinhaLog("Status Descrição", FxMotivo) + r::LinhaLog("UF", CUFtoUF(FcUF)) +
         r::LinhaLog("Recebimento", r::DataHoraLog(FdhRecbto));
}

void NFeInutilizacao::DefinirDadosIntegrador() {
  NFeWebService::DefinirDadosIntegrador();
  DefinirMetodoIntegrador("NfeInutilizacao2Soap12", VersaoDFToStr(FPConfiguracoesNFe().Geral().VersaoDF()));
}

}  // namespace fiscal::webservices
