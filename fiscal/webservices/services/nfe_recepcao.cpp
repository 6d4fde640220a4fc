/*
 * Packs the component's signed notes into one enviNFe batch and turns the answer into a receipt
 * number or a protocol applied to its note. InicializarServico fixes FVersaoDF first, because the
 * address, the service names, the message and the reading of the reply depend on it.
 * TratarResposta follows leituraSincrona: one way reads FNFeRetornoSincrono and goes on to
 * aplicarProtocolo, the other reads FNFeRetorno and keeps the receipt. Both fill the same F
 * fields, so the accessors serve either mode. The note collection is held by reference and must
 * outlive the service.
 */
#include "fiscal/webservices/services/nfe_recepcao.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/entidades_html.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/webservices/services/endereco_lote.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "fiscal/webservices/services/protocolo_nota.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

// Put only before a zipped batch, which is a document of its own once unpacked. A plain batch
// travels inside the SOAP envelope, where a declaration in the middle would be malformed.
constexpr const char *kDeclaracao =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

} // namespace

std::string CompactarGZipBase64(const std::string &bytes) {
  z_stream z{};
  // 15 + 16: a gzip wrapper around the deflate stream.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throw EFyxoDFeException("Erro ao compactar os dados");
  // The bound is the worst case for the settings given to deflateInit2, so it is asked for after
  // that call, and a single deflate with Z_FINISH has room to complete.
  std::string saida(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  // The cast only satisfies zlib's non-const input pointer; deflate reads these bytes and does not
  // write them.
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef *>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int rc = deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  // The stream is released before the result is tested, so the throw below leaks nothing.
  deflateEnd(&z);
  if (rc != Z_STREAM_END)
    throw EFyxoDFeException("Erro ao compactar os dados");
  return EncodeBase64(saida);
}

NFeRecepcao::NFeRecepcao(FyxoNFe &AOwner, NotasFiscais &ANotasFiscais)
    : NFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {
  NFeRecepcao::Clear();
}

std::string NFeRecepcao::Lote() const { return platform::trim(FLote); }
std::string NFeRecepcao::Recibo() const { return platform::trim(FRecibo); }

void NFeRecepcao::Clear() {
  NFeWebService::Clear();
  FPStatus = stNFeRecepcao;
  FPLayout = LayNfeRecepcao;
  ArqEnv = "env-lot";
  ArqResp = "rec";
  Fversao.clear();
  FTMed = 0;
  FverAplic.clear();
  FcStat = 0;
  FxMotivo.clear();
  FRecibo.clear();
  FdhRecbto = {};
  FProtocolo.clear();
  FRespostaLegivel = false;
  FChaveDoProtocolo.clear();
  FTpAmb = FPConfiguracoesNFe().WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe().WebServices().UFCodigo();
  // New readers drop all that an earlier reply left, and any reference into the old ones ends
  // here. As the constructor calls Clear, the accessors and the log can use them without a null
  // test.
  FNFeRetornoSincrono = std::make_unique<RetConsSitNFe>(VersaoServico);
  FNFeRetorno = std::make_unique<RetEnvNFe>();
}

void NFeRecepcao::InicializarServico() {
  auto &conf = FPConfiguracoesNFe();
  const int quantidade = FNotasFiscais.Count();
  if (conf.Geral().ModeloDF() == moNFCe) {
    // An NFC-e always goes alone and synchronously.
    Sincrono = true;
    if (quantidade > 1)
      GerarException("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) "
                     "excedido. Quantidade atual: " +
                     std::to_string(quantidade));
  } else if (quantidade > 50) {
    // Fifty notes still pass; the fifty-first is reported.
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) "
                   "excedido. Quantidade atual: " +
                   std::to_string(quantidade));
  }

  if (quantidade > 0) {
    bool ok = false;
    // The first note sets the version for the whole batch; the configured version counts only when
    // there are no notes.
    FVersaoDF = DblToVersaoDF(ok, FNotasFiscais.Items(0).NFe().infNFe.Versao);
  } else {
    FVersaoDF = conf.Geral().VersaoDF();
  }

  // Taken before the base call and put back after it, so the header name of a batch below 4.00
  // does not depend on what the base does to the field.
  const std::string cabecalho = HeaderElement;
  NFeWebService::InicializarServico();
  // The batch's own version decides whether the SOAP header is written.
  HeaderElement = FVersaoDF >= ve400 ? std::string() : cabecalho;
}

