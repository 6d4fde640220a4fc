/*
 * Asks the authority what became of a batch, by its receipt number, and carries the protocols of
 * the answer into the notes. A derived Clear must run first, since it creates the reader in
 * FNFeRetorno that the later steps dereference. Within one query the steps feed each other:
 * InicializarServico settles FVersaoDF, DefinirURL uses it to find the address, layout and
 * environment, and the service name and request are built from those. TratarResposta then reads
 * the reply and decides whether Executar queries again; on cStat 104 TratarRespostaFinal settles
 * the notes.
 */
#include "fiscal/webservices/services/nfe_ret_recepcao.h"

#include <algorithm>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/entidades_html.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/services/cons_reci_dfe.h"
#include "fiscal/webservices/services/endereco_lote.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "fiscal/webservices/services/protocolo_nota.h"
#include "platform/text.h"

namespace fiscal::webservices {

// ---- shared by the polling service and the single query ----

ReciboNFeWebService::ReciboNFeWebService(FyxoNFe &AOwner,
                                         NotasFiscais &ANotasFiscais)
    : NFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {}

std::string ReciboNFeWebService::Recibo() const {
  return platform::trim(FRecibo);
}

// The environment and state fall back to the configuration, so they hold usable values before an
// address or a reply supplies others. Replacing the reader discards the protocols of the last
// reply, so whatever still needs them must run before this. The receipt number is left as it is.
void ReciboNFeWebService::limparResposta() {
  FverAplic.clear();
  FcStat = 0;
  FxMotivo.clear();
  Fversao.clear();
  FxMsg.clear();
  FcMsg = 0;
  FTpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe().WebServices().UFCodigo();
  FNFeRetorno = std::make_unique<RetConsReciDFe>("NFe");
}

void ReciboNFeWebService::InicializarServico() {
  auto &conf = FPConfiguracoesNFe();
  // The first note's version stands for the whole batch. With no notes loaded the configured
  // version is used, so a receipt can also be queried on its own.
  if (FNotasFiscais.Count() > 0) {
    bool ok = false;
    FVersaoDF = DblToVersaoDF(ok, FNotasFiscais.Items(0).NFe().infNFe.Versao);
  } else {
    FVersaoDF = conf.Geral().VersaoDF();
  }
  // Kept here, since the polling service restores them without touching the
  // component's status.
  if (DFeSSL *ssl = SSL())
    sslAntes_ = ssl->SSLType;
  // Saved before the base step, which may empty HeaderElement.
  cabecalhoAntes_ = HeaderElement;
  NFeWebService::InicializarServico();
  // Decided again by the batch's version, because the base step goes by the configured one. With
  // 4.00 configured and a first note in 3.10, the base empties the header and this line puts it
  // back.
  HeaderElement = FVersaoDF >= ve400 ? std::string() : cabecalhoAntes_;
}

// The base version is not called, because it would set the component to stIdle between two queries
// of the same run. Executar sets that status itself when the loop ends.
void ReciboNFeWebService::FinalizarServico() {
  if (DFeSSL *ssl = SSL())
    ssl->SSLType = sslAntes_;
  HeaderElement = cabecalhoAntes_;
}

// Both candidate layouts are handed to the address routine, and the one it settles on becomes
// FPLayout. DefinirServicoEAction branches on that layout and DefinirDadosMsg sends FTpAmb, so
// this step has to come before them.
void ReciboNFeWebService::DefinirURL() {
  EnderecoLote e = enderecoDoLote(NFeOwner(), FNotasFiscais, FVersaoDF, LayNfeRetAutorizacao, LayNfeRetRecepcao);
  FcUF = e.cUF;
  FTpAmb = e.tpAmb;
  AdotarEnderecoLote(std::move(e));
}

// The two older services get fixed names, whatever the address table held. From 4.00 on the
// table's values stand and just the blank ones are completed, Servico first because SoapAction is
// built from it.
void ReciboNFeWebService::DefinirServicoEAction() {
  if (FPLayout == LayNfeRetRecepcao) {
    Servico = GetUrlWsd() + "NfeRetRecepcao2";
    SoapAction = Servico;
  } else if (FVersaoDF < ve400) {
    Servico = GetUrlWsd() + "NfeRetAutorizacao";
    SoapAction = Servico;
  } else {
    if (Servico.empty())
      Servico = GetUrlWsd() + "NFeRetAutorizacao4";
    if (SoapAction.empty())
      SoapAction = Servico + "/nfeRetAutorizacaoLote";
  }
}

void ReciboNFeWebService::DefinirDadosMsg() {
  ConsReciDFe pedido(VersaoServico,
                     "xmlns=\"" + std::string(nfe::kNFeNamespace) + "\"",
                     "NFe");
  pedido.tpAmb = FTpAmb;
  pedido.nRec = FRecibo;
  // The generator's options are adjusted before GerarXML, since they act on the text while it is
  // written.
  protocolo::AjustarOpcoes(NFeOwner(), pedido.Gerador.Opcoes);
  pedido.GerarXML();
  DadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

// The reply's environment and state replace those of the request, so the getters report what the
// authority answered.
void ReciboNFeWebService::lerResposta() {
  RetWS = ExtrairConteudo(RetornoWS, {"nfeRetAutorizacaoResult",
                                      "nfeRetAutorizacaoLoteResult",
                                      "nfeResultMsg", "nfeRetRecepcao2Result"});
  VerificarSemResposta();
  RetConsReciDFe &ret = *FNFeRetorno;
  // A result delivered as escaped text becomes markup again.
  ret.Leitor.setArquivo(DecodificarResultadoXML(RetWS));
  ret.LerXML();
  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FcUF = ret.cUF;
  FxMotivo = ret.xMotivo;
  FcMsg = ret.cMsg;
  FxMsg = ret.xMsg;
}

// Reads the reader and not the copied fields, because TratarRespostaFinal overwrites some of them
// with the first protocol's values. The log therefore shows the status of the batch, such as 104,
// and not that of a note.
std::string ReciboNFeWebService::logComum() const {
  using resposta::LinhaLog;
  const RetConsReciDFe &r = *FNFeRetorno;
  return LinhaLog("Versão Layout", r.versao) +
         LinhaLog("Ambiente", TpAmbToStr(r.tpAmb)) +
         LinhaLog("Versão Aplicativo", r.verAplic) +
         LinhaLog("Recibo", r.nRec) +
         LinhaLog("Status Código", std::to_string(r.cStat)) +
         LinhaLog("Status Descrição", r.xMotivo) +
         LinhaLog("UF", CUFtoUF(r.cUF));
}

// ---- the polling service ----

NFeRetRecepcao::NFeRetRecepcao(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais)
    : ReciboNFeWebService(AOwner, ANotasFiscais) {
  NFeRetRecepcao::Clear();
}

void NFeRetRecepcao::Clear() {
  NFeWebService::Clear();
  FPStatus = stNFeRetRecepcao;
  FPLayout = LayNfeRetRecepcao;
  ArqEnv = "ped-rec";
  ArqResp = "pro-rec";
  // The protocol fields an earlier reply put into its notes are wiped before
  // the next query.
  if (FNFeRetorno) {
    // Walks the old reply, so it must come before limparResposta replaces the reader. Notes that
    // reply did not mention keep their protocol data.
    for (const auto &prot : FNFeRetorno->ProtDFe) {
      NotaFiscal *nota = protocolo::NotaDaChave(FNotasFiscais, prot.chDFe);
      if (!nota || platform::onlyDigits(prot.chDFe).empty())
        continue;
      nfe::ProcNFe &p = nota->NFe().procNFe;
      p.verAplic.clear();
      p.chNFe.clear();
      p.dhRecbto = {};
      p.nProt.clear();
      p.digVal.clear();
      p.cStat = 0;
      p.xMotivo.clear();
      p.cMsg = 0;
      p.xMsg.clear();
    }
  }
  limparResposta();
}

bool NFeRetRecepcao::TratarResposta() {
  lerResposta();
  Msg = FxMotivo;
  // True asks the loop to query again.
  return FcStat == 105;
}

// Tentativas counts the repeats, not the first query: with 3 attempts and a batch that stays in
// process, 4 queries are made and FConsultas ends at 4. The result is false when the batch is
// still in process after the last repeat or ended with a status other than 104, and the notes are
// then left untouched.
bool NFeRetRecepcao::Executar() {
  bool resultado = false;
  FyxoNFe &c = NFeOwner();
  auto &ws = FPConfiguracoesNFe().WebServices();
  c.SetStatus(stNFeRetRecepcao);
  try {
    espera_->Aguardar(ws.AguardarConsultaRet());
    // A configured interval below 1000 is raised to it, so 200 waits 1000 between queries.
    const uint32_t intervalo =
        std::max<uint32_t>(1000, ws.IntervaloTentativas());
    int tentativas = 0;
    FConsultas = 1;
    bool denovo = NFeWebService::Executar();
    while (denovo && tentativas < ws.Tentativas()) {
      ++tentativas;
      espera_->Aguardar(intervalo);
      ++FConsultas;
      denovo = NFeWebService::Executar();
    }
    if (FcStat == 104)
      resultado = TratarRespostaFinal();
  } catch (...) {
    // FinalizarServico leaves the component's status alone, so the failing path must reset it too
    // before passing the exception on.
    c.SetStatus(stIdle);
    throw;
  }
  c.SetStatus(stIdle);
  return resultado;
}

bool NFeRetRecepcao::TratarRespostaFinal() {
  FyxoNFe &c = NFeOwner();
  const ProtDFeCollection &protocolos = FNFeRetorno->ProtDFe;
  // The first protocol's reason replaces the batch's own. Msg is replaced once more below when
  // some note is left unconfirmed.
  if (protocolos.Count() > 0) {
    Msg = protocolos.Items(0).xMotivo;
    FxMotivo = Msg;
  }
  for (const auto &prot : protocolos) {
    NotaFiscal *nota = protocolo::NotaDaChave(FNotasFiscais, prot.chDFe);
    if (!nota || platform::onlyDigits(prot.chDFe).empty())
      continue;
    // A protocol without its number authorises nothing: the note's answer
    // stays unknown.
    if (c.CstatProcessado(prot.cStat) && prot.nProt.empty())
      continue;
    // Checked before any protocol field of the note changes, so a check that throws leaves this
    // note as it was. Notes handled earlier in the loop keep what they received.
    protocolo::VerificarDigest(c, *nota, prot.digVal, nota->NumID());
    nfe::ProcNFe &p = nota->NFe().procNFe;
    p.tpAmb = prot.tpAmb;
    p.verAplic = prot.verAplic;
    p.chNFe = prot.chDFe;
    p.dhRecbto = prot.dhRecbto;
    p.nProt = prot.nProt;
    p.digVal = prot.digVal;
    p.cStat = prot.cStat;
    p.xMotivo = prot.xMotivo;
    p.cMsg = prot.cMSg;
    p.xMsg = prot.xMsg;
    p.XML_prot = prot.XMLprotDFe;
    // A status that does not count as processed, such as a rejection, leaves its fields in the
    // note but builds and saves no processed document.
    if (c.CstatProcessado(prot.cStat)) {
      protocolo::MontarNFeProc(c, *nota, nota->XMLAssinado(), prot.XMLprotDFe,
                               VersaoServico);
      protocolo::SalvarNotaProcessada(c, *nota);
    }
  }

  // Counts the whole collection, not just the notes in this reply. With three notes of which two
  // are confirmed, the method returns true and Msg lists the third.
  bool algumaConfirmada = false, algumaPendente = false;
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    if (FNotasFiscais.Items(i).Confirmada())
      algumaConfirmada = true;
    else
      algumaPendente = true;
  }
  if (algumaPendente) {
    Msg = "Nota(s) não confirmadas:\r\n";
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
      const NotaFiscal &nota = FNotasFiscais.Items(i);
      if (nota.Confirmada())
        continue;
      // Note 15 with status 204 gives the line "15->204-" followed by the note's message.
      Msg += std::to_string(nota.NFe().Ide.nNF) + "->" +
             std::to_string(nota.cStat()) + "-" + nota.Msg() + "\r\n";
    }
  }
  // From here FcStat is the first protocol's status, for example 100 in place of the batch's 104.
  // Executar has already tested for 104 by then.
  if (protocolos.Count() > 0) {
    FChaveNFe = protocolos.Items(0).chDFe;
    FProtocolo = protocolos.Items(0).nProt;
    FcStat = protocolos.Items(0).cStat;
  }
  return algumaConfirmada;
}

std::string NFeRetRecepcao::GerarMsgLog() {
  using resposta::LinhaLog;
  const RetConsReciDFe &r = *FNFeRetorno;
  return logComum() + LinhaLog("cMsg", std::to_string(r.cMsg)) +
         LinhaLog("xMsg", r.xMsg);
}

std::string NFeRetRecepcao::GerarPrefixoArquivo() { return Recibo(); }

// The values already copied from the reply, such as FcStat and FxMotivo, stay readable until the
// next Clear.
void NFeRetRecepcao::EsquecerResposta() {
  FNFeRetorno = std::make_unique<RetConsReciDFe>("NFe");
  FConsultas = 0;
}

void ReciboNFeWebService::DefinirDadosIntegrador() {
  NFeWebService::DefinirDadosIntegrador();
  DefinirMetodoIntegrador("NfeRetAutorizacaoLote12", VersaoDFToStr(FPConfiguracoesNFe().Geral().VersaoDF()));
}

} // namespace fiscal::webservices
