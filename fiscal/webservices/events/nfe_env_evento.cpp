/*
 * Turns a batch of events into one signed, schema-checked message and spreads the authority's
 * reply back over the batch. The first event decides the address, layout and environment for the
 * whole batch. DefinirURL leaves FPLayout, FTpAmb and VersaoServico behind, and DefinirDadosMsg
 * needs them to write, sign and validate DadosMsg. TratarResposta then pairs each event with its
 * result and cuts the signed event out of DadosMsg again to build the processed document, so
 * DadosMsg must stay unchanged until the reply is handled.
 */
#include "fiscal/webservices/events/nfe_env_evento.h"

#include <cstdio>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/signature.h"
#include "fiscal/nfe/valor_lido.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

// The point is fixed as separator because the result goes into XML attributes and is parsed back
// with StringToFloatDef; 4.0 becomes "4.00".
std::string duasCasas(double versao) { return platform::formatFixed(versao, 2, '.'); }

// A null date gives an empty text instead of zeros. Otherwise the fields are zero-padded, as in
// "05/03/2024 09:07:00", whose 19 characters fit well within the buffer.
std::string dataHoraOuVazio(const platform::DateTime& d) {
  if (d.isNull()) return {};
  char texto[32];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:%02d", d.date.day, d.date.month, d.date.year,
                d.time.hour, d.time.minute, d.time.second);
  return texto;
}

// The schema of an event type's detail; schErro for a type the service does not send.
TSchemaNFe schemaDoTipo(TpcnTpEvento tipo) {
  // teEPEC and teEPECNFe are separate values, and just the latter has a schema here. A type added
  // to this switch also needs its fields in copiarDetalhe, or its detail is written with default
  // values.
  switch (tipo) {
    case teCCe: return schEnvCCe;
    case teCancelamento: return schcancNFe;
    case teManifDestConfirmacao: return schManifDestConfirmacao;
    case teManifDestCiencia: return schManifDestCiencia;
    case teManifDestDesconhecimento: return schManifDestDesconhecimento;
    case teManifDestOperNaoRealizada: return schManifDestOperNaoRealizada;
    case teEPECNFe: return schEnvEPEC;
    case tePedProrrog1: return schPedProrrog1;
    case tePedProrrog2: return schPedProrrog2;
    case teCanPedProrrog1: return schCanPedProrrog1;
    case teCanPedProrrog2: return schCanPedProrrog2;
    case teCancSubst: return schCancSubst;
    case teComprEntregaNFe: return schCompEntrega;
    case teCancComprEntregaNFe: return schCancCompEntrega;
    case teAtorInteressadoNFe: return schAtorInteressadoNFe;
    case teInsucessoEntregaNFe: return schInsucessoEntregaNFe;
    case teCancInsucessoEntregaNFe: return schCancInsucessoEntregaNFe;
    case teConcFinanceira: return schConcFinanceira;
    case teCancConcFinanceira: return schCancConcFinanceira;
    default: return schErro;
  }
}

