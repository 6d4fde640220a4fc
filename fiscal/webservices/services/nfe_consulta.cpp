/*
 * Asks the authority for the situation of one note by its access key and applies the answer. The
 * key chooses the service address and fills the request; TratarResposta then copies the reply into
 * the object and decides which record supplies the protocol, date and message. If the queried note
 * is loaded, atualizarNota updates it and saves its files; with no notes loaded, only the events
 * can be saved. The event steps cut their text out of RetWS, so it must hold the extracted reply
 * before they run.
 */
#include "fiscal/webservices/services/nfe_consulta.h"

#include <cstdio>
#include <filesystem>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/cons_sit_nfe.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "fiscal/webservices/services/protocolo_nota.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

constexpr const char *kDeclaracao =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// An empty folder stays empty, since adding a separator would turn it into the file system's root.
std::string comDelimitador(std::string pasta) {
  if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\')
    pasta += '/';
  return pasta;
}

// An empty text is refused as well, although no character of it fails the test.
bool soDigitos(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9')
      return false;
  return !s.empty();
}

std::string juntos(const std::vector<std::string> &eventos) {
  std::string texto;
  for (const std::string &e : eventos)
    texto += e;
  return texto;
}

} // namespace

NFeConsulta::NFeConsulta(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais)
    : NFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {
  // The qualified name shows which Clear runs: during construction a call does not reach a further
  // derived class.
  NFeConsulta::Clear();
}

// The key, ExtrairEventos and ConferirDigest are left alone, so what the caller set before a Clear
// still applies to the next query.
void NFeConsulta::Clear() {
  NFeWebService::Clear();
  FPStatus = stNFeConsulta;
  FPLayout = LayNfeConsulta;
  ArqEnv = "ped-sit";
  ArqResp = "sit";
  FverAplic.clear();
  FXMotivo.clear();
  FProtocolo.clear();
  Fversao.clear();
  FRetNFeDFe.clear();
  FcStat = 0;
  FDhRecbto = {};
  // Starting values from the settings; DefinirURL replaces both and the reply replaces them again.
  FTpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe().WebServices().UFCodigo();
  FprotNFe = nfe::ProcNFe();
  FXMLprotNFe.clear();
  FretCancNFe = webservices::RetCancNFe();
  FprocEventoNFe.Clear();
}

void NFeConsulta::SetNFeChave(const std::string &AValue) {
  // Only the exact stored digits take this exit; a key with separators is validated again. On a
  // fresh object an empty text also returns here, without raising.
  if (AValue == FNFeChave)
    return;
  const std::string digitos = platform::onlyDigits(AValue);
  // Validation comes before the assignment, so a refused key leaves the former one in place.
  if (!ValidarChave(digitos))
    throw EFyxoNFeException("Chave \"" + AValue + "\" inválida.");
  FNFeChave = digitos;
}

void NFeConsulta::DefinirURL() {
  VersaoServico.clear();
  URL.clear();
  // Whatever the table does not give is completed afresh, never kept from the
  // last call.
  Servico.clear();
  SoapAction.clear();
  auto &conf = FPConfiguracoesNFe();
  // Model and state come from the key, not from the settings, so a note from another state is
  // asked of that state's service.
  const std::string modelo = ModeloDFToPrefixo(ModeloDFe(FNFeChave));
  FcUF = ExtrairUFChaveAcesso(FNFeChave);
  double versao = VersaoDFToDbl(conf.Geral().VersaoDF());
  // With notes loaded, the first one decides the environment, whichever note is being queried.
  FTpAmb = FNotasFiscais.Count() > 0 ? FNotasFiscais.Items(0).NFe().Ide.tpAmb
                                     : conf.WebServices().Ambiente();
  std::string uf;
  // In the two virtual contingency modes the query goes to the contingency authority instead of
  // the state's own.
  switch (conf.Geral().FormaEmissao()) {
  case teSVCAN:
    uf = "SVC-AN";
    break;
  case teSVCRS:
    uf = "SVC-RS";
    break;
  default:
    uf = CUFtoUF(FcUF);
    break;
  }
  NFeOwner().LerServicoDeParams(modelo, uf, FTpAmb, LayOutToServico(FPLayout),
                                versao, URL, Servico, SoapAction);
  // Formed after the lookup, from versao as the lookup leaves it. DefinirDadosMsg needs this text,
  // so it has to run later than DefinirURL.
  VersaoServico = platform::formatFixed(versao, 2, '.');
}