void NFeRecepcao::DefinirURL() {
  EnderecoLote e = enderecoDoLote(NFeOwner(), FNotasFiscais, FVersaoDF, LayNfeAutorizacao, LayNfeRecepcao);
  // Until a reply is read, state and environment tell which authority is being addressed. They are
  // copied before the address is moved away.
  FcUF = e.cUF;
  FTpAmb = e.tpAmb;
  AdotarEnderecoLote(std::move(e));
}

void NFeRecepcao::DefinirServicoEAction() {
  if (FPLayout == LayNfeRecepcao) {
    // The older reception layout and versions below 4.00 use fixed names over whatever the lookup
    // found; from 4.00 on the found names win.
    Servico = GetUrlWsd() + "NfeRecepcao2";
    SoapAction = Servico;
  } else if (FVersaoDF < ve400) {
    Servico = GetUrlWsd() + "NfeAutorizacao";
    SoapAction = Servico;
  } else {
    if (Servico.empty())
      Servico = GetUrlWsd() + "NFeAutorizacao4";
    if (SoapAction.empty())
      SoapAction = Servico + "/nfeAutorizacaoLote";
  }
  if (Zipado) {
    // Added once the action is settled: "NfeAutorizacao" becomes "NfeAutorizacaoLoteZip" below
    // 4.00, and "nfeAutorizacaoLote" becomes "nfeAutorizacaoLoteZIP" from 4.00 on.
    SoapAction += FVersaoDF < ve400 ? "LoteZip" : "ZIP";
    BodyElement = "nfeDadosMsgZip";
  } else {
    BodyElement = "nfeDadosMsg";
  }
}

void NFeRecepcao::DefinirDadosMsg() {
  std::string sincronismo;
  // One of the three conditions is enough. The tag is left out only for a batch that is not NFC-e,
  // is below 3.10 and goes to the older reception layout.
  if (FPLayout == LayNfeAutorizacao ||
      FPConfiguracoesNFe().Geral().ModeloDF() == moNFCe || FVersaoDF >= ve310)
    sincronismo =
        std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";

  std::string notas;
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    // Cut from the signed text as it stands, so the signature still covers
    // every byte sent.
    const fiscal::XmlOriginal assinado(FNotasFiscais.Items(i).XMLAssinado());
    const fiscal::XmlOriginal::Elemento *nfe = assinado.primeiro("NFe");
    if (!nfe)
      GerarException("A nota " + std::to_string(i + 1) +
                     " do lote não tem o XML assinado (elemento NFe)");
    notas += assinado.original(nfe);
  }

  // The schema fixes this sequence: batch number, synchronism tag, then the notes.
  DadosMsg = "<enviNFe xmlns=\"" + std::string(nfe::kNFeNamespace) +
             "\" versao=\"" + VersaoServico + "\"><idLote>" + FLote +
             "</idLote>" + sincronismo + notas + "</enviNFe>";
  if (Zipado)
    DadosMsg = CompactarGZipBase64(kDeclaracao + DadosMsg);

  // Measured after zipping and without the SOAP envelope. 512000 bytes pass; 512001 are refused,
  // and the message then says 500 because the division drops the remainder.
  if (DadosMsg.size() > kTamanhoMaximoDados)
    GerarException(
        "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
        std::to_string(DadosMsg.size() / 1024) + " Kbytes");
  // A receipt left from an earlier run would otherwise be taken by GerarPrefixoArquivo as the file
  // prefix of this one.
  FRecibo.clear();
}