// Exactly the detail fields an event of the type carries.
void copiarDetalhe(TpcnTpEvento tipo, const DetEvento& de, DetEvento& para) {
  // Copies the author fields that several types share; comTipo is false for the types whose detail
  // has no tpAutor.
  auto autor = [&](bool comTipo) {
    para.cOrgaoAutor = de.cOrgaoAutor;
    if (comTipo) para.tpAutor = de.tpAutor;
    para.verAplic = de.verAplic;
  };
  switch (tipo) {
    case teCCe:
      para.xCorrecao = de.xCorrecao;
      // Going through the setter means that an empty source text arrives in the copy as the
      // standard condition text.
      para.setxCondUso(de.xCondUso());
      break;
    case teCancelamento:
      para.nProt = de.nProt;
      para.xJust = de.xJust;
      break;
    case teManifDestOperNaoRealizada:
      para.xJust = de.xJust;
      break;
    case teEPECNFe:
      autor(true);
      para.dhEmi = de.dhEmi;
      para.tpNF = de.tpNF;
      para.IE = de.IE;
      para.dest = de.dest;
      para.vNF = de.vNF;
      para.vICMS = de.vICMS;
      para.vST = de.vST;
      break;
    case tePedProrrog1:
    case tePedProrrog2:
      para.nProt = de.nProt;
      para.itemPedido = de.itemPedido;
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      para.idPedidoCancelado = de.idPedidoCancelado;
      para.nProt = de.nProt;
      break;
    case teCancSubst:
      autor(true);
      para.nProt = de.nProt;
      para.xJust = de.xJust;
      para.chNFeRef = de.chNFeRef;
      break;
    case teComprEntregaNFe:
      autor(true);
      para.dhEntrega = de.dhEntrega;
      para.nDoc = de.nDoc;
      para.xNome = de.xNome;
      para.latGPS = de.latGPS;
      para.longGPS = de.longGPS;
      para.hashComprovante = de.hashComprovante;
      para.dhHashComprovante = de.dhHashComprovante;
      break;
    case teCancComprEntregaNFe:
      autor(true);
      para.nProtEvento = de.nProtEvento;
      break;
    case teAtorInteressadoNFe:
      autor(true);
      para.autXML = de.autXML;
      para.tpAutorizacao = de.tpAutorizacao;
      para.setxCondUso(de.xCondUso());
      break;
    case teInsucessoEntregaNFe:
      autor(false);
      para.dhTentativaEntrega = de.dhTentativaEntrega;
      para.nTentativa = de.nTentativa;
      para.tpMotivo = de.tpMotivo;
      para.xJustMotivo = de.xJustMotivo;
      para.latGPS = de.latGPS;
      para.longGPS = de.longGPS;
      para.hashTentativaEntrega = de.hashTentativaEntrega;
      para.dhHashTentativaEntrega = de.dhHashTentativaEntrega;
      para.UF = de.UF;
      break;
    case teCancInsucessoEntregaNFe:
      autor(false);
      para.nProtEvento = de.nProtEvento;
      break;
    case teConcFinanceira:
      para.verAplic = de.verAplic;
      para.detPag = de.detPag;
      break;
    case teCancConcFinanceira:
      para.verAplic = de.verAplic;
      para.nProtEvento = de.nProtEvento;
      break;
    // Types that carry no detail fields, such as teManifDestCiencia, end here and leave the target
    // at its defaults.
    default:
      break;
  }
}

// The events of a message in order, each as written.
std::vector<std::string_view> cortarEventos(const XmlOriginal& mensagem) {
  // The views own no text, so the message they were cut from has to outlive them.
  std::vector<std::string_view> eventos;
  for (const auto* e : mensagem.todos("evento")) eventos.push_back(mensagem.original(e));
  return eventos;
}

}  // namespace

// Clear is called by its qualified name because virtual dispatch does not reach a derived class
// during construction; a subclass has to set up its own state.
NFeEnvEvento::NFeEnvEvento(FyxoNFe& AOwner, EventoNFe& AEvento) : NFeWebService(AOwner), FEvento(AEvento) {
  NFeEnvEvento::Clear();
}

NFeEnvEvento::~NFeEnvEvento() = default;

// The base is reset first so that the values assigned afterwards stand. The reply object is
// replaced rather than emptied, so no result of an earlier call survives, and references into the
// old one become invalid.
void NFeEnvEvento::Clear() {
  NFeWebService::Clear();
  FPStatus = stNFeEvento;
  FPLayout = LayNFeEvento;
  ArqEnv = "ped-eve";
  ArqResp = "eve";
  FcStat = 0;
  FxMotivo.clear();
  FTpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  FEventoRetorno = std::make_unique<RetEventoNFe>();
}

// For an empty batch this returns a shared default event with type teNaoMapeado and an empty key,
// which lets callers read fields without checking first. Otherwise the reference points into the
// batch itself.
const InfEvento& NFeEnvEvento::primeiroEvento() const {
  static const InfEvento nenhum;
  return FEvento.Evento.empty() ? nenhum : FEvento.Evento.Items(0).InfEvento;
}

std::string NFeEnvEvento::GerarPrefixoArquivo() { return std::to_string(idLote); }

std::string NFeEnvEvento::GerarPathEvento(const std::string& CNPJ, const std::string& IE) {
  return FPConfiguracoesNFe().Arquivos().GetPathEvento(primeiroEvento().tpEvento, CNPJ, IE, {});
}

