/*
 * Reads a distribution reply on two levels: the outer XML gives the status and queue positions,
 * and each docZip inside is decoded, decompressed and parsed as an XML document of its own. The
 * element found in that document decides which record of the item is filled. Errors follow the
 * same split: a fault of the reply as a whole throws EFyxoDFeException, while a fault of one
 * document is written in that item's Erro and reading goes on. Leitor must hold the text before
 * LerXml runs.
 */
#include "fiscal/webservices/services/ret_dist_dfe_int.h"

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/leitor_campo.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/descompactar_http.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

const char* const kDeclaracao = R"(<?xml version="1.0" encoding="UTF-8"?>)";


// The decoded document: Base64, then gzip (a zlib stream or a ZIP archive is taken as well),
// never more than the limit.
std::string decodificar(std::string_view infZip) {
  const std::optional<std::string> bytes = DecodeBase64(infZip);
  if (!bytes) throw EFyxoDFeException("docZip não está em Base64");
  // An index past the end reads as 0, so the signature tests below work on data of any length.
  const auto b = [&](size_t i) { return i < bytes->size() ? static_cast<unsigned char>((*bytes)[i]) : 0u; };
  const bool gzip = b(0) == 0x1F && b(1) == 0x8B;
  const bool zip = b(0) == 'P' && b(1) == 'K' && b(2) == 3 && b(3) == 4;
  // A zlib header has 8 (deflate) in the low half of its first byte, and its two bytes as one
  // number are a multiple of 31: 0x78 0x9C is 30876 = 31 * 996. The size test matters because a
  // missing byte reads as 0: a lone 0xF8 would otherwise pass.
  const bool zlib = bytes->size() >= 2 && (b(0) & 0x0F) == 8 && (b(0) * 256 + b(1)) % 31 == 0;
  if (!gzip && !zip && !zlib) throw EFyxoDFeException("docZip não está compactado");
  std::string documento = UnZipHttpDoc(*bytes, RetDistDFeInt::kTamanhoMaximoDocumento);
  // The zlib test covers two bytes only, so plain data can match it by chance. Getting the same
  // bytes back shows that nothing was decompressed.
  if (!gzip && !zip && documento == *bytes)
    throw EFyxoDFeException("docZip não está compactado");
  return documento;
}

using resposta::XmlNode;
using Elemento = XmlOriginal::Elemento;

// Passes "no element" on as a null node, which lets the readers below take a group that may be
// absent.
XmlNode no(const Elemento* e) { return e ? e->no : nullptr; }
// The child of `pai` named `nome`; none when `pai` is none (XmlOriginal::filho would take the root).
const Elemento* filho(const XmlOriginal& doc, const Elemento* pai, std::string_view nome) {
  return pai ? doc.filho(nome, pai) : nullptr;
}

// A field is a child of its group; absent, it is empty (0, the zero date).
std::string texto(const Elemento* grupo, std::string_view nome) { return resposta::Texto(no(grupo), nome); }
int inteiro(const Elemento* grupo, std::string_view nome) { return resposta::Inteiro(no(grupo), nome); }
platform::DateTime dataHora(const Elemento* grupo, std::string_view nome) {
  return resposta::DataHora(no(grupo), nome);
}
platform::Currency valor(const Elemento* grupo, std::string_view nome) {
  // An absent amount is zero and never reaches the decimal conversion.
  const std::string v = texto(grupo, nome);
  return v.empty() ? platform::Currency{} : nfe::DecimalParaCurrency(v);
}
// CNPJ wins; CPF is read only when CNPJ is absent or blank.
std::string cnpjCpf(const Elemento* grupo) {
  std::string v = texto(grupo, "CNPJ");
  return v.empty() ? texto(grupo, "CPF") : v;
}

TpcnTipoAmbiente ambiente(const Elemento* grupo) {
  bool ok = false;
  const TpcnTipoAmbiente a = StrToTpAmb(ok, texto(grupo, "tpAmb"));
  return ok ? a : taProducao;
}

TpcnTpEvento tipoEvento(const Elemento* grupo, const std::string& familia) {
  bool ok = false;
  return StrToTpEventoDFe(ok, texto(grupo, "tpEvento"), familia);
}

// The NSU of the reply when it is one (digits only); otherwise none, so nothing moves past it.
std::string nsu(std::string v) {
  // One character that is not a digit drops the whole value: "000123" is kept with its zeros,
  // "12a" becomes empty.
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return {};
  return v;
}

// Only these four statuses decide the situation. Any other, including the 0 of an absent cStat,
// keeps the value passed in.
TSituacaoDFe situacaoPorStatus(int cStat, TSituacaoDFe atual) {
  switch (cStat) {
    case 100: return snAutorizado;
    case 101: return snCancelado;
    case 110: return snDenegado;
    case 132: return snEncerrado;
    default: return atual;
  }
}

}  // namespace