bool NFeRecepcao::leituraSincrona() {
  // The caller's wish is not enough: below 3.10 an NF-e batch is answered with a receipt even when
  // Sincrono is set.
  return Sincrono && (FPConfiguracoesNFe().Geral().ModeloDF() == moNFCe ||
                      FVersaoDF >= ve310);
}

bool NFeRecepcao::TratarResposta() {
  RetWS = ExtrairConteudo(RetornoWS,
                          {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult",
                           "nfeAutorizacaoLoteZipResult", "nfeResultMsg",
                           "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
  VerificarSemResposta();

  if (leituraSincrona()) {
    // The reply is read as it came, under the root it has.
    RetConsSitNFe &ret = *FNFeRetornoSincrono;
    ret.XmlRetorno = RetWS;
    // The second root is tried only when the first cannot be read, and a reply without a positive
    // status counts as unreadable.
    FRespostaLegivel =
        (ret.LerXml("retEnviNFe") || ret.LerXml("retConsReciNFe")) &&
        ret.cStat > 0;

    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FdhRecbto = ret.dhRecbto;
    FcUF = ret.cUF;
    FRecibo = ret.nRec;
    const ProcDFe &prot = ret.protNFe;
    // The note's own status goes before the batch's: batch 104 with protocol 100 gives 100, while
    // a batch refused without a protocol shows its own status. cStatDoLoteSincrono still returns
    // the batch's.
    FcStat = prot.cStat > 0 ? prot.cStat : ret.cStat;
    FxMotivo = !prot.xMotivo.empty() ? prot.xMotivo : ret.xMotivo;
    Msg = FxMotivo;

    FChaveDoProtocolo = platform::onlyDigits(prot.chDFe);
    // An authorising protocol counts only for the note of the batch whose key
    // it names: one naming another note leaves this batch's outcome open, and
    // so does one without its protocol number.
    bool resultado = ret.cStat == 104 &&
                     NFeOwner().CstatProcessado(prot.cStat) &&
                     !prot.nProt.empty();
    if (resultado) {
      // Stored before the key is matched, so it stays filled even when no note has that key and
      // the run returns false.
      FProtocolo = prot.nProt;
      resultado = aplicarProtocolo(prot.chDFe);
    } else if (ret.cStat == 104 && prot.cStat > 0 &&
               !NFeOwner().CstatProcessado(prot.cStat)) {
      // A refusal is told on its note too, so every caller reads it in one place.
      if (NotaFiscal *nota = protocolo::NotaDaChave(FNotasFiscais, prot.chDFe)) {
        // Just the status and reason are written; the note's protocol number and protocol XML are
        // not touched.
        nota->NFe().procNFe.cStat = prot.cStat;
        nota->NFe().procNFe.xMotivo = prot.xMotivo;
      }
    }
    return resultado;
  }

  RetEnvNFe &ret = *FNFeRetorno;
  // A result delivered as escaped text becomes markup again; one delivered as
  // markup keeps its own references, so it still parses.
  ret.Leitor.setArquivo(DecodificarResultadoXML(RetWS));
  FRespostaLegivel = ret.LerXml() && ret.cStat > 0;
  Fversao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FxMotivo = ret.xMotivo;
  FcUF = ret.cUF;
  FdhRecbto = ret.infRec.dhRecbto;
  FTMed = ret.infRec.tMed;
  Msg = ret.xMotivo;
  FRecibo = ret.infRec.nRec;
  // 103 says only that the batch was received. Whether its notes were authorised comes later, from
  // a query with FRecibo.
  return FcStat == 103;
}

bool NFeRecepcao::aplicarProtocolo(const std::string &ChaveNFe) {
  NotaFiscal *nota = protocolo::NotaDaChave(FNotasFiscais, ChaveNFe);
  if (!nota || platform::onlyDigits(ChaveNFe).empty())
    return false;
  FyxoNFe &c = NFeOwner();
  const RetConsSitNFe &ret = *FNFeRetornoSincrono;
  const ProcDFe &prot = ret.protNFe;
  // Checked before the note's record is written, so an exception raised here leaves the record as
  // it was.
  protocolo::VerificarDigest(c, *nota, prot.digVal, nota->NumID());

  nfe::ProcNFe &registro = nota->NFe().procNFe;
  registro.cStat = prot.cStat;
  // Environment and application version are taken from the batch reply, the other values from the
  // protocol inside it.
  registro.tpAmb = ret.tpAmb;
  registro.verAplic = ret.verAplic;
  registro.chNFe = prot.chDFe;
  registro.dhRecbto = prot.dhRecbto;
  registro.nProt = prot.nProt;
  registro.digVal = prot.digVal;
  registro.xMotivo = prot.xMotivo;
  registro.cMsg = prot.cMsg;
  registro.xMsg = prot.xMsg;
  registro.XML_prot = ret.XMLprotNFe;

  // The processed document joins the signed text with the protocol as received, and has to be
  // built before the note is saved.
  protocolo::MontarNFeProc(c, *nota, nota->XMLAssinado(), ret.XMLprotNFe,
                           VersaoServico);
  protocolo::SalvarNotaProcessada(c, *nota);
  return true;
}

// Also changes ArqResp. A synchronous reply is filed as pro-rec under its receipt, or as pro-lot
// under the batch number if it has none; an asynchronous one keeps the "rec" set by Clear. Since
// DefinirDadosMsg empties the receipt, the prefix can differ before and after the reply is read.
std::string NFeRecepcao::GerarPrefixoArquivo() {
  if (!Sincrono)
    return Lote();
  if (!Recibo().empty()) {
    ArqResp = "pro-rec";
    return Recibo();
  }
  ArqResp = "pro-lot";
  return Lote();
}

std::string NFeRecepcao::GerarMsgLog() {
  using resposta::LinhaLog;
  if (Sincrono) {
    const RetConsSitNFe &r = *FNFeRetornoSincrono;
    return LinhaLog("Versão Layout", r.versao) +
           LinhaLog("Ambiente", TpAmbToStr(r.tpAmb)) +
           LinhaLog("Versão Aplicativo", r.verAplic) +
           LinhaLog("Status Código", std::to_string(r.protNFe.cStat)) +
           LinhaLog("Status Descrição", r.protNFe.xMotivo) +
           LinhaLog("UF", CUFtoUF(r.cUF)) +
           LinhaLog("dhRecbto", resposta::DataHoraLog(r.dhRecbto)) +
           LinhaLog("chNFe", r.chNfe);
  }
  // This reply carries no protocol, so the receipt and the mean processing time are logged in
  // place of a note key.
  const RetEnvNFe &r = *FNFeRetorno;
  return LinhaLog("Versão Layout", r.versao) +
         LinhaLog("Ambiente", TpAmbToStr(r.tpAmb)) +
         LinhaLog("Versão Aplicativo", r.verAplic) +
         LinhaLog("Status Código", std::to_string(r.cStat)) +
         LinhaLog("Status Descrição", r.xMotivo) +
         LinhaLog("UF", CUFtoUF(r.cUF)) + LinhaLog("Recibo", r.infRec.nRec) +
         LinhaLog("Recebimento", resposta::DataHoraLog(r.infRec.dhRecbto)) +
         LinhaLog("Tempo Médio", std::to_string(r.infRec.tMed));
}

void NFeRecepcao::DefinirDadosIntegrador() {
  NFeWebService::DefinirDadosIntegrador();
  if (!NFeOwner().Integrador()) return;
  // Has to come before the note's data, which overrides the version given here.
  DefinirMetodoIntegrador("NfeAutorizacaoLote12", VersaoDFToStr(FPConfiguracoesNFe().Geral().VersaoDF()));
  // The batch's own version, from its first note, replaces the configured one.
  if (FNotasFiscais.Count() > 0) DefinirDadosNotaIntegrador(FNotasFiscais.Items(0).NFe());
}

} // namespace fiscal::webservices