// Works out the authority and layout from the first event, then looks up the address for them. The
// outputs are cleared beforehand so that nothing from a previous call remains if the lookup
// supplies no value.
void NFeEnvEvento::DefinirURL() {
  VersaoServico.clear();
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  auto& geral = FPConfiguracoesNFe().Geral();
  FPLayout = LayNFeEvento;
  double versao = VersaoDFToDbl(geral.VersaoDF());

  const InfEvento& primeiro = primeiroEvento();
  // An empty batch keeps the settings' environment; it fails its schema before anything is sent.
  if (!FEvento.Evento.empty()) FTpAmb = primeiro.tpAmb;
  const std::string modelo = ModeloDFToPrefixo(ModeloDFe(primeiro.chNFe));
  std::string autoridade;
  // A contingency emission form overrides the state. Otherwise the state comes from the key: one
  // that starts with 35 leads to "SP".
  if (geral.FormaEmissao() == teSVCAN)
    autoridade = "SVC-AN";
  else if (geral.FormaEmissao() == teSVCRS)
    autoridade = "SVC-RS";
  else
    autoridade = CUFtoUF(ExtrairUFChaveAcesso(primeiro.chNFe));

  switch (primeiro.tpEvento) {
    // These types keep the authority chosen above, be it the state or the contingency service.
    case teCCe: case teCancelamento: case tePedProrrog1: case tePedProrrog2: case teCanPedProrrog1:
    case teCanPedProrrog2: case teCancSubst:
      break;
    // The assignment replaces the earlier choice, so these types go to SVRS even under a
    // contingency emission form.
    case teInsucessoEntregaNFe: case teCancInsucessoEntregaNFe: case teConcFinanceira: case teCancConcFinanceira:
      autoridade = "SVRS";
      break;
    case teEPECNFe:
      // São Paulo receives the NFC-e's EPEC at a service of its own.
      if (FPConfiguracoesNFe().WebServices().UFCodigo() == 35 && geral.ModeloDF() == moNFCe) {
        // The authority chosen above is kept and just the layout changes. When either condition
        // fails, control falls through to the national service.
        FPLayout = LayNFCeEPEC;
        break;
      }
      [[fallthrough]];
    // Reached by the EPEC outside the case above, by types without a label such as the
    // manifestations and teComprEntregaNFe, and by the default event of an empty batch.
    default:
      FPLayout = LayNFeEventoAN;
      autoridade = "AN";
      break;
  }
  NFeOwner().LerServicoDeParams(modelo, autoridade, FTpAmb, LayOutToServico(FPLayout), versao, URL, Servico,
                                SoapAction);
  // Built after the lookup, from the same variable that was handed to it. This text becomes the
  // version of the message and, as a number, selects the schema files.
  VersaoServico = duasCasas(versao);
}

// Below ve400 both names are fixed and replace whatever DefinirURL found. From ve400 on the names
// found are kept and just the blank ones are filled in. This has to run after DefinirURL, which
// clears both.
void NFeEnvEvento::DefinirServicoEAction() {
  if (FPConfiguracoesNFe().Geral().VersaoDF() < ve400) {
    Servico = GetUrlWsd() + "RecepcaoEvento";
    SoapAction = Servico;
    return;
  }
  if (platform::trim(Servico).empty()) Servico = GetUrlWsd() + "NFeRecepcaoEvento4";
  // Servico must be settled first because the action is derived from it: it becomes the service
  // name followed by "/nfeRecepcaoEvento".
  if (SoapAction.empty()) SoapAction = Servico + "/nfeRecepcaoEvento";
}

// Takes a single evento element and returns it signed. The missing-service error is thrown inside
// the try so that it is reported through GerarException with the same prefix as a failure of the
// signer itself.
std::string NFeEnvEvento::assinarEvento(const std::string& evento) {
  try {
    DFeSSL* ssl = SSL();
    if (!ssl) throw EFyxoDFeException("O componente não tem o serviço de assinatura.");
    return ssl->Assinar(evento, "evento", "infEvento");
  } catch (const std::exception& e) {
    GerarException(std::string("Falha ao assinar o Envio de Evento ") + "\r\n" + e.what());
  }
  return {};
}