// Relies on DefinirURL having run, for FcUF and for the names found in the table. From 4.00 on
// those names win and only blanks are completed; below 4.00 they are overwritten.
void NFeConsulta::DefinirServicoEAction() {
  auto &conf = FPConfiguracoesNFe();
  const TpcnVersaoDF versao = conf.Geral().VersaoDF();
  if (versao >= ve400) {
    if (Servico.empty())
      Servico = GetUrlWsd() + "NFeConsultaProtocolo4";
    if (SoapAction.empty())
      SoapAction = Servico + "/nfeConsultaNF";
  } else if (versao == ve310 && FcUF == 29 && ModeloDFe(FNFeChave) == moNFe &&
             conf.Geral().FormaEmissao() == teNormal) {
    // State 29 (Bahia) in layout 3.10 uses the service name without a number, but only for an NF-e
    // in normal emission; the other cases below 4.00 use the name ending in 2.
    Servico = GetUrlWsd() + "NfeConsulta";
    SoapAction = Servico;
  } else {
    Servico = GetUrlWsd() + "NfeConsulta2";
    SoapAction = Servico;
  }
}

void NFeConsulta::DefinirDadosMsg() {
  ConsSitNFe pedido;
  pedido.tpAmb = FTpAmb;
  pedido.chNFe = FNFeChave;
  pedido.Versao = VersaoServico;
  DadosMsg = pedido.GerarXML();
}

std::string NFeConsulta::GerarUFSoap() {
  return "<cUF>" + std::to_string(FcUF) + "</cUF>";
}

std::string NFeConsulta::GerarPrefixoArquivo() {
  return platform::trim(FNFeChave);
}

std::vector<std::string> NFeConsulta::eventosDaResposta() const {
  std::vector<std::string> eventos;
  const XmlOriginal resposta(RetWS);
  for (const auto *e : resposta.todos("procEventoNFe"))
    eventos.emplace_back(resposta.original(e));
  return eventos;
}

