/*
 * Turns a batch of events into one envEvento message. GerarXml starts a fresh document and passes
 * each entry to gerarEvento, which computes the event's identifier, builds infEvento and adds the
 * signature if the entry has one. Inside infEvento, gerarDetEvento picks the fields by event type
 * and hands the larger groups to gerarEPEC and gerarDetPag. Simple fields go through campo, and
 * bad data adds an alert while the writing goes on. The alerts, the document and the options
 * belong to the writer, so all events of a batch share them.
 */
#include "fiscal/webservices/events/evento_nfe.h"

#include <cstdio>

#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::webservices {

using xmlbase::FyxoXmlWriterOptions;
using xmlbase::TFyxoTipoCampo;
using xmlbase::XmlNode;
using xmlbase::tcDat;
using xmlbase::tcDe2;
using xmlbase::tcDe6;
using xmlbase::tcInt;
using xmlbase::tcInt64;
using xmlbase::tcStr;

namespace {

constexpr const char* kInvalido = "Conteúdo inválido";
constexpr const char* kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";

// The interested-party permission text, written with its accents.
constexpr const char* kCondUsoAtorInteressado =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF deste "
    "evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download da NF-e";

// Local date and time with the UTC offset the process-wide time-zone setting gives for the state;
// empty for the zero date, so a required field reports it instead of writing year zero.
std::string comFuso(const platform::DateTime& dh, const std::string& UF) {
  if (dh.isNull()) return {};
  // The date and time take 19 characters, as in 2024-03-05T14:07:09. The fields below that demand
  // exactly 25 leave six for the offset, the length of -03:00.
  char texto[32];
  std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d", dh.date.year, dh.date.month, dh.date.day,
                dh.time.hour, dh.time.minute, dh.time.second);
  return texto + GetUTC(UF, dh);
}

// The recipient's four manifestation types. Their author is the recipient and not the issuer, so
// gerarDocumentoAutor must not shorten the document because of the series in the note's key.
bool ehManifestacao(TpcnTpEvento t) {
  return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
         t == teManifDestOperNaoRealizada;
}

}  // namespace

std::unique_ptr<FyxoXmlWriterOptions> EventoNFe::CreateOptions() { return std::make_unique<FyxoXmlWriterOptions>(); }

XmlNode EventoNFe::anexar(XmlNode pai, XmlNode filho) {
  if (filho) nfe::XmlDocument::AppendChild(pai, filho);
  return filho;
}

// Builds the node and attaches it in one step. The calls pass 1 in ocorrencias for a field the
// layout requires and 0 for one that may be left out; min and max bound the length of the text.
// When AddNode makes no node, pai stays as it was and the result is null.
XmlNode EventoNFe::campo(XmlNode pai, TFyxoTipoCampo tipo, const char* id, const char* tag, int min, int max,
                         int ocorrencias, const nfe::ValorCampo& valor, const char* descricao) {
  return anexar(pai, AddNode(tipo, id, tag, min, max, ocorrencias, valor, descricao));
}

