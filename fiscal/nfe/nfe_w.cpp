// The document frame of the NF-e writer: the access key and Id, the nfeProc, NFe and infNFe
// elements, the order of the infNFe groups, infNFeSupl, the signature and the protocol.

#include "fiscal/nfe/nfe_w.h"

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/layout_txt.h"
#include "fiscal/nfe/nfe_w_grupos.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

// The emission type's layout code as the number the key carries.
int codigoTipoEmissao(TpcnTipoEmissao tpEmis) {
  // Runs while the arguments of the access key are being prepared, so the exception leaves
  // GerarXml before any element is written.
  const std::string codigo = TpEmisToStr(tpEmis);
  const auto numero = platform::parseInt(codigo);
  if (!numero) throw EFyxoDFeException("'" + codigo + "' não é um valor inteiro válido");
  return static_cast<int>(*numero);
}

}  // namespace

namespace nfew {

// The order of these calls is the order of the elements inside infNFe, which the layout's schema
// fixes, so a new group must be inserted at its schema position. GerarXml writes the infNFe tags
// around this call.
void GerarInfNFe(ContextoNFeW& c) {
  const nfe::NFe& n = c.nfe;
  GerarIde(c);
  GerarEmit(c);
  if (!platform::trim(n.Avulsa.CNPJ).empty()) GerarAvulsa(c);
  // Only an NFC-e may go without a recipient. Model 65 with no CNPJCPF, no idEstrangeiro and state
  // SP skips GerarDest; the same note with state EX, or as model 55, still calls it.
  const bool semDestinatario = n.Dest.CNPJCPF.empty() && n.Dest.idEstrangeiro.empty() &&
                               n.Dest.EnderDest.UF != "EX" && n.Ide.modelo == 65;
  if (!semDestinatario) GerarDest(c);
  if (!platform::trim(n.Retirada.xLgr).empty()) GerarRetirada(c);
  if (!platform::trim(n.Entrega.xLgr).empty()) GerarEntrega(c);
  GerarautXML(c);
  GerarDet(c);
  GerarTotal(c);
  GerarTransp(c);
  GerarCobr(c);
  // In layout 3.10 a model 65 note gets payments and a model 55 note does not; in 4.00 both do,
  // and in 2.00 neither does.
  if ((c.v(3.0) && n.Ide.modelo != 55) || c.v(4.0)) Gerarpag(c);
  if (c.v(4.0)) GerarInfIntermed(c);
  GerarInfAdic(c);
  GerarExporta(c);
  GerarCompra(c);
  GerarCana(c);
  if (c.v(4.0) && !n.infRespTec.CNPJ.empty()) GerarinfRespTec(c);
  GerarAgropecuario(c);
}

}  // namespace nfew

