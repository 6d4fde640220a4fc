/*
 * Builds the inputs shared by the event tests and takes event messages apart as plain text. Chave
 * makes a key, Preencher puts it into an event together with data for its type, and
 * TiposComDetalhe lists the types that have such data. From a written envEvento, Eventos cuts out
 * the evento elements, and AssinarEventos signs them one by one and rebuilds the message.
 * DetalheAvulso and SchemaDetalhe pair one event's detail with the schema it is checked against.
 */
#include "tests/fiscal/webservices/events/eventos_teste.h"

#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/tp_evento.h"

namespace eventostest {

std::string Chave(int modelo, int serie, int numero, int uf, const std::string& cnpj) {
  // The date and the two constants are the same in each key, so the keys of one test differ just
  // by the arguments: Chave(55, 1, 1) and Chave(55, 1, 2) differ in the note number and what is
  // derived from it.
  return GerarChaveAcesso(uf, platform::DateTime(2024, 5, 10), cnpj, serie, numero, 1, 12345678, modelo);
}

const std::vector<TpcnTpEvento>& TiposComDetalhe() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Each type here has a case in Preencher; one added without a case would get an empty
  // detail.
  static const std::vector<TpcnTpEvento> tipos = {
      teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia, teManifDestDesconhecimento,
      teManifDestOperNaoRealizada, teEPECNFe, tePedProrrog1, tePedProrrog2, teCanPedProrrog1, teCanPedProrrog2,
      teCancSubst, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe, teInsucessoEntregaNFe,
      teCancInsucessoEntregaNFe, teConcFinanceira, teCancConcFinanceira};
  return tipos;
}

// Expects a freshly made event: the detail lists are appended to and nothing left from an earlier
// type is cleared.
void Preencher(InfEvento& evento, TpcnTpEvento tipo, const std::string& chave) {
  evento.tpAmb = taHomologacao;
  evento.CNPJ = kCnpjEmpresa;
  evento.chNFe = chave;
  evento.dhEvento = platform::DateTime(2024, 5, 17, 10, 30, 0);
  evento.tpEvento = tipo;
  evento.nSeqEvento = 1;
  evento.versaoEvento = "1.00";
  DetEvento& d = evento.detEvento;
  d.verAplic = "Vondrel 1.0";
  const std::string protocolo = "135240000000001";
  // Cases that do not call setcOrgao leave the authority to be read from the key, which gives 35
  // for the default one.
  switch (tipo) {
    case teCCe:
      d.xCorrecao = "Endereco de entrega: Rua das Flores, 100";
      // The empty text is deliberate: the setter replaces it with the legal conditions of use.
      d.setxCondUso("");
      break;
    case teCancelamento:
      d.nProt = protocolo;
      d.xJust = "Pedido cancelado pelo cliente";
      break;
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
      evento.setcOrgao(91);
      break;
    case teManifDestOperNaoRealizada:
      evento.setcOrgao(91);
      d.xJust = "Mercadoria devolvida na portaria";
      break;
    case teEPECNFe:
      evento.setcOrgao(91);
      d.cOrgaoAutor = 35;
      d.dhEmi = platform::DateTime(2024, 5, 17, 9, 0, 0);
      d.tpNF = tnSaida;
      d.IE = "110042490114";
      d.dest.UF = "SP";
      d.dest.CNPJCPF = "11444777000161";
      d.dest.IE = "110042490114";
      d.vNF = platform::Currency::fromDouble(150.5);
      d.vICMS = platform::Currency::fromDouble(27.09);
      d.vST = platform::Currency::fromDouble(0);
      break;
    case tePedProrrog1:
    case tePedProrrog2:
      d.nProt = protocolo;
      d.itemPedido.New().numItem = 1;
      // Items(0) is the entry just added only because the list was empty before.
      d.itemPedido.Items(0).qtdeItem = platform::Currency::fromDouble(2.5);
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      // An event's Id is "ID", the type code, the key and a two-digit sequence number, here 111500
      // and 01.
      d.idPedidoCancelado = "ID111500" + chave + "01";
      d.nProt = protocolo;
      break;
    case teCancSubst:
      d.cOrgaoAutor = 35;
      d.verAplic = "Vondrel 1.0";
      d.nProt = protocolo;
      d.xJust = "Cupom substituido por outro";
      d.chNFeRef = Chave(65, 1, 2);
      break;
    case teComprEntregaNFe:
      evento.setcOrgao(91);
      d.cOrgaoAutor = 35;
      d.dhEntrega = platform::DateTime(2024, 5, 17, 8, 0, 0);
      d.nDoc = "52998224725";
      d.xNome = "Maria da Silva";
      d.latGPS = -23.55052;
      d.longGPS = -46.633308;
      d.hashComprovante = "MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=";
      d.dhHashComprovante = platform::DateTime(2024, 5, 17, 8, 1, 0);
      break;
    case teCancComprEntregaNFe:
      evento.setcOrgao(91);
      d.cOrgaoAutor = 35;
      d.nProtEvento = protocolo;
      break;
    case teAtorInteressadoNFe:
      evento.setcOrgao(91);
      d.cOrgaoAutor = 35;
      d.tpAutor = taEmpresaEmitente;
      d.autXML.New().CNPJCPF = "11444777000161";
      d.tpAutorizacao = taPermite;
      break;
    case teInsucessoEntregaNFe:
      evento.setcOrgao(92);
      d.cOrgaoAutor = 92;
      d.dhTentativaEntrega = platform::DateTime(2024, 5, 17, 8, 0, 0);
      d.nTentativa = 1;
      d.tpMotivo = tmRecusa;
      d.hashTentativaEntrega = "MTIzNDU2Nzg5MDEyMzQ=";
      d.UF = "SP";
      break;
    case teCancInsucessoEntregaNFe:
      evento.setcOrgao(92);
      d.cOrgaoAutor = 92;
      d.nProtEvento = protocolo;
      break;
    case teConcFinanceira: {
      evento.setcOrgao(91);
      auto& pag = d.detPag.New();
      pag.indPag = ipVista;
      pag.tPag = fpPagamentoInstantaneo;
      pag.vPag = platform::Currency::fromDouble(150.5);
      pag.dPag = platform::Date(2024, 5, 16);
      break;
    }
    case teCancConcFinanceira:
      evento.setcOrgao(91);
      d.nProtEvento = protocolo;
      break;
    // Types without a case keep the common fields alone, which the tests use to provoke a schema
    // failure.
    default:
      break;
  }
}