bool EventoNFe::GerarXml() {
  // Alerts and document are emptied first, so a second call describes only the current batch and
  // does not add to the previous message.
  ListaDeAlertas.clear();
  Document.Clear();
  XmlNode raiz = CreateElement("envEvento", kNameSpace);
  nfe::XmlDocument::SetAttribute(raiz, "versao", Versao);
  Document.SetRoot(raiz);
  campo(raiz, tcInt64, "#1", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  // The entries are taken by reference and not const, because gerarEvento stores the computed
  // identifier in each one.
  for (auto& entrada : Evento) gerarEvento(entrada, raiz);
  // The limit is checked after the loop: a batch of 21 events is written whole and gains one
  // alert.
  if (Evento.Count() > 20) wAlerta("#1", "evento", "", std::string(kMaximo) + "20");
  // Line breaks are removed from the serialized copy only; Document itself is not changed by this
  // step.
  XmlEnvio = platform::replaceAll(platform::replaceAll(Document.Xml(), "\r", ""), "\n", "");
  return true;
}

void EventoNFe::gerarEvento(InfEventoCollectionItem& entrada, XmlNode raiz) {
  InfEvento& evento = entrada.InfEvento;
  char seq[16];
  // At least two digits, so sequence 1 becomes 01.
  std::snprintf(seq, sizeof seq, "%.2d", evento.nSeqEvento);
  // A full identifier has 54 characters: 2 for the prefix, 6 for the type, 44 for the key and 2
  // for the sequence. Without a key only 10 remain, and the next line raises the alert.
  // Punctuation in the key is dropped here, while the chNFe field is written as stored.
  evento.id = "ID" + evento.TipoEvento() + platform::onlyDigits(evento.chNFe) + seq;
  if (evento.id.size() < 54) wAlerta("HP07", "ID", "", "ID de Evento inválido");

  XmlNode no = CreateElement("evento", kNameSpace);
  nfe::XmlDocument::SetAttribute(no, "versao", Versao);
  nfe::XmlDocument::AppendChild(raiz, no);
  nfe::XmlDocument::AppendChild(no, gerarInfEvento(evento));
  // An empty URI means the entry has no signature. LerXMLFromString copies the URI of a signed
  // event, so such an entry gets its signature group written again after infEvento.
  if (!entrada.signature.URI.empty()) nfe::XmlDocument::AppendChild(no, GerarSignature(entrada.signature));
}

// Returns the node unattached; gerarEvento appends it. The identifier must already be in the
// event, since the Id attribute is taken from it and not computed here.
XmlNode EventoNFe::gerarInfEvento(InfEvento& evento) {
  XmlNode inf = CreateElement("infEvento");
  nfe::XmlDocument::SetAttribute(inf, "Id", evento.id);
  campo(inf, tcInt, "HP08", "cOrgao", 1, 2, 1, evento.getcOrgao());
  campo(inf, tcStr, "HP09", "tpAmb", 1, 1, 1, TpAmbToStr(evento.tpAmb), "Identificação do Ambiente");
  gerarDocumentoAutor(inf, evento);
  campo(inf, tcStr, "HP12", "chNFe", 44, 44, 1, evento.chNFe, "Chave do DFe");
  // The length limits of the field say nothing about the key's content, so the key is validated
  // separately. An invalid key stays in the message and only adds an alert.
  if (!ValidarChave(evento.chNFe)) wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
  // The offset follows the state of the receiving body's code, not the machine: code 35 stands for
  // SP, so the time carries São Paulo's offset.
  campo(inf, tcStr, "HP13", "dhEvento", 1, 50, 1, comFuso(evento.dhEvento, CUFtoUF(evento.getcOrgao())));
  campo(inf, tcStr, "HP14", "tpEvento", 6, 6, 1, evento.TipoEvento());
  campo(inf, tcInt, "HP15", "nSeqEvento", 1, 2, 1, evento.nSeqEvento);
  // The version comes from the batch, not from the entry's versaoEvento. LerFromIni fills only the
  // latter, so Versao has to be set before GerarXml is called.
  campo(inf, tcStr, "HP16", "verEvento", 1, 4, 1, Versao);
  gerarDetEvento(inf, evento);
  return inf;
}

// Writes exactly one of CNPJ or CPF for the event's author. The event's own document comes first;
// when it has no digits, the one inside the access key takes its place.
void EventoNFe::gerarDocumentoAutor(XmlNode pai, const InfEvento& evento) {
  std::string documento = platform::onlyDigits(evento.CNPJ);
  if (documento.empty()) documento = ExtrairCNPJCPFChaveAcesso(evento.chNFe);
  // Series 910-969 are the notes issued by individuals: the key's 14-digit field then carries a CPF.
  const int serie = ExtrairSerieChaveAcesso(evento.chNFe);
  // A CPF in the 14-digit field has three zeros in front, so 00011122233344 becomes 11122233344.
  // The cut applies to a document given in the event as well as to one taken from the key, and an
  // 11-digit document is left as it is.
  if (documento.size() == 14 && serie >= 910 && serie <= 969 && !ehManifestacao(evento.tpEvento))
    documento = documento.substr(3, 11);
  // The digit count alone decides. Whatever does not have 14 digits, even an empty text, goes out
  // as CPF and is checked as one.
  if (documento.size() == 14) {
    campo(pai, tcStr, "HP10", "CNPJ", 14, 14, 1, documento, "CNPJ(MF)");
    if (!ValidarCNPJ(documento)) wAlerta("HP10", "CNPJ", "CNPJ(MF)", kInvalido);
  } else {
    campo(pai, tcStr, "HP11", "CPF", 11, 11, 1, documento, "CPF");
    if (!ValidarCPF(documento)) wAlerta("HP11", "CPF", "CPF", kInvalido);
  }
}

void EventoNFe::gerarDetEvento(XmlNode infEvento, const InfEvento& evento) {
  const TpcnTpEvento tipo = evento.tpEvento;
  // This first switch only decides whether the type has a detail group. A new type needs a case
  // here as well as in the second switch; with a case only in the second it would return before
  // detEvento is created.
  switch (tipo) {
    case teCCe: case teCancelamento: case teManifDestConfirmacao: case teManifDestCiencia:
    case teManifDestDesconhecimento: case teManifDestOperNaoRealizada: case teEPECNFe: case tePedProrrog1:
    case tePedProrrog2: case teCanPedProrrog1: case teCanPedProrrog2: case teCancSubst: case teComprEntregaNFe:
    case teCancComprEntregaNFe: case teAtorInteressadoNFe: case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe: case teConcFinanceira: case teCancConcFinanceira:
      break;
    default:
      return;  // a type without a detail group ends its infEvento after verEvento
  }
  // These two types carry names and payment texts that the authority wants with their accents; the
  // switch stays off for whatever this writer writes afterwards.
  if (tipo == teAtorInteressadoNFe || tipo == teCancConcFinanceira) Opcoes().RetirarAcentos = false;

  const DetEvento& d = evento.detEvento;
  XmlNode det = CreateElement("detEvento");
  nfe::XmlDocument::SetAttribute(det, "versao", Versao);
  nfe::XmlDocument::AppendChild(infEvento, det);
  // Only the field identifier used in alerts differs for the two conciliation types; the tag is
  // the same.
  const bool conciliacao = tipo == teConcFinanceira || tipo == teCancConcFinanceira;
  // The description is derived from the event, not taken from detEvento.descEvento, which holds
  // the text read from a message.
  campo(det, tcStr, conciliacao ? "P19" : "HP19", "descEvento", 4, 60, 1, evento.DescEvento());
  const std::string ufAutor = CUFtoUF(d.cOrgaoAutor);

  // Confirmation, awareness and unawareness of the operation have no case here: their detail ends
  // with descEvento.
  switch (tipo) {
    case teCCe:
      campo(det, tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
      // The replacement of an empty text happens in setxCondUso, not here. A detail whose setter
      // was never called still has an empty text at this point.
      campo(det, tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
      break;
    case teCancelamento:
      campo(det, tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
      campo(det, tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
      break;
    case teManifDestOperNaoRealizada:
      campo(det, tcStr, "HP20", "xJust", 15, 255, 1, d.xJust);
      break;
    case teEPECNFe:
      gerarEPEC(det, evento);
      break;
    case tePedProrrog1:
    case tePedProrrog2:
      campo(det, tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
      for (const auto& item : d.itemPedido) {
        XmlNode no = CreateElement("itemPedido");
        // The item number travels as an attribute, and the quantity is the only child element.
        nfe::XmlDocument::SetAttribute(no, "numItem", std::to_string(item.numItem));
        nfe::XmlDocument::AppendChild(det, no);
        campo(no, tcDe2, "HP22", "qtdeItem", 1, 15, 1, item.qtdeItem);
      }
      // All items have been written by now; passing the limit only adds an alert. The INI loader
      // accepts up to 999 items, so a list it reads can reach this.
      if (d.itemPedido.Count() > 990) wAlerta("#1", "itemPedido", "", std::string(kMaximo) + "990");
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      // The value is the full identifier of the event being cancelled, hence the 54 characters
      // that gerarEvento also expects of an identifier.
      campo(det, tcStr, "HP20", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
      campo(det, tcStr, "HP21", "nProt", 15, 15, 1, d.nProt);
      break;
    case teCancSubst:
      campo(det, tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
      // The author type is fixed for this event and d.tpAutor is not consulted;
      // teAtorInteressadoNFe is the type that writes the stored one.
      campo(det, tcStr, "HP21", "tpAutor", 1, 1, 1, "1");
      campo(det, tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
      campo(det, tcStr, "HP23", "nProt", 15, 15, 1, d.nProt);
      campo(det, tcStr, "HP24", "xJust", 15, 255, 1, d.xJust);
      campo(det, tcStr, "HP25", "chNFeRef", 44, 44, 1, d.chNFeRef, "Chave do DFe");
      if (!ValidarChave(d.chNFeRef)) wAlerta("HP31", "chNFeRef", "", "Chave de NFe Refenciada inválida");
      break;
    case teComprEntregaNFe:
      campo(det, tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
      campo(det, tcStr, "HP21", "tpAutor", 1, 1, 1, "1");
      campo(det, tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
      // ufAutor comes from cOrgaoAutor, so the author's code must be filled for the delivery times
      // to get the right offset.
      campo(det, tcStr, "HP23", "dhEntrega", 25, 25, 1, comFuso(d.dhEntrega, ufAutor), "Data de emissão");
      campo(det, tcStr, "HP24", "nDoc", 2, 20, 1, d.nDoc);
      campo(det, tcStr, "HP25", "xNome", 2, 60, 1, d.xNome);
      // With six decimals a latitude such as -23.550520 fills the 10 characters allowed, and a
      // longitude such as -123.456789 fills 11.
      campo(det, tcDe6, "HP26", "latGPS", 1, 10, 0, d.latGPS);
      campo(det, tcDe6, "HP27", "longGPS", 1, 11, 0, d.longGPS);
      campo(det, tcStr, "HP28", "hashComprovante", 28, 28, 1, d.hashComprovante);
      campo(det, tcStr, "HP29", "dhHashComprovante", 25, 25, 1, comFuso(d.dhHashComprovante, ufAutor),
            "Data de emissão");
      break;
    case teCancComprEntregaNFe:
      campo(det, tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
      campo(det, tcStr, "HP21", "tpAutor", 1, 1, 1, "1");
      campo(det, tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
      campo(det, tcStr, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento);
      break;
    case teAtorInteressadoNFe:
      campo(det, tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
      campo(det, tcStr, "HP21", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor));
      campo(det, tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
      for (const auto& parte : d.autXML) {
        XmlNode no = CreateElement("autXML");
        nfe::XmlDocument::AppendChild(det, no);
        // The two identifiers stand for the CNPJ and the CPF form of the same value, so an alert
        // can point at the right field.
        anexar(no, AddNodeCNPJCPF("HP24", "HP25", parte.CNPJCPF));
      }
      // More than one party is still written in full; the limit shows up only as an alert.
      if (d.autXML.Count() > 1) wAlerta("#1", "autXML", "", std::string(kMaximo) + "1");
      campo(det, tcStr, "HP27", "tpAutorizacao", 1, 1, 0, AutorizacaoToStr(d.tpAutorizacao));
      // The conditions text goes along only with a permission, and it is the fixed text above.
      // d.xCondUso is not used, as its setter would supply the correction letter's wording.
      if (d.tpAutorizacao == taPermite) campo(det, tcStr, "HP28", "xCondUso", 1, 255, 1, kCondUsoAtorInteressado);
      break;
    case teInsucessoEntregaNFe:
      campo(det, tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
      campo(det, tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
      // The state comes from d.UF and not from the author's code, because these events default to
      // 92, the national environment, which is no state.
      campo(det, tcStr, "P30", "dhTentativaEntrega", 1, 50, 1, comFuso(d.dhTentativaEntrega, d.UF));
      campo(det, tcInt, "P31", "nTentativa", 3, 3, 0, d.nTentativa);
      campo(det, tcStr, "P32", "tpMotivo", 1, 1, 1, tpMotivoToStr(d.tpMotivo));
      // The free text explains the reason "other"; with any other reason it is left out even when
      // filled.
      if (d.tpMotivo == tmOutro) campo(det, tcStr, "P33", "xJustMotivo", 25, 250, 0, d.xJustMotivo);
      campo(det, tcDe6, "P34", "latGPS", 1, 10, 0, d.latGPS);
      campo(det, tcDe6, "P35", "longGPS", 1, 11, 0, d.longGPS);
      campo(det, tcStr, "P36", "hashTentativaEntrega", 20, 20, 1, d.hashTentativaEntrega);
      campo(det, tcStr, "P37", "dhHashTentativaEntrega", 25, 25, 0, comFuso(d.dhHashTentativaEntrega, d.UF));
      break;
    case teCancInsucessoEntregaNFe:
      campo(det, tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
      campo(det, tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
      campo(det, tcStr, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento);
      break;
    case teConcFinanceira:
      campo(det, tcStr, "P20", "verAplic", 1, 20, 1, d.verAplic);
      for (const auto& pag : d.detPag) gerarDetPag(det, pag);
      // As with the other lists, the payments are already in the message and the excess only adds
      // an alert.
      if (d.detPag.Count() > 100) wAlerta("#1", "dePag", "", std::string(kMaximo) + "100");
      break;
    case teCancConcFinanceira:
      campo(det, tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic);
      campo(det, tcStr, "P23", "nProtEvento", 15, 15, 1, d.nProtEvento);
      break;
    default:
      break;
  }
}

// Writes the advance-issue detail in one of two shapes, chosen by the model inside the access key.
// Model 55 gets a recipient with the amounts inside it; other models get an optional recipient and
// the amounts next to it.
void EventoNFe::gerarEPEC(XmlNode det, const InfEvento& evento) {
  const DetEvento& d = evento.detEvento;
  campo(det, tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
  campo(det, tcStr, "HP21", "tpAutor", 1, 1, 1, "1");
  campo(det, tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
  campo(det, tcStr, "HP23", "dhEmi", 1, 50, 1, comFuso(d.dhEmi, CUFtoUF(d.cOrgaoAutor)));
  campo(det, tcStr, "HP24", "tpNF", 1, 1, 1, tpNFToStr(d.tpNF));
  campo(det, tcStr, "HP25", "IE", 2, 14, 1, d.IE);
  if (ExtrairModeloChaveAcesso(evento.chNFe) == "55") {
    gerarDestEPEC(det, d, true);
    return;
  }
  // The NFC-e names its recipient only when it has one, and keeps its amounts outside dest.
  const Destinatario& dest = d.dest;
  // A recipient needs both a state and some document. With UF SP and neither CNPJCPF nor
  // idEstrangeiro the group is left out, where model 55 would write it and collect alerts.
  if (!dest.UF.empty() && !(dest.CNPJCPF.empty() && dest.idEstrangeiro.empty())) gerarDestEPEC(det, d, false);
  // On this path vST is not written; it belongs to the complete recipient group.
  campo(det, tcDe2, "HP32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
  campo(det, tcDe2, "HP33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
}

// completo adds the state registration and the three amounts inside dest, as model 55 needs.
// Without it the group ends after the recipient's document.
void EventoNFe::gerarDestEPEC(XmlNode det, const DetEvento& d, bool completo) {
  const Destinatario& dest = d.dest;
  XmlNode no = CreateElement("dest");
  nfe::XmlDocument::AppendChild(det, no);
  campo(no, tcStr, "HP27", "UF", 2, 2, 1, dest.UF);
  // A foreign identifier wins over CNPJCPF when both are filled. State EX also selects this
  // branch, so a recipient abroad without an identifier is reported on idEstrangeiro and not as an
  // invalid CPF.
  if (!dest.idEstrangeiro.empty() || dest.UF == UFExterior) {
    campo(no, tcStr, "HP30", "idEstrangeiro", 5, 20, 1, dest.idEstrangeiro);
  } else {
    const std::string documento = platform::onlyDigits(dest.CNPJCPF);
    // The same rule as for the author: 14 digits make a CNPJ, anything else is written and checked
    // as CPF.
    if (documento.size() == 14) {
      campo(no, tcStr, "HP28", "CNPJ", 14, 14, 1, documento, "CNPJ(MF)");
      if (!ValidarCNPJ(documento)) wAlerta("HP28", "CNPJ", "CNPJ(MF)", kInvalido);
    } else {
      campo(no, tcStr, "HP29", "CPF", 11, 11, 1, documento, "CPF");
      if (!ValidarCPF(documento)) wAlerta("HP29", "CPF", "CPF", kInvalido);
    }
  }
  if (!completo) return;
  campo(no, tcStr, "HP31", "IE", 2, 14, 0, dest.IE);
  campo(no, tcDe2, "HP32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
  campo(no, tcDe2, "HP33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
  campo(no, tcDe2, "HP34", "vST", 1, 15, 1, d.vST,
        "Valor TOTAL Icms substituição Tributária");
}

// Writes one payment: the payment data first, then two groups, for the paying establishment and
// for the beneficiary, each present only when its CNPJ or state is filled.
void EventoNFe::gerarDetPag(XmlNode det, const detPagCollectionItem& pag) {
  XmlNode no = CreateElement("detPag");
  nfe::XmlDocument::AppendChild(det, no);
  campo(no, tcStr, "P22", "indPag", 1, 1, 0, IndpagToStr(pag.indPag), "Indicador da forma de pagamento");
  campo(no, tcStr, "P23", "tPag", 2, 2, 1, FormaPagamentoToStr(pag.tPag), "Forma de Pagamento");
  campo(no, tcStr, "P24", "xPag", 2, 60, 0, pag.xPag, "Descrição da forma de Pagamento");
  campo(no, tcDe2, "P25", "vPag", 1, 15, 1, pag.vPag, "Valor do Pagamento");
  campo(no, tcDat, "P26", "dPag", 10, 10, 1, pag.dPag, "Data de pagamento do Documento de Arrecadação");
  // Either value opens the group, and then both are required, so a CNPJ without its state is
  // passed on as an empty required field. The institution, card brand and authorization code
  // depend on this test too: cAut alone does not open the group.
  if (!pag.CNPJPag.empty() || !pag.UFPag.empty()) {
    campo(no, tcStr, "P28", "CNPJPag", 14, 14, 1, pag.CNPJPag, "CNPJ Transacional do Pagamento");
    campo(no, tcStr, "P29", "UFPag", 2, 2, 1, pag.UFPag,
          "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
    campo(no, tcStr, "P30", "CNPJIF", 14, 14, 0, pag.CNPJIF,
          "CNPJ da instituição financeira, de pagamento, adquirente ou subadquirente.");
    campo(no, tcStr, "P31", "tBand", 2, 2, 0, BandeiraCartaoToStr(pag.tBand), "Bandeira da Operadora de Cartão");
    campo(no, tcStr, "P32", "cAut", 1, 128, 0, pag.cAut, "Número da Autorização");
  }
  // Independent of the group above; a payment may carry either, both or neither.
  if (!pag.CNPJReceb.empty() || !pag.UFReceb.empty()) {
    campo(no, tcStr, "P28", "CNPJReceb", 14, 14, 1, pag.CNPJReceb, "CNPJ do beneficiário do pagamento");
    campo(no, tcStr, "P29", "UFReceb", 2, 2, 1, pag.UFReceb, "UF do CNPJ do estabelecimento beneficiário do pagamento.");
  }
}

std::string EventoNFe::ObterNomeArquivo(TpcnTpEvento tpEvento) {
  const std::string lote = std::to_string(idLote);
  // Only the first entry names the file, with its key as stored. An empty batch gives an empty
  // key, and the name is then just the suffix, such as -ped-epec.xml.
  const std::string chave = Evento.empty() ? std::string() : Evento.Items(0).InfEvento.chNFe;
  // Some types name the file by the batch number and others by the note's key. Cancellation and
  // cancellation by substitution share one suffix, as do the four manifestation types.
  switch (tpEvento) {
    case teCCe: return lote + "-cce.xml";
    case teCancelamento:
    case teCancSubst: return lote + "-can-eve.xml";
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada: return lote + "-man-des.xml";
    case teEPECNFe: return chave + "-ped-epec.xml";
    case tePedProrrog1:
    case tePedProrrog2: return chave + "-ped-prorr.xml";
    case teCanPedProrrog1:
    case teCanPedProrrog2: return chave + "-can-prorr.xml";
    case teComprEntregaNFe: return chave + "-comp-entr.xml";
    case teCancComprEntregaNFe: return chave + "-can-entr.xml";
    case teAtorInteressadoNFe: return chave + "-ator-inter.xml";
    default: throw EventoException("Obter nome do arquivo de Evento não Implementado!");
  }
}

}  // namespace fiscal::webservices