// Loading happens outside the try of LerXml, so an exception from it reaches the caller
// unconverted.
bool RetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
  Leitor.CarregarArquivo(CaminhoArquivo);
  return LerXml();
}

bool RetDistDFeInt::LerXml() {
  try {
    // Kept before parsing, so the text is still at hand when the reply is refused.
    XML = Leitor.Arquivo();
    // The reply as parsed: its fields are the root's children and its documents the docZip
    // elements of its loteDistDFeInt. A reply that is not a well-formed document is refused as a
    // whole.
    const XmlOriginal resposta(Leitor.Arquivo());
    if (!resposta.ok()) throw EFyxoDFeException("Documento incompleto: a resposta não é um XML bem formado");
    const Elemento* raiz = resposta.raiz();
    // A well-formed document of another kind returns false, while a malformed one throws: callers
    // have to handle both.
    if (raiz->nome != "retDistDFeInt") return false;
    versao = XmlOriginal::atributo(raiz, "versao").value_or("");
    tpAmb = ambiente(raiz);
    verAplic = texto(raiz, "verAplic");
    cStat = inteiro(raiz, "cStat");
    xMotivo = texto(raiz, "xMotivo");
    dhResp = dataHora(raiz, "dhResp");
    ultNSU = nsu(texto(raiz, "ultNSU"));
    maxNSU = nsu(texto(raiz, "maxNSU"));

    const Elemento* lote = resposta.filho("loteDistDFeInt", raiz);
    size_t decodificados = 0;
    // A reply without loteDistDFeInt gives an empty list and still counts as a good read.
    for (const Elemento* zip : lote ? resposta.filhos("docZip", lote) : std::vector<const Elemento*>{}) {
      // Too many documents refuse the reply instead of cutting it short; the items added before
      // the throw remain in docZip_.
      if (docZip_.size() >= kMaximoDocumentos)
        throw EFyxoDFeException("Resposta com mais de " + std::to_string(kMaximoDocumentos) + " documentos");
      // Added before decoding, so a document that fails still appears with its NSU and its reason.
      auto& item = *docZip_.emplace_back(std::make_unique<DocZipCollectionItem>());
      item.NSU = XmlOriginal::atributo(zip, "NSU").value_or("");
      item.InfZip = XmlOriginal::conteudo(zip).value_or("");
      // A document that fails on its own is skipped with its reason; the others are still read,
      // so one bad document never holds the queue back.
      std::string documento;
      try {
        item.schema = StrToSchemaDFe(XmlOriginal::atributo(zip, "schema").value_or(""));
        documento = decodificar(item.InfZip);
      } catch (const std::exception& e) {
        item.Erro = e.what();
        continue;
      }
      // The documents together past the limit: the reply as a whole is refused.
      decodificados += documento.size();
      // This check sits between the two inner try blocks on purpose: inside either one, its
      // exception would become the error of a single item and the loop would carry on
      // decompressing.
      if (decodificados > kTamanhoMaximoDocumentos)
        throw EFyxoDFeException("Documentos da resposta maiores que o limite de " +
                                std::to_string(kTamanhoMaximoDocumentos) + " bytes");
      try {
        lerDocumento(item, std::move(documento));
        // lerDocumento returns nothing; an empty item.XML is its sign that the text did not parse
        // or held no known element.
        if (item.XML.empty()) item.Erro = "documento ilegível ou de tipo desconhecido";
      } catch (const std::exception& e) {
        item.Erro = std::string("documento ilegível: ") + e.what();
        // lerDocumento sets XML before it reads the fields, so after an exception it must be
        // cleared or the item would look readable. Record fields filled by then stay.
        item.XML.clear();
      }
    }
  } catch (const EFyxoDFeException&) {
    // The reader's own errors pass unchanged; the next handler turns other standard exceptions
    // into the same type, keeping their message.
    throw;
  } catch (const std::exception& e) {
    throw EFyxoDFeException(e.what());
  }
  return true;
}