// The tree is held by reference and must outlive the writer. Its version and data are read in
// GerarXml, so changes made after construction still count.
NFeW::NFeW(nfe::NFe& AOwner) : NFe(AOwner) {
  Gerador.setIgnorarTagNivel("|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
  Gerador.Opcoes.QuebraLinha = "|";
}

bool NFeW::GerarXml() {
  Gerador.ListaDeAlertas.clear();
  const std::string versao = platform::formatFixed(NFe.infNFe.Versao, 2);
  const std::string atributoVersao = AtributoXML("versao", versao);

  Ide& ide = NFe.Ide;
  const std::string& cnpj = NFe.Avulsa.CNPJ.empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
  FChaveNFe = GerarChaveAcesso(ide.cUF, ide.dEmi, cnpj, ide.serie, ide.nNF, codigoTipoEmissao(ide.tpEmis), ide.cNF,
                               ide.modelo, -1);
  // The key may contain a newly drawn code, so Id, cDV and cNF are all taken from the finished
  // key. This must come before GerarInfNFe, or the ide group could disagree with the Id.
  NFe.infNFe.ID = "NFe" + FChaveNFe;
  ide.cDV = ExtrairDigitoChaveAcesso(FChaveNFe);
  ide.cNF = ExtrairCodigoChaveAcesso(FChaveNFe);

  Gerador.LayoutArquivoTXT.clear();
  if (Opcoes.GerarTXTSimultaneamente) Gerador.setLayoutArquivoTXT(CarregarLayoutTXT(versao));
  // Output is appended as the document is written, so without this reset a second generation would
  // follow the text of the first.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ArquivoFormatoTXT.clear();

  // The context fixes the layout version and field kinds when it is built, and the group writers
  // see the key and CSRT only through it, so all of this must be set before GerarInfNFe.
  ContextoNFeW c(Gerador, NFe, Opcoes);
  c.ChaveNFe = FChaveNFe;
  c.IdCSRT = IdCSRT;
  c.CSRT = CSRT;

  // No XML declaration: the signed note is embedded in the sending batch as it is.
  const bool processada = !NFe.procNFe.nProt.empty();
  const std::string xmlns = AtributoXML("xmlns", kNFeNamespace);
  // The same flag opens nfeProc here and later writes the protocol and closes the element, so the
  // tags stay paired. NFe repeats the namespace, which keeps its opening tag the same with or
  // without the wrapper.
  if (processada) Gerador.wGrupo("nfeProc" + atributoVersao + xmlns);
  Gerador.wGrupo("NFe" + xmlns);
  Gerador.wGrupo("infNFe" + atributoVersao + AtributoXML("Id", NFe.infNFe.ID));
  nfew::GerarInfNFe(c);
  Gerador.wGrupo("/infNFe");

  const infNFeSupl& supl = NFe.infNFeSupl;
  if (!supl.qrCode.empty()) {
    Gerador.wGrupo("infNFeSupl");
    // An address with "?p=" is written bare; any other goes into a CDATA section, where an
    // ampersand between parameters is legal XML.
    const std::string qrCode = supl.qrCode.find("?p=") != std::string::npos
                                   ? supl.qrCode
                                   : "<![CDATA[" + supl.qrCode + "]]>";
    Gerador.wCampo(tcStr, "ZX02", "qrCode", 100, 600, kReq, qrCode, "Texto com o QR-Code impresso no DANFE NFC-e.",
                   false);
    // Written unformatted but escaped: an ampersand in the address must not break the document.
    if (c.v(4.0))
      Gerador.wCampo(tcStr, "ZX03", "urlChave", 21, 85, kReq, EscaparTextoXML(supl.urlChave),
                     "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
    Gerador.wGrupo("/infNFeSupl");
  }

  if (escreverAssinatura()) {
    Signature& s = NFe.signature;
    // The reference must name the Id of infNFe: "NFe" plus 44 digits yields "#NFe" plus the same
    // digits.
    s.URI = "#NFe" + platform::onlyDigits(NFe.infNFe.ID);
    s.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    s.GerarXML();
    Gerador.wTexto(s.Gerador.ArquivoFormatoXML);
  }
  Gerador.wGrupo("/NFe");

  if (processada) {
    gerarProtocolo(atributoVersao);
    Gerador.wGrupo("/nfeProc");
  }
  Gerador.gtAjustarRegistros(NFe.infNFe.ID);
  return Gerador.ListaDeAlertas.empty();
}

bool NFeW::escreverAssinatura() const {
  const Signature& s = NFe.signature;
  // A partly filled signature, say a digest without a certificate, is neither assinada nor
  // semAssinatura, so both conditional options leave it out and only taSempre writes it.
  const bool assinada = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
  const bool semAssinatura = s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();
  switch (Opcoes.GerarTagAssinatura) {
    case taSempre: return true;
    case taNunca: return false;
    case taSomenteSeAssinada: return assinada;
    case taSomenteParaNaoAssinada: return semAssinatura;
  }
  return false;
}

// The authorization protocol, appended as one string. Values are escaped, so a message text with
// an ampersand or "<" cannot break the document.
void NFeW::gerarProtocolo(const std::string& atributoVersao) {
  const ProcNFe& p = NFe.procNFe;
  const std::string UF = CUFtoUF(NFe.Ide.cUF);
  std::string dhRecbto;
  if (NFe.infNFe.Versao >= 3.1) {
    dhRecbto = platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", p.dhRecbto) + FusoParaEscrever(p.dhRecbto, UF);
  } else {
    // Below 3.10 the text carries no offset, so the time itself is moved from the system's zone to
    // the state's. With the state at -180 minutes and the system at -240, the difference is 60 and
    // 11:00 is written as 12:00.
    const ZonaSistema& zona = ZonaSistema::Local();
    const int diferenca = TimeZoneToMinutos(TimeZoneDaUF(UF)) - zona.OffsetMinutos(p.dhRecbto);
    dhRecbto = platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", p.dhRecbto.addSeconds(diferenca * 60LL));
  }
  // This text bypasses wCampo, so the protocol values get no size or occurrence checks and raise
  // no alerts.
  std::string t;
  t.reserve(512);
  t += "<protNFe";
  t += atributoVersao;
  t += "><infProt>";
  ElementoXMLAppend(t, "tpAmb", TpAmbToStr(p.tpAmb));
  ElementoXMLAppend(t, "verAplic", p.verAplic);
  ElementoXMLAppend(t, "chNFe", p.chNFe);
  ElementoXMLAppend(t, "dhRecbto", dhRecbto);
  ElementoXMLAppend(t, "nProt", p.nProt);
  ElementoXMLAppend(t, "digVal", p.digVal);
  ElementoXMLAppend(t, "cStat", std::to_string(p.cStat));
  ElementoXMLAppend(t, "xMotivo", p.xMotivo);
  // The two go out as a pair: a text with code 0 still writes cMsg as 0.
  if (p.cMsg > 0 || !p.xMsg.empty()) {
    ElementoXMLAppend(t, "cMsg", std::to_string(p.cMsg));
    ElementoXMLAppend(t, "xMsg", p.xMsg);
  }
  t += "</infProt></protNFe>";
  Gerador.wTexto(t);
}

// Uses the Id now in the tree, so call it after GerarXml; an empty Id gives just "-nfe.xml".
std::string NFeW::ObterNomeArquivo() const { return platform::onlyDigits(NFe.infNFe.ID) + "-nfe.xml"; }

}  // namespace fiscal::nfe