std::vector<std::string> Eventos(const std::string& xml) {
  std::vector<std::string> r;
  // The space after the name keeps longer element names from matching; an opening tag without
  // attributes is not found either.
  for (size_t de = xml.find("<evento "); de != std::string::npos; de = xml.find("<evento ", de + 1)) {
    const size_t fim = xml.find("</evento>", de);
    if (fim == std::string::npos) break;
    // 9 is the length of "</evento>", so the closing tag is included.
    r.push_back(xml.substr(de, fim + 9 - de));
  }
  return r;
}

std::string AssinarEventos(const std::string& envEvento, DFeSSL& ssl) {
  // The message must hold at least one evento; what precedes the first is kept as it stands, and
  // text between events is dropped.
  const size_t inicio = envEvento.find("<evento ");
  std::string r = envEvento.substr(0, inicio);
  for (const auto& e : Eventos(envEvento)) {
    std::string assinado = ssl.Assinar(e, "evento", "infEvento");
    const size_t decl = assinado.find("?>");
    // A declaration is allowed only at the start of a document, so one put before a signed event
    // has to go before the pieces are joined.
    if (assinado.rfind("<?xml", 0) == 0 && decl != std::string::npos) assinado.erase(0, decl + 2);
    r += assinado;
  }
  return r + "</envEvento>";
}

std::string DetalheAvulso(const std::string& evento, const std::string& versao) {
  const size_t de = evento.find("<detEvento");
  // The original opening tag is skipped whole, attributes included, so versao comes from the
  // argument and not from the event.
  const size_t abre = evento.find('>', de);
  const size_t fim = evento.find("</detEvento>", abre);
  return "<detEvento versao=\"" + versao + "\" xmlns=\"" + kNs + "\">" + evento.substr(abre + 1, fim - abre - 1) +
         "</detEvento>";
}

std::string Schemas(const std::string& arquivo) { return std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/" + arquivo; }

std::string SchemaDetalhe(TpcnTpEvento tipo, const std::string& modelo) {
  std::string nome = "e" + TpEventoToStr(tipo);
  // EPEC has one schema per model: code 110140 gives e110140NFCe_v1.00.xsd for "65" and
  // e110140NFe_v1.00.xsd for any other value.
  if (tipo == teEPECNFe) nome += modelo == "65" ? "NFCe" : "NFe";
  return Schemas(nome + "_v1.00.xsd");
}

}  // namespace eventostest
