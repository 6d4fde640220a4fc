/*
 * Answers questions about an event from its type and key: which authority it is for, which code it
 * has and how it is described. The answers are computed on each call from tpEvento, chNFe and
 * FcOrgao, so a change to those fields shows at once and nothing is cached. One private table of
 * short descriptions serves both the per-event description and the longer static one, which falls
 * back on it. Types or keys that give no answer yield 0, an empty string or a fixed text instead
 * of an exception.
 */
#include "fiscal/webservices/events/inf_evento.h"

#include <cctype>

namespace fiscal::webservices {

// The adjacent literals join into one string, so the blank that ends a piece is what separates its
// last word from the next piece.
const char* const DetEvento::kCondUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 "
    "e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// An empty Value selects the standard text, so the condition text cannot be blanked through this
// setter.
void DetEvento::setxCondUso(const std::string& Value) { FCondUso = Value.empty() ? kCondUsoCCe : Value; }

// A code set explicitly wins. Otherwise the first two digits of the key are used: a key starting
// with "35" gives 3 * 10 + 5 = 35. A key that is too short or does not start with two digits gives
// 0.
int InfEvento::getcOrgao() const {
  if (FcOrgao != 0) return FcOrgao;
  // The length test comes first so that the index accesses are valid, and the cast is needed
  // because std::isdigit is undefined for negative char values.
  if (chNFe.size() < 2 || !std::isdigit(static_cast<unsigned char>(chNFe[0])) ||
      !std::isdigit(static_cast<unsigned char>(chNFe[1])))
    return 0;
  return (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
}

std::string InfEvento::getTipoEvento() const {
  try {
    return TpEventoToStr(tpEvento);
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

// The empty default matters: DescricaoTipoEvento tests for it to decide that a type has no
// description.
const char* descricaoCurta(TpcnTpEvento t) {
  switch (t) {
    case teCCe: return "Carta de Correcao";
    case teCancelamento: return "Cancelamento";
    case teManifDestConfirmacao: return "Confirmacao da Operacao";
    case teManifDestCiencia: return "Ciencia da Operacao";
    case teManifDestDesconhecimento: return "Desconhecimento da Operacao";
    case teManifDestOperNaoRealizada: return "Operacao nao Realizada";
    case teEncerramento: return "Encerramento";
    case teEPEC: return "EPEC";
    case teInclusaoCondutor: return "Inclusao Condutor";
    case teMultiModal: return "Registro Multimodal";
    case teRegistroPassagem: return "Registro de Passagem";
    case teRegistroPassagemBRId: return "Registro de Passagem BRId";
    case teEPECNFe: return "EPEC";
    case teRegistroCTe: return "CT-e Autorizado para NF-e";
    case teRegistroPassagemNFeCancelado: return "Registro de Passagem para NF-e Cancelado";
    case teRegistroPassagemNFeRFID: return "Registro de Passagem para NF-e RFID";
    case teCTeCancelado: return "CT-e Cancelado";
    case teMDFeCancelado:
    case teMDFeCancelado2: return "MDF-e Cancelado";
    case teVistoriaSuframa: return "Vistoria SUFRAMA";
    case tePedProrrog1:
    case tePedProrrog2: return "Pedido de Prorrogacao";
    case teCanPedProrrog1:
    case teCanPedProrrog2: return "Cancelamento de Pedido de Prorrogacao";
    case teEventoFiscoPP1:
    case teEventoFiscoPP2:
    case teEventoFiscoCPP1:
    case teEventoFiscoCPP2: return "Evento Fisco";
    case teRegistroPassagemNFe: return "Registro de Passagem NF-e";
    case teConfInternalizacao: return "Confirmacao de Internalizacao da Mercadoria na SUFRAMA";
    case teCTeAutorizado: return "CT-e Autorizado";
    case teMDFeAutorizado:
    case teMDFeAutorizado2: return "MDF-e Autorizado";
    case teComprEntrega: return "Comprovante de Entrega do CT-e";
    case teCancSubst: return "Cancelamento por substituicao";
    case teComprEntregaNFe: return "Comprovante de Entrega da NF-e";
    case teCancComprEntregaNFe: return "Cancelamento Comprovante de Entrega da NF-e";
    case teAtorInteressadoNFe: return "Ator interessado na NF-e";
    case teInsucessoEntregaNFe: return "Insucesso na Entrega da NF-e";
    case teCancInsucessoEntregaNFe: return "Cancelamento Insucesso na Entrega da NF-e";
    case teConcFinanceira: return "ECONF";
    case teCancConcFinanceira: return "Cancelamento Conciliação Financeira";
    default: return "";
  }
}

}  // namespace

std::string InfEvento::getDescEvento() const { return descricaoCurta(tpEvento); }

// Types with a wording of their own are answered by the switch, the others by the short table.
// teCancSubst, for example, has no case here and yields "Cancelamento por substituicao", while
// teNaoMapeado is in neither and yields "Não Definido".
std::string InfEvento::DescricaoTipoEvento(TpcnTpEvento TipoEvento) {
  switch (TipoEvento) {
    case teCCe: return "CARTA DE CORREÇÃO ELETRÔNICA";
    case teCancelamento: return "CANCELAMENTO DE NF-e";
    case teManifDestConfirmacao: return "CONFIRMAÇÃO DA OPERAÇÃO";
    case teManifDestCiencia: return "CIÊNCIA DA OPERAÇÃO";
    case teManifDestDesconhecimento: return "DESCONHECIMENTO DA OPERAÇÃO";
    case teManifDestOperNaoRealizada: return "OPERAÇÃO NÃO REALIZADA";
    case teEncerramento: return "ENCERRAMENTO";
    case teInclusaoCondutor: return "INCLUSAO CONDUTOR";
    case teMultiModal: return "REGISTRO MULTIMODAL";
    case teRegistroPassagem: return "REGISTRO DE PASSAGEM";
    case teRegistroPassagemBRId: return "REGISTRO DE PASSAGEM BRId";
    case teRegistroPassagemNFe: return "REGISTRO DE PASSAGEM NF-e";
    case teEPEC:
    case teEPECNFe: return "EPEC";
    default: break;
  }
  const std::string curta = descricaoCurta(TipoEvento);
  return curta.empty() ? "Não Definido" : curta;
}

}  // namespace fiscal::webservices