// The protocol, date and message come from the strongest record found: a cancellation event, then
// the old layout's cancellation record, then the authorisation. A note authorised and later
// cancelled thus reports the cancellation's number in FProtocolo, while FprotNFe keeps the
// authorisation's.
bool NFeConsulta::TratarResposta() {
  RetWS = ExtrairConteudo(RetornoWS, {"NfeConsultaNF2Result",
                                      "NfeConsultaNFResult", "nfeResultMsg"});
  VerificarSemResposta();

  RetConsSitNFe ret(VersaoServico);
  ret.XmlRetorno = RetWS;
  ret.LerXml();

  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FXMotivo = ret.xMotivo;
  FcUF = ret.cUF;
  Msg = ret.xMotivo;
  bool achouProtocolo = false;

  // A status above zero is the sign that the reply held such a record.
  if (ret.retCancNFe.cStat > 0) {
    FretCancNFe = ret.retCancNFe;
    FProtocolo = ret.retCancNFe.nProt;
    FDhRecbto = ret.retCancNFe.dhRecbto;
    Msg = ret.xMotivo;
    achouProtocolo = true;
  }

  // Copied field by field because the general record and the NF-e one are different types with
  // different member names. This happens for each reply, so values of an earlier query do not
  // linger.
  const ProcDFe &p = ret.protNFe;
  FprotNFe.PathNFe = p.PathDFe;
  FprotNFe.PathRetConsReciNFe = p.PathRetConsReciDFe;
  FprotNFe.PathRetConsSitNFe = p.PathRetConsSitDFe;
  FprotNFe.tpAmb = static_cast<TpcnTipoAmbiente>(p.tpAmb);
  FprotNFe.verAplic = p.verAplic;
  FprotNFe.chNFe = p.chDFe;
  FprotNFe.dhRecbto = p.dhRecbto;
  FprotNFe.nProt = p.nProt;
  FprotNFe.digVal = p.digVal;
  FprotNFe.cStat = p.cStat;
  FprotNFe.xMotivo = p.xMotivo;
  FprotNFe.Versao = ret.versao;
  FprotNFe.cMsg = p.cMsg;
  FprotNFe.xMsg = p.xMsg;
  FXMLprotNFe = ret.XMLprotNFe;

  if (ret.procEventoNFe && ret.procEventoNFe->Count() > 0) {
    FprocEventoNFe = *ret.procEventoNFe;
    for (auto &item : FprocEventoNFe) {
      // An empty conditions-of-use text becomes the fixed one, as the event
      // model writes it.
      DetEvento &det = item.RetEventoNFe.InfEvento.detEvento;
      det.setxCondUso(det.xCondUso());
    }
    for (const auto &item : FprocEventoNFe)
      for (const auto &r : item.RetEventoNFe.retEvento) {
        const RetInfEvento &inf = r.RetInfEvento;
        // Other kinds of event do not touch the protocol. If several cancellations are present,
        // the last in the reply's order wins.
        if (inf.tpEvento != teCancelamento && inf.tpEvento != teCancSubst)
          continue;
        achouProtocolo = true;
        FProtocolo = inf.nProt;
        FDhRecbto = inf.dhRegEvento;
        Msg = inf.xMotivo;
      }
  }

  if (!achouProtocolo && !platform::trimmed(p.nProt).empty()) {
    FProtocolo = p.nProt;
    FDhRecbto = p.dhRecbto;
    Msg = p.xMotivo;
  }

  FyxoNFe &c = NFeOwner();
  // Any other status ends the query as failed before a note or a file is touched, but the fields
  // above already hold the reply.
  const bool resultado = c.CstatProcessado(FcStat) || c.CstatCancelada(FcStat);
  if (!resultado)
    return false;

  auto &arquivos = FPConfiguracoesNFe().Arquivos();
  // Without loaded notes there is nothing to update, so events are saved straight from the reply.
  // When notes are loaded but none has this key, nothing is saved.
  if (FNotasFiscais.Count() == 0) {
    const std::vector<std::string> eventos = eventosDaResposta();
    if (ExtrairEventos && arquivos.Salvar() && !eventos.empty())
      SalvarEventos(eventos);
    return resultado;
  }

  NotaFiscal *nota = protocolo::NotaDaChave(FNotasFiscais, FNFeChave);
  if (nota)
    atualizarNota(*nota, ret);
  return resultado;
}