// Writes the unsigned batch, signs its events one by one, reassembles the message, validates it as
// a whole and finally validates the details. Any failed check throws, so a normal return means
// that the message and its details passed their schemas.
void NFeEnvEvento::DefinirDadosMsg() {
  std::vector<TSchemaNFe> schemas;
  TSchemaNFe schemaLote = schErro;
  std::string xmlSemAssinatura;
  {
    // The message is always written from a copy holding only each type's own fields; signatures
    // already in the component's batch are not carried over.
    EventoNFe lote;
    lote.idLote = idLote;
    for (const auto& entrada : FEvento.Evento) {
      const InfEvento& de = entrada.InfEvento;
      InfEvento& para = lote.Evento.New().InfEvento;
      // The environment is the one DefinirURL took from the first event, so the whole message
      // carries a single environment even if later entries say otherwise.
      para.tpAmb = FTpAmb;
      para.CNPJ = de.CNPJ;
      para.chNFe = de.chNFe;
      // Reading through getcOrgao resolves a 0 to the code in the key, so the copy holds the
      // resolved number.
      para.setcOrgao(de.getcOrgao());
      para.dhEvento = de.dhEvento;
      para.tpEvento = de.tpEvento;
      para.nSeqEvento = de.nSeqEvento;
      para.versaoEvento = de.versaoEvento;
      copiarDetalhe(de.tpEvento, de.detEvento, para.detEvento);
      schemas.push_back(schemaDoTipo(de.tpEvento));
      // Keeps the last known schema, so it stays schErro only when the batch is empty or holds no
      // type known to schemaDoTipo. One unknown type among known ones does not stop at the batch
      // check; its schErro stays in schemas for validarDetalhes.
      if (schemas.back() != schErro) schemaLote = schemas.back();
    }
    lote.Versao = VersaoServico;
    AjustarOpcoes(lote.Opcoes());
    lote.GerarXml();
    xmlSemAssinatura = lote.XmlEnvio;
    // The ids come into being while the copy is written. They are brought back before the copy
    // goes out of scope because TratarResposta names the saved file after them.
    for (int i = 0; i < lote.Evento.Count() && i < FEvento.Evento.Count(); ++i)
      FEvento.Evento.Items(i).InfEvento.id = lote.Evento.Items(i).InfEvento.id;
  }

  // The views in eventos depend on this object and on xmlSemAssinatura, so neither may change
  // before the signing loop is done.
  const XmlOriginal semAssinatura(xmlSemAssinatura);
  const std::vector<std::string_view> eventos = cortarEventos(semAssinatura);
  // The header is everything before the first evento, including the opening tag of the batch. With
  // no events, npos makes substr take the whole text.
  const size_t inicioEventos = eventos.empty() ? std::string::npos : semAssinatura.primeiro("evento")->inicio;
  std::string cabecalho = xmlSemAssinatura.substr(0, inicioEventos);
  std::string declaracao;
  std::string assinados;
  // Each event is signed on its own: its Signature goes inside its evento and refers to its Id.
  for (std::string_view evento : eventos) {
    std::string assinado = assinarEvento(std::string(evento));
    // A declaration the signer puts in front goes before the whole message, never inside it.
    const size_t fimDeclaracao = assinado.rfind("<?xml", 0) == 0 ? assinado.find("?>") : std::string::npos;
    if (fimDeclaracao != std::string::npos) {
      // The first declaration found is kept and every one is cut off, since XML allows a
      // declaration only at the very start of a document. The + 2 covers the closing "?>".
      if (declaracao.empty()) declaracao = assinado.substr(0, fimDeclaracao + 2);
      assinado.erase(0, fimDeclaracao + 2);
    }
    assinados += assinado;
  }
  cabecalho = declaracao + cabecalho;
  // The closing tag is added by hand because the header contributed just the opening one.
  DadosMsg = cabecalho + assinados + "</envEvento>";

  DFeSSL* ssl = SSL();
  const std::string arquivoSchema = NFeOwner().GerarNomeArqSchema(FPLayout, nfe::StringToFloatDef(VersaoServico, 0));
  bool valido = false;
  Msg.clear();
  if (ssl) valido = ssl->Validar(DadosMsg, arquivoSchema, Msg);
  // A batch without any known type is rejected even if the validator accepted the XML. The
  // standard text is used only when the validator left no message of its own.
  if (!valido || schemaLote == schErro) {
    if (schemaLote == schErro && Msg.empty()) Msg = "Schema do Evento não foi definido";
    throw EFyxoNFeException("Falha na validação da Mensagem do Evento: " + Msg);
  }
  // The details are taken from the unsigned text; signing concerns infEvento as a whole and adds
  // nothing the detail schemas look at.
  validarDetalhes(xmlSemAssinatura, schemas);
}

