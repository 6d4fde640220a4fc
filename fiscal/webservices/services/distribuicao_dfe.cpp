/*
 * Asks the national service for the documents that concern a company and files what comes back.
 * DefinirURL finds the address and the version, DefinirDadosMsg writes the request with that
 * version, and TratarResposta decodes the reply into FretDistDFeInt, then names, places and saves
 * each document. A document that cannot be read or named is skipped and reported without stopping
 * the others. The log text is taken from the same FretDistDFeInt, so it describes the last reply
 * read.
 */
#include "fiscal/webservices/services/distribuicao_dfe.h"

#include <cstdio>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/entidades_html.h"
#include "fiscal/webservices/services/dist_dfe_int.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/atomic_file_batch.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace r = resposta;

namespace {

constexpr char kSeparador = '/';

bool soDigitos(const std::string& s, size_t tamanho) {
  return s.size() == tamanho && s.find_first_not_of("0123456789") == std::string::npos;
}

// Adds the separator only when the folder lacks one: "/a" and "/a/" both give "/a/nome".
std::string juntar(const std::string& pasta, const std::string& nome) {
  if (!pasta.empty() && pasta.back() == kSeparador) return pasta + nome;
  return pasta + kSeparador + nome;
}

bool ehEvento(TSchemaDFe schema) { return schema == schresEvento || schema == schprocEventoNFe; }

}  // namespace

// The qualified call names this class's Clear outright, since virtual dispatch during construction
// would not reach a class derived from it.
DistribuicaoDFe::DistribuicaoDFe(FyxoNFe& AOwner) : NFeWebService(AOwner) { DistribuicaoDFe::Clear(); }

// The query fields (cUFAutor, CNPJCPF, ultNSU, NSU, chNFe) are not reset here and keep what the
// caller set. TratarResposta only appends to the two lists, so this is where they are emptied.
void DistribuicaoDFe::Clear() {
  NFeWebService::Clear();
  FPStatus = stDistDFeInt;
  FPLayout = LayDistDFeInt;
  ArqEnv = "con-dist-dfe";
  ArqResp = "dist-dfe";
  BodyElement = "nfeDistDFeInteresse";
  HeaderElement.clear();
  FretDistDFeInt = RetDistDFeInt("NFe");
  FListaArqs.clear();
  FIgnorados.clear();
}

void DistribuicaoDFe::DefinirURL() {
  // Emptied before the lookup so that no address from an earlier call can remain.
  VersaoServico.clear();
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  auto& conf = FPConfiguracoesNFe();
  double versao = VersaoDFToDbl(conf.Geral().VersaoDF());
  // One national service distributes every document of the company, at version 1.01 only: its
  // address is the national NF-e section's whatever the model of the settings or of the key (the
  // NFC-e sections hold no such service).
  NFeOwner().LerServicoDeParams(ModeloDFToPrefixo(moNFe), "AN", conf.WebServices().Ambiente(),
                                LayOutToServico(FPLayout), versao, URL, Servico, SoapAction);
  // Two decimals with a point, so 1.01 becomes "1.01". DefinirDadosMsg copies this text into the
  // request's versao attribute, so it has to be set before that step.
  VersaoServico = platform::formatFixed(versao, 2, '.');
}

void DistribuicaoDFe::DefinirServicoEAction() {
  Servico = GetUrlWsd() + "NFeDistribuicaoDFe";
  SoapAction = Servico + "/nfeDistDFeInteresse";
}

void DistribuicaoDFe::DefinirDadosMsg() {
  // The group name makes the writer wrap the request in nfeDadosMsg, and the final true has
  // cUFAutor written.
  DistDFeInt pedido(VersaoServico, "xmlns=\"" + std::string(nfe::kNFeNamespace) + "\"", "nfeDadosMsg", "consChNFe",
                    "chNFe", true);
  pedido.tpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  pedido.cUFAutor = cUFAutor;
  pedido.CNPJCPF = CNPJCPF;
  pedido.ultNSU = platform::trim(ultNSU);
  pedido.NSU = platform::trim(NSU);
  pedido.Chave = platform::trim(chNFe);
  AjustarOpcoes(pedido.Gerador.Opcoes);
  // Alerts do not stop the request: the authority says what it refuses.
  pedido.GerarXML();
  DadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

std::string DistribuicaoDFe::nomeArquivo(const DocZipCollectionItem& item) const {
  switch (item.schema) {
    case schresNFe:
      return soDigitos(item.resDFe.chDFe, 44) ? item.resDFe.chDFe + "-resNFe.xml" : std::string();
    case schprocNFe:
      return soDigitos(item.resDFe.chDFe, 44) ? item.resDFe.chDFe + "-nfe.xml" : std::string();
    case schresEvento: {
      char seq[16];
      // Pads the sequence to two digits: 1 becomes "01", while 100 keeps three and fails the
      // length check below.
      std::snprintf(seq, sizeof seq, "%.2d", static_cast<int>(item.resEvento.nSeqEvento));
      const std::string digitos =
          platform::onlyDigits(TpEventoToStr(item.resEvento.tpEvento) + item.resEvento.chDFe + seq);
      // The 52 digits are six of event type, 44 of key and two of sequence. The key's own size is
      // tested too because onlyDigits would hide stray characters: a 45-character key with one
      // letter would still add up to 52.
      return soDigitos(digitos, 52) && item.resEvento.chDFe.size() == 44 ? digitos + "-resEventoNFe.xml"
                                                                          : std::string();
    }
    case schprocEventoNFe: {
      // Drops the letters of the Id, so "ID" followed by 52 digits leaves just the digits.
      const std::string digitos = platform::onlyDigits(item.procEvento.Id);
      return soDigitos(digitos, 52) ? digitos + "-procEventoNFe.xml" : std::string();
    }
    default:
      return {};
  }
}

std::string DistribuicaoDFe::GerarPathDistribuicao(const DocZipCollectionItem& item) {
  auto& arquivos = FPConfiguracoesNFe().Arquivos();
  platform::DateTime data;
  // With this setting the folder follows the document's own date, taken from the first of the
  // three that is filled; otherwise it follows the moment of the download. If all three are null,
  // the null date is passed on.
  if (arquivos.EmissaoPathNFe()) {
    data = item.resDFe.dhEmi;
    if (data.isNull()) data = item.resEvento.dhEvento;
    if (data.isNull()) data = item.procEvento.dhEvento;
  } else {
    data = Relogio().now();
  }
  switch (item.schema) {
    case schresNFe:
    case schprocNFe:
      return arquivos.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, data);
    case schresEvento:
      return arquivos.GetPathDownloadEvento(item.resEvento.tpEvento, item.resDFe.xNome, item.resEvento.CNPJCPF,
                                            item.resDFe.IE, data);
    case schprocEventoNFe:
      return arquivos.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome, item.procEvento.CNPJ,
                                            item.resDFe.IE, data);
    default:
      return {};
  }
}