// The order matters: the digest checks come before the note is changed, the combined document is
// built from the updated XML, and the files are written last.
void NFeConsulta::atualizarNota(NotaFiscal &nota, const RetConsSitNFe &ret) {
  FyxoNFe &c = NFeOwner();
  auto &conf = FPConfiguracoesNFe();
  const bool atualizarCancelado = conf.Geral().AtualizarXMLCancelado();
  const bool cancelada = c.CstatCancelada(FcStat);
  // Three tests in sequence, each able to overrule the one before: a protocol element asks for the
  // update, a cancellation with the setting off withdraws it, and a protocol with a processed
  // status restores it. A cancelled note whose reply still carries its authorisation is therefore
  // updated even with the setting off, through the second branch below.
  bool atualizar = !platform::trimmed(ret.XMLprotNFe).empty();
  if (cancelada && !atualizarCancelado)
    atualizar = false;
  if (c.CstatProcessado(ret.protNFe.cStat))
    atualizar = true;

  const std::string &digestDaNota = nota.NFe().signature.DigestValue;
  // The comparison needs both digests, so a reply without digVal or a note without a signature
  // passes this test. Raising here leaves the note's record unchanged.
  if (ConferirDigest && !ret.protNFe.digVal.empty() && !digestDaNota.empty() &&
      platform::upper(ret.protNFe.digVal) != platform::upper(digestDaNota))
    throw EFyxoNFeException(
        "O arquivo da nota não corresponde ao autorizado pela SEFAZ");
  protocolo::VerificarDigest(c, nota, ret.protNFe.digVal, nota.NumID(), true);

  nfe::ProcNFe &registro = nota.NFe().procNFe;
  // Set even when no update follows, so the loaded note still shows that it was cancelled. The
  // update branches below write the status again.
  registro.cStat = FcStat;

  if (atualizar) {
    // The record takes FProtocolo and FDhRecbto, which TratarResposta chose, so it shows the
    // cancellation rather than the authorisation.
    if (cancelada && atualizarCancelado) {
      registro.tpAmb = ret.tpAmb;
      registro.verAplic = ret.verAplic;
      registro.chNFe = ret.chNfe;
      registro.dhRecbto = FDhRecbto;
      registro.nProt = FProtocolo;
      registro.digVal = ret.protNFe.digVal;
      registro.cStat = ret.cStat;
      registro.xMotivo = ret.xMotivo;
      registro.Versao = ret.versao;
      nota.GerarXML();
    } else {
      const ProcDFe &p = ret.protNFe;
      registro.tpAmb = static_cast<TpcnTipoAmbiente>(p.tpAmb);
      registro.verAplic = p.verAplic;
      registro.chNFe = p.chDFe;
      registro.dhRecbto = p.dhRecbto;
      registro.nProt = p.nProt;
      registro.digVal = p.digVal;
      registro.cStat = p.cStat;
      registro.xMotivo = p.xMotivo;
      registro.cMsg = p.cMsg;
      registro.xMsg = p.xMsg;
      registro.Versao = ret.versao;
      // The protocol element as the authority wrote it (its quotes and its
      // texts, an apostrophe in xMotivo, as sent).
      protocolo::MontarNFeProc(c, nota, nota.XMLOriginal(), ret.XMLprotNFe,
                               ret.versao.empty() ? VersaoServico : ret.versao);
    }
  }

  // Emptied first, so a reply without events does not leave the document of an earlier query
  // behind.
  FRetNFeDFe.clear();
  const std::vector<std::string> eventos = eventosDaResposta();
  if (!eventos.empty()) {
    // Read after the update above, so the combined document contains the note with its new
    // protocol.
    const XmlOriginal processada(nota.XMLOriginal());
    const std::string_view procNFe =
        processada.conteudoOriginal(processada.primeiro("nfeProc"));
    FRetNFeDFe = std::string(kDeclaracao) + "<NFeDFe><procNFe versao=\"" +
                 ret.versao + "\">" + std::string(procNFe) +
                 "</procNFe><procEventoNFe versao=\"" + ret.versao + "\">" +
                 juntos(eventos) + "</procEventoNFe></NFeDFe>";
  }

  // Only file writing follows; the note and FRetNFeDFe are already up to date for the caller.
  if (!conf.Arquivos().Salvar() || !atualizar)
    return;
  const nfe::NFe &arvore = nota.NFe();
  // The folder follows the issue date or the current time, as the settings say.
  const platform::DateTime data =
      conf.Arquivos().EmissaoPathNFe() ? platform::DateTime(arvore.Ide.dEmi) : Relogio().now();
  const std::string pasta = comDelimitador(conf.Arquivos().GetPathNFe(
      data, arvore.Emit.CNPJCPF, arvore.Emit.IE, arvore.Ide.modelo));
  if (!FRetNFeDFe.empty())
    c.Gravar(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta, true);
  std::string gravado;
  std::error_code ec;
  // A note that came from a file is rewritten in place. The error code keeps an unreadable path
  // from raising; it then counts as no file.
  if (!nota.NomeArq().empty() &&
      std::filesystem::is_regular_file(nota.NomeArq(), ec)) {
    // If this write fails, the copy under the standard name and the events are skipped too.
    if (!c.Gravar(nota.NomeArq(), nota.XMLOriginal(), {}, true))
      return;
    gravado = nota.NomeArq();
  }
  // Avoids writing the same file twice: the second save happens only if the standard name differs
  // from the file just written, or if none was written.
  if (gravado != nota.CalcularNomeArquivoCompleto())
    nota.GravarXML();
  if (ExtrairEventos)
    SalvarEventos(eventos);
}