// schemas runs parallel to the evento elements: entry i belongs to the i-th event because both
// follow the order of the batch. Each detail is rebuilt as a document of its own, with version and
// namespace written out, because once cut from the message it no longer inherits what an outer
// element declares.
void NFeEnvEvento::validarDetalhes(const std::string& xmlSemAssinatura, const std::vector<TSchemaNFe>& schemas) {
  DFeSSL* ssl = SSL();
  const double versao = nfe::StringToFloatDef(VersaoServico, 0);
  const XmlOriginal semAssinatura(xmlSemAssinatura);
  const auto eventos = semAssinatura.todos("evento");
  for (size_t i = 0; i < eventos.size() && i < schemas.size(); ++i) {
    // An event without a detail element is passed over here.
    const auto* detalhe = semAssinatura.primeiro("detEvento", eventos[i]);
    if (!detalhe) continue;
    // Each detail against its own type's schema, so a batch may mix types.
    const std::string documento = "<detEvento versao=\"" + VersaoServico + "\" xmlns=\"" +
                                  NFeOwner().GetNameSpaceURI() + "\">" +
                                  std::string(semAssinatura.conteudoOriginal(detalhe)) + "</detEvento>";
    Msg.clear();
    const std::string arquivo = NFeOwner().GerarNomeArqSchemaEvento(schemas[i], versao);
    if (!ssl || !ssl->Validar(documento, arquivo, Msg))
      throw EFyxoNFeException("Falha na validação dos dados do Evento: " + Msg);
  }
}

// Joins the event as it was sent with the result as it was received. indiceEvento is the position
// in the batch, which equals the position of the evento in DadosMsg. The signed infEvento is
// copied character by character, since writing it anew could change the bytes the signature was
// computed over.
std::string NFeEnvEvento::montarProcEvento(int indiceEvento, const std::string& infEventoRetorno) {
  // Always the version of LayNFeEvento, even when the batch travelled under the national or the
  // EPEC layout.
  const std::string V = NFeOwner().LerVersaoDeParams(LayNFeEvento);
  const XmlOriginal mensagem(DadosMsg);
  const auto eventos = mensagem.todos("evento");
  const XmlOriginal::Elemento* evento =
      indiceEvento >= 0 && indiceEvento < static_cast<int>(eventos.size()) ? eventos[indiceEvento] : nullptr;
  const XmlOriginal::Elemento* assinatura = evento ? mensagem.primeiro("Signature", evento) : nullptr;
  std::string proc;
  proc.reserve(mensagem.original(evento).size() + infEventoRetorno.size() + 256);
  proc += "<procEventoNFe versao=\"" + V + "\" xmlns=\"" + NFeOwner().GetNameSpaceURI() + "\">";
  proc += "<evento versao=\"" + V + "\">";
  proc += evento ? mensagem.original(mensagem.primeiro("infEvento", evento)) : std::string_view();
  // The Signature tag is written with its namespace spelled out and the original content is placed
  // inside, so the signature values are untouched.
  proc += "<Signature xmlns=\"" + std::string(nfe::kXmlDSigNamespace) + "\">";
  proc += mensagem.conteudoOriginal(assinatura);
  proc += "</Signature></evento>";
  proc += "<retEvento versao=\"" + V + "\">";
  proc += infEventoRetorno;
  proc += "</retEvento></procEventoNFe>";
  return proc;
}