bool DistribuicaoDFe::TratarResposta() {
  RetWS = ExtrairConteudo(RetornoWS, {"nfeDistDFeInteresseResult", "nfeResultMsg"});
  VerificarSemResposta();

  FretDistDFeInt.Leitor.setArquivo(DecodificarResultadoXML(RetWS));
  FretDistDFeInt.LerXml();

  auto& arquivos = FPConfiguracoesNFe().Arquivos();
  std::string recusados;
  // Records a skip twice: in FIgnorados for the caller and in the text added to Msg at the end.
  const auto ignorar = [&](const DocZipCollectionItem& item, const std::string& motivo) {
    FIgnorados.push_back({item.NSU, motivo});
    recusados += "\r\nDocumento NSU " + item.NSU + " ignorado: " + motivo;
  };
  // The documents are filed together at the end, each whole or not at all, with one sync for them all.
  platform::AtomicFileBatch lote;
  try {
    for (const auto& ptr : FretDistDFeInt.docZip()) {
      DocZipCollectionItem& item = *ptr;
      // Emptied for each document, so after the loop NomeArq() gives the last document's path, or
      // nothing when that one was skipped.
      FNomeArq.clear();
      if (!item.Erro.empty()) {
        ignorar(item, item.Erro);
        continue;
      }
      if (item.XML.empty()) continue;
      const std::string nome = nomeArquivo(item);
      if (nome.empty()) {
        // A lone separator stands in for the path of a document that gets no file name.
        item.NomeArq = std::string(1, kSeparador);
        ignorar(item, "identificação inválida");
        continue;
      }
      const std::string pasta = GerarPathDistribuicao(item);
      item.NomeArq = juntar(pasta, nome);
      FNomeArq = item.NomeArq;
      // Listed before the save settings are consulted, so a path here does not prove that a file
      // was written.
      FListaArqs.push_back(item.NomeArq);
      // Events need both settings on; other documents need only Salvar.
      if (arquivos.Salvar() && (!ehEvento(item.schema) || arquivos.SalvarEvento()))
        NFeOwner().GravarNoLote(lote, nome, item.XML, pasta, true);
    }
  } catch (...) {
    // Those read before the failure are still filed, as they would have been one by one.
    NFeOwner().ConcluirLote(lote);
    // The failure still reaches the caller, and Msg is left as it was because its assignment below
    // is not reached.
    throw;
  }
  NFeOwner().ConcluirLote(lote);

  Msg = FretDistDFeInt.xMotivo + recusados;
  // Finding nothing (137) counts as success just like 138, and skipped documents do not change the
  // result.
  return FretDistDFeInt.cStat == 137 || FretDistDFeInt.cStat == 138;
}

std::string DistribuicaoDFe::GerarMsgLog() {
  const auto& ret = FretDistDFeInt;
  return r::LinhaLog("Versão Layout", ret.versao) + r::LinhaLog("Ambiente", TpAmbToStr(ret.tpAmb)) +
         r::LinhaLog("Versão Aplicativo", ret.verAplic) + r::LinhaLog("Status Código", std::to_string(ret.cStat)) +
         r::LinhaLog("Status Descrição", ret.xMotivo) + r::LinhaLog("Resposta", r::DataHoraLog(ret.dhResp)) +
         r::LinhaLog("Último NSU", ret.ultNSU) + r::LinhaLog("Máximo NSU", ret.maxNSU);
}

std::string DistribuicaoDFe::GerarMsgErro(const std::exception&) {
  return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace fiscal::webservices