// Wraps the inner content of each event in a new element carrying the query's version and the NF-e
// namespace. It needs Fversao, so it runs after the reply's fields are copied.
void NFeConsulta::SalvarEventos(const std::vector<std::string> &eventos) {
  FyxoNFe &c = NFeOwner();
  auto &arquivos = FPConfiguracoesNFe().Arquivos();
  for (const std::string &evento : eventos) {
    const XmlOriginal lido(evento);
    const std::string texto =
        "<procEventoNFe versao=\"" + Fversao + "\" xmlns=\"" +
        std::string(nfe::kNFeNamespace) + "\">" +
        std::string(lido.conteudoOriginal(lido.raiz())) + "</procEventoNFe>";
    // The name comes from the reply: only an Id of 52 digits (type, key,
    // sequence) names a file, so a garbled reply can never put a folder or ".."
    // into the path.
    std::string nome;
    const std::string id =
        XmlOriginal::atributo(lido.primeiro("infEvento"), "Id").value_or("");
    // The length is 54 because "ID" precedes 6 digits of type, 44 of key and 2 of sequence. Only
    // the digits go into the name.
    if (id.size() == 54 && id.rfind("ID", 0) == 0 &&
        soDigitos(std::string_view(id).substr(2)))
      nome = id.substr(2);
    if (nome.empty()) {
      const platform::DateTime agora = Relogio().now();
      char carimbo[32];
      // The substitute name is the current time in 14 digits: 5 March 2024 at 14:07:09 gives
      // "20240305140709".
      std::snprintf(carimbo, sizeof carimbo, "%04d%02d%02d%02d%02d%02d",
                    agora.date.year, agora.date.month, agora.date.day,
                    agora.time.hour, agora.time.minute, agora.time.second);
      nome = carimbo;
    }
    bool ok = false;
    const TpcnTpEvento tipo =
        StrToTpEventoNFe(ok, lido.valor("tpEvento").value_or(""));
    const std::string pasta = comDelimitador(
        arquivos.GetPathEvento(tipo, lido.valor("CNPJ").value_or("")));
    c.Gravar(nome + "-procEventoNFe.xml", texto, pasta, true);
  }
}

// Protocol and date are those TratarResposta selected, possibly a cancellation's, while the digest
// is the authorisation's.
std::string NFeConsulta::GerarMsgLog() {
  using resposta::LinhaLog;
  return LinhaLog("Versão Layout", Fversao) +
         LinhaLog("Identificador", FNFeChave) +
         LinhaLog("Ambiente", TpAmbToStr(FTpAmb)) +
         LinhaLog("Versão Aplicativo", FverAplic) +
         LinhaLog("Status Código", std::to_string(FcStat)) +
         LinhaLog("Status Descrição", FXMotivo) +
         LinhaLog("UF", CUFtoUF(FcUF)) + LinhaLog("Chave Acesso", FNFeChave) +
         LinhaLog("Recebimento", resposta::DataHoraLog(FDhRecbto)) +
         LinhaLog("Protocolo", FProtocolo) +
         LinhaLog("Digest Value", FprotNFe.digVal);
}

void NFeConsulta::DefinirDadosIntegrador() {
  NFeWebService::DefinirDadosIntegrador();
  // The method name is fixed and does not follow the service name that DefinirServicoEAction
  // chose.
  DefinirMetodoIntegrador("NfeConsulta2Soap12", VersaoDFToStr(FPConfiguracoesNFe().Geral().VersaoDF()));
}

} // namespace fiscal::webservices