// Returns true when the reply has batch status 128. That says nothing about the single events:
// each has a cStat of its own in its RetInfEvento, which the caller has to look at.
bool NFeEnvEvento::TratarResposta() {
  FEvento.idLote = idLote;
  RetWS = ExtrairConteudo(RetornoWS, {"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
  VerificarSemResposta();

  FEventoRetorno->XmlRetorno = RetWS;
  const bool lida = FEventoRetorno->LerXml();
  // The batch status and message are taken over before the status test, so they are available even
  // when the method returns false.
  FcStat = FEventoRetorno->cStat;
  FxMotivo = FEventoRetorno->xMotivo;
  Msg = FEventoRetorno->xMotivo;
  // An answer that is not the authority's batch reply says so, with what came.
  if (!lida || FcStat == 0) Msg = resposta::Ilegivel(RetornoWS);
  FTpAmb = FEventoRetorno->tpAmb;
  if (FcStat != 128) return false;

  auto& resultados = FEventoRetorno->retEvento;
  // The results' own infEvento texts, before any of them is replaced by its processed event.
  std::vector<std::string> infRetorno;
  // infRetorno and resultados share their indexes, so one position finds both the result and its
  // original text.
  for (const auto& item : resultados) infRetorno.push_back(item.RetInfEvento.XML);
  for (int i = 0; i < FEvento.Evento.Count(); ++i) {
    InfEventoCollectionItem& entrada = FEvento.Evento.Items(i);
    const InfEvento& evento = entrada.InfEvento;
    // Two events of one note in a batch (a correction and a cancellation, or two sequence numbers)
    // each take their own result; a result without type and sequence is matched by key alone.
    RetInfEvento* achado = nullptr;
    // Declared outside the loop because, after the break, j is still needed to pick the matching
    // text from infRetorno.
    size_t j = 0;
    for (; j < infRetorno.size(); ++j) {
      RetInfEvento& r = resultados.Items(static_cast<int>(j)).RetInfEvento;
      // The key is compared first and the first fitting result wins. With corrections 1 and 2 of
      // one note in the batch, the entry with nSeqEvento 1 skips the result numbered 2 and goes on
      // searching.
      if (r.chNFe != evento.chNFe) continue;
      const bool semTipo = r.tpEvento == teNaoMapeado && r.nSeqEvento == 0;
      if (semTipo || (r.tpEvento == evento.tpEvento && r.nSeqEvento == evento.nSeqEvento)) {
        achado = &r;
        break;
      }
    }
    // An event without a matching result keeps the RetInfEvento it already had.
    if (!achado) continue;
    RetInfEvento& ret = entrada.RetInfEvento;
    ret.tpAmb = achado->tpAmb;
    ret.nProt = achado->nProt;
    ret.dhRegEvento = achado->dhRegEvento;
    ret.cStat = achado->cStat;
    ret.xMotivo = achado->xMotivo;
    // The status fields are copied before this test, so an event with another status still shows
    // its code and reason but gets no processed XML and no file.
    if (achado->cStat != 135 && achado->cStat != 136 && achado->cStat != 155) continue;

    const std::string proc = montarProcEvento(i, infRetorno[j]);
    if (FPConfiguracoesNFe().Arquivos().Salvar()) {
      // The id starts with "ID"; keeping just the digits gives a name such as "110111", then key
      // and sequence, then "-procEventoNFe.xml".
      const std::string arquivo = platform::onlyDigits(evento.id) + "-procEventoNFe.xml";
      std::string pasta = GerarPathEvento(evento.CNPJ, evento.detEvento.IE);
      // A separator is added only to a folder that lacks one; an empty folder stays empty and does
      // not turn into the root directory.
      if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
      NFeOwner().Gravar(arquivo, proc, pasta, true);
      achado->NomeArquivo = pasta + arquivo;
      ret.NomeArquivo = achado->NomeArquivo;
    }
    // Kept as the file holds it: well formed, its character references intact; a text is decoded
    // only where it is shown.
    achado->XML = R"(<?xml version="1.0" encoding="UTF-8"?>)" + proc;
    // The batch entry and the reply's result hold the same XML, so either can be read afterwards.
    ret.XML = achado->XML;
  }
  return true;
}

// Reports the batch-level status. The receipt time is that of the first result alone; the line is
// left out when there are no results and has an empty value when the date is null.
std::string NFeEnvEvento::GerarMsgLog() {
  const RetEventoNFe& r = *FEventoRetorno;
  std::string log = "Versão Layout: " + r.versao + " \r\nAmbiente: " + TpAmbToStr(r.tpAmb) +
                    " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
                    " \r\nStatus Descrição: " + r.xMotivo + " \r\n";
  if (!r.retEvento.empty())
    log += "Recebimento: " + dataHoraOuVazio(r.retEvento.Items(0).RetInfEvento.dhRegEvento) + " \r\n";
  return log;
}

void NFeEnvEvento::DefinirDadosIntegrador() {
  NFeWebService::DefinirDadosIntegrador();
  auto* integrador = NFeOwner().Integrador();
  // An integrator is optional; without one, just the base class's work is done.
  if (!integrador) return;
  // A cancellation tells the integrator which NFC-e it undoes.
  if (!FEvento.Evento.empty() && primeiroEvento().tpEvento == teCancelamento && NFeOwner().NotasFiscais().Count() > 0)
    DefinirDadosNotaIntegrador(NFeOwner().NotasFiscais().Items(0).NFe());
  // The flag is true when the settings select taHomologacao; it is read from the settings, not
  // from FTpAmb, which follows the first event.
  integrador->SetNomeMetodo("RecepcaoEvento", FPConfiguracoesNFe().WebServices().Ambiente() == taHomologacao);
}

}  // namespace fiscal::webservices