// Each document is parsed on its own; a field is the child of its group, and a group is where the
// layout puts it. A document that does not parse is of no kind.
void RetDistDFeInt::lerDocumento(DocZipCollectionItem& item, std::string documento) {
  const XmlOriginal doc(std::move(documento));
  if (!doc.ok()) return;
  // The element's own bytes carry no declaration, so one is put in front to make item.XML a
  // document by itself.
  const auto comDeclaracao = [&](const Elemento* e) { return kDeclaracao + std::string(doc.original(e)); };
  // For tpDFe "NFe" this is chNFe; the element names below are built from the same suffix.
  const std::string ch = "ch" + tpDFe;
  // Inside an event's detail the groups differ by event; its fields are found at any depth there.
  const auto noDetalhe = [&](const Elemento* det, std::string_view nome) {
    return platform::trim(doc.valor(nome, det).value_or(""));
  };

  // The four blocks of this method are independent tests, not alternatives: should a document hold
  // more than one of the elements, the last match sets item.XML.
  if (const Elemento* res = doc.primeiro("res" + tpDFe)) {
    item.XML = comDeclaracao(res);
    ResDFe& r = item.resDFe;
    r.chDFe = texto(res, ch);
    r.CNPJCPF = cnpjCpf(res);
    r.xNome = texto(res, "xNome");
    r.IE = texto(res, "IE");
    r.dhEmi = dataHora(res, "dhEmi");
    bool ok = false;
    const TpcnTipoNFe tp = StrToTpNF(ok, texto(res, "tpNF"));
    // An absent or unknown code leaves the record's default instead of storing the converter's
    // result for bad text.
    if (ok) r.tpNF = tp;
    r.vNF = valor(res, "vNF");
    r.digVal = texto(res, "digVal");
    r.dhRecbto = dataHora(res, "dhRecbto");
    r.nProt = texto(res, "nProt");
    const TSituacaoDFe sit = StrToSituacaoDFe(ok, texto(res, "cSit" + tpDFe));
    if (ok) r.cSitDFe = sit;
  }

  if (const Elemento* res = doc.primeiro("resEvento")) {
    item.XML = comDeclaracao(res);
    ResEvento& r = item.resEvento;
    r.cOrgao = inteiro(res, "cOrgao");
    r.CNPJCPF = cnpjCpf(res);
    r.chDFe = texto(res, ch);
    r.dhEvento = dataHora(res, "dhEvento");
    r.tpEvento = tipoEvento(res, tpDFe);
    r.nSeqEvento = static_cast<int8_t>(inteiro(res, "nSeqEvento"));
    r.xEvento = texto(res, "xEvento");
    r.dhRecbto = dataHora(res, "dhRecbto");
    r.nProt = texto(res, "nProt");
  }

  // Tries the names in order and takes the first found: for "CTe" these are cteProc, cteOSProc and
  // then GTVeProc, which does not depend on tpDFe.
  const Elemento* proc = doc.primeiro(platform::lower(tpDFe) + "Proc");
  if (!proc) proc = doc.primeiro(platform::lower(tpDFe) + "OSProc");
  if (!proc) proc = doc.primeiro("GTVeProc");
  if (proc) {
    item.XML = comDeclaracao(proc);
    ResDFe& r = item.resDFe;
    // The CT-e spells this element infCte, so the suffix cannot be used as it stands; for "NFe"
    // the rule gives infNFe.
    const std::string nomeInf = tpDFe == "CTe" ? "infCte" : "inf" + tpDFe;
    if (const Elemento* inf = doc.primeiro(nomeInf, proc)) {
      const std::string id = XmlOriginal::atributo(inf, "Id").value_or("");
      // The Id is the family prefix followed by the 44-digit key: for "NFe", substr(3, 44) drops
      // the prefix. The prefix test also ensures the start position lies within the text, so
      // substr cannot throw.
      if (id.rfind(tpDFe, 0) == 0) r.chDFe = id.substr(tpDFe.size(), 44);
      if (const Elemento* emit = doc.filho("emit", inf)) {
        r.CNPJCPF = cnpjCpf(emit);
        r.xNome = texto(emit, "xNome");
        r.IE = texto(emit, "IE");
      }
      if (const Elemento* ide = doc.filho("ide", inf)) {
        r.dhEmi = dataHora(ide, "dhEmi");
        // Without a dhEmi, the issue date comes from dEmi, which holds a date and no time.
        if (r.dhEmi.isNull()) r.dhEmi = resposta::Data(ide->no, "dEmi");
        bool ok = false;
        const TpcnTipoNFe tp = StrToTpNF(ok, texto(ide, "tpNF"));
        if (ok) r.tpNF = tp;
      }
      if (const Elemento* total = doc.filho("total", inf)) r.vNF = valor(doc.filho("ICMSTot", total), "vNF");
      // A zero total means no NF-e amount was found, so the service value of a transport document
      // is tried. A note whose total really is zero has no vPrest and keeps its zero.
      if (r.vNF.raw() == 0)
        if (const Elemento* prest = doc.filho("vPrest", inf)) r.vNF = valor(prest, "vTPrest");
    }
    // A missing protocol gives null at either step and skips the block, leaving the situation at
    // its default.
    if (const Elemento* infProt = filho(doc, filho(doc, proc, "prot" + tpDFe), "infProt")) {
      r.digVal = texto(infProt, "digVal");
      r.dhRecbto = dataHora(infProt, "dhRecbto");
      r.nProt = texto(infProt, "nProt");
      // The protocol's status sets the situation: 101 gives snCancelado, while an unlisted code
      // keeps what the record had.
      r.cSitDFe = situacaoPorStatus(inteiro(infProt, "cStat"), r.cSitDFe);
    }
  }

  if (const Elemento* grupo = doc.primeiro("procEvento" + tpDFe)) {
    item.XML = comDeclaracao(grupo);
    ProcEvento& p = item.procEvento;
    // Despite its name, `evento` is the infEvento inside the evento element. It may be null, and
    // the field readers then give empty values.
    const Elemento* evento = filho(doc, filho(doc, grupo, "evento"), "infEvento");
    p.Id = XmlOriginal::atributo(evento, "Id").value_or("");
    p.cOrgao = inteiro(evento, "cOrgao");
    p.tpAmb = ambiente(evento);
    p.CNPJ = texto(evento, "CNPJ");
    p.chDFe = texto(evento, ch);
    p.dhEvento = dataHora(evento, "dhEvento");
    p.tpEvento = tipoEvento(evento, tpDFe);
    p.nSeqEvento = inteiro(evento, "nSeqEvento");
    p.verEvento = texto(evento, "verEvento");

    if (const Elemento* det = filho(doc, evento, "detEvento")) {
      ProcEventoDetEvento& d = p.detEvento;
      d.versao = XmlOriginal::atributo(det, "versao").value_or("");
      d.nProt = noDetalhe(det, "nProt");
      d.xJust = noDetalhe(det, "xJust");
      d.xCorrecao = noDetalhe(det, "xCorrecao");
      d.descEvento = noDetalhe(det, "descEvento");
      d.tpAutor = static_cast<int>(nfe::LerInteiroCampo(noDetalhe(det, "tpAutor"), false));
      d.verAplic = noDetalhe(det, "verAplic");
      if (const Elemento* cte = doc.primeiro("CTe", det)) {
        d.CTe.chCTe = texto(cte, "chCTe");
        bool ok = false;
        const TpcteModal modal = StrToTpModal(ok, texto(cte, "modal"));
        if (ok) d.CTe.modal = modal;
        d.CTe.dhEmi = dataHora(cte, "dhEmi");
        d.CTe.nProt = texto(cte, "nProt");
        d.CTe.dhRecbto = dataHora(cte, "dhRecbto");
      }
      if (const Elemento* emit = doc.primeiro("emit", det)) {
        d.Emit.CNPJ = texto(emit, "CNPJ");
        d.Emit.IE = texto(emit, "IE");
        d.Emit.xNome = texto(emit, "xNome");
      }
      // The element repeats, one for each endorsed item, so every occurrence under detEvento adds
      // a record.
      for (const Elemento* e : doc.todos("itensAverbados", det)) {
        auto& i = d.itensAverbados.emplace_back();
        i.dhEmbarque = dataHora(e, "dhEmbarque");
        i.dhAverbacao = dataHora(e, "dhAverbacao");
        i.nDue = texto(e, "nDue");
        i.nItem = inteiro(e, "nItem");
        i.nItemDue = inteiro(e, "nItemDue");
        i.qItem = inteiro(e, "qItem");
        i.motAlteracao = inteiro(e, "motAlteracao");
      }
    }

    // The authority's answer is accepted under two names: for "CTe", retEvento first and then
    // retEventoCTe.
    const Elemento* ret = doc.filho("retEvento", grupo);
    if (!ret) ret = doc.filho("retEvento" + tpDFe, grupo);
    // This infEvento is the answer's, not the one read above as the event itself. Whether the
    // event was registered shows in the cStat read here; without an answer the record keeps its
    // defaults.
    if (const Elemento* inf = filho(doc, ret, "infEvento")) {
      ProcEventoRetInfEvento& r = p.RetinfEvento;
      r.Id = XmlOriginal::atributo(inf, "Id").value_or("");
      r.tpAmb = ambiente(inf);
      r.verAplic = texto(inf, "verAplic");
      r.cOrgao = inteiro(inf, "cOrgao");
      r.cStat = inteiro(inf, "cStat");
      r.xMotivo = texto(inf, "xMotivo");
      r.chDFe = texto(inf, ch);
      r.tpEvento = tipoEvento(inf, tpDFe);
      r.xEvento = texto(inf, "xEvento");
      r.nSeqEvento = inteiro(inf, "nSeqEvento");
      r.CNPJDest = texto(inf, "CNPJDest");
      r.dhRegEvento = dataHora(inf, "dhRegEvento");
      r.nProt = texto(inf, "nProt");
    }
  }
}

}  // namespace fiscal::webservices
