#include "fiscal/webservices/services/ret_dist_dfe_int.h"

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/descompactar_http.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/xml_original.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

const char* const kDeclaracao = R"(<?xml version="1.0" encoding="UTF-8"?>)";


// The decoded document: Base64, then gzip (a zlib stream or a ZIP archive is taken as well),
// never more than the limit.
std::string decodificar(std::string_view infZip) {
  const std::optional<std::string> bytes = DecodeBase64(infZip);
  if (!bytes) throw EFyxoDFeException("docZip não está em Base64");
  const auto b = [&](size_t i) { return i < bytes->size() ? static_cast<unsigned char>((*bytes)[i]) : 0u; };
  const bool gzip = b(0) == 0x1F && b(1) == 0x8B;
  const bool zip = b(0) == 'P' && b(1) == 'K' && b(2) == 3 && b(3) == 4;
  const bool zlib = bytes->size() >= 2 && (b(0) & 0x0F) == 8 && (b(0) * 256 + b(1)) % 31 == 0;
  if (!gzip && !zip && !zlib) throw EFyxoDFeException("docZip não está compactado");
  std::string documento = UnZipHttpDoc(*bytes, RetDistDFeInt::kTamanhoMaximoDocumento);
  if (!gzip && !zip && documento == *bytes)
    throw EFyxoDFeException("docZip não está compactado");
  return documento;
}

std::string texto(const nfe::Leitor& l, std::string_view tag) { return l.rCampo(tcStr, tag).AsString(); }
std::string plano(const nfe::Leitor& l, std::string_view tag) { return l.rCampo(tcEsp, tag).AsString(); }
int inteiro(const nfe::Leitor& l, std::string_view tag) { return static_cast<int>(l.rCampo(tcInt, tag).AsInteger()); }
platform::DateTime dataHora(const nfe::Leitor& l, std::string_view tag) {
  return l.rCampo(tcDatHor, tag).AsDateTime();
}

TpcnTipoAmbiente ambiente(const nfe::Leitor& l) {
  bool ok = false;
  const TpcnTipoAmbiente a = StrToTpAmb(ok, plano(l, "tpAmb"));
  return ok ? a : taProducao;
}

TpcnTpEvento tipoEvento(const nfe::Leitor& l, const std::string& familia) {
  bool ok = false;
  return StrToTpEventoDFe(ok, plano(l, "tpEvento"), familia);
}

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

bool RetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
  Leitor.CarregarArquivo(CaminhoArquivo);
  return LerXml();
}

bool RetDistDFeInt::LerXml() {
  try {
    XML = Leitor.Arquivo();
    const std::string_view nivel1 = Leitor.rExtrai(1, "retDistDFeInt");
    if (nivel1.empty()) return false;
    versao = Leitor.rAtributo("versao", "retDistDFeInt");
    tpAmb = ambiente(Leitor);
    verAplic = texto(Leitor, "verAplic");
    cStat = inteiro(Leitor, "cStat");
    xMotivo = texto(Leitor, "xMotivo");
    dhResp = dataHora(Leitor, "dhResp");
    ultNSU = plano(Leitor, "ultNSU");
    maxNSU = plano(Leitor, "maxNSU");

    // The documents are the docZip elements of the parsed reply: a reply that is not a
    // well-formed document is refused as a whole.
    const XmlOriginal resposta(Leitor.Arquivo());
    if (!resposta.ok()) throw EFyxoDFeException("Documento incompleto: a resposta não é um XML bem formado");
    size_t decodificados = 0;
    for (const XmlOriginal::Elemento* zip : resposta.todos("docZip", resposta.primeiro("retDistDFeInt"))) {
      if (docZip_.size() >= kMaximoDocumentos)
        throw EFyxoDFeException("Resposta com mais de " + std::to_string(kMaximoDocumentos) + " documentos");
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
      if (decodificados > kTamanhoMaximoDocumentos)
        throw EFyxoDFeException("Documentos da resposta maiores que o limite de " +
                                std::to_string(kTamanhoMaximoDocumentos) + " bytes");
      try {
        lerDocumento(item, std::move(documento));
        if (item.XML.empty()) item.Erro = "documento ilegível ou de tipo desconhecido";
      } catch (const std::exception& e) {
        item.Erro = std::string("documento ilegível: ") + e.what();
        item.XML.clear();
      }
    }
  } catch (const EFyxoDFeException&) {
    throw;
  } catch (const std::exception& e) {
    throw EFyxoDFeException(e.what());
  }
  return true;
}

void RetDistDFeInt::lerDocumento(DocZipCollectionItem& item, std::string documento) {
  nfe::Leitor doc;
  doc.setArquivo(std::move(documento));
  const auto comDeclaracao = [](std::string_view elemento) { return kDeclaracao + std::string(elemento); };
  const std::string ch = "ch" + tpDFe;

  if (const std::string_view res = doc.rExtrai(1, "res" + tpDFe); !res.empty()) {
    item.XML = comDeclaracao(res);
    ResDFe& r = item.resDFe;
    r.chDFe = plano(doc, ch);
    r.CNPJCPF = doc.rCampoCNPJCPF();
    r.xNome = texto(doc, "xNome");
    r.IE = plano(doc, "IE");
    r.dhEmi = dataHora(doc, "dhEmi");
    bool ok = false;
    const TpcnTipoNFe tp = StrToTpNF(ok, plano(doc, "tpNF"));
    if (ok) r.tpNF = tp;
    r.vNF = doc.rCampo(tcDe2, "vNF").AsCurrency();
    r.digVal = plano(doc, "digVal");
    r.dhRecbto = dataHora(doc, "dhRecbto");
    r.nProt = plano(doc, "nProt");
    const TSituacaoDFe sit = StrToSituacaoDFe(ok, plano(doc, "cSit" + tpDFe));
    if (ok) r.cSitDFe = sit;
  }

  if (const std::string_view res = doc.rExtrai(1, "resEvento"); !res.empty()) {
    item.XML = comDeclaracao(res);
    ResEvento& r = item.resEvento;
    r.cOrgao = inteiro(doc, "cOrgao");
    r.CNPJCPF = doc.rCampoCNPJCPF();
    r.chDFe = plano(doc, ch);
    r.dhEvento = dataHora(doc, "dhEvento");
    r.tpEvento = tipoEvento(doc, tpDFe);
    r.nSeqEvento = static_cast<int8_t>(inteiro(doc, "nSeqEvento"));
    r.xEvento = texto(doc, "xEvento");
    r.dhRecbto = dataHora(doc, "dhRecbto");
    r.nProt = plano(doc, "nProt");
  }

  std::string_view proc = doc.rExtrai(1, platform::lower(tpDFe) + "Proc");
  if (proc.empty()) proc = doc.rExtrai(1, platform::lower(tpDFe) + "OSProc");
  if (proc.empty()) proc = doc.rExtrai(1, "GTVeProc");
  if (!proc.empty()) {
    item.XML = comDeclaracao(proc);
    ResDFe& r = item.resDFe;
    const std::string inf = tpDFe == "CTe" ? "infCte" : "inf" + tpDFe;
    if (const std::string_view grupo = doc.rExtrai(2, inf); !grupo.empty()) {
      const std::string marca = "Id=\"" + tpDFe;
      const size_t p = grupo.find(marca);
      if (p != std::string_view::npos) r.chDFe = std::string(grupo.substr(p + marca.size(), 44));
      if (!doc.rExtrai(3, "emit").empty()) {
        r.CNPJCPF = doc.rCampoCNPJCPF();
        r.xNome = texto(doc, "xNome");
        r.IE = plano(doc, "IE");
      }
      if (!doc.rExtrai(3, "ide").empty()) {
        r.dhEmi = dataHora(doc, "dhEmi");
        if (r.dhEmi.isNull()) r.dhEmi = doc.rCampo(tcDat, "dEmi").AsDateTime();
        bool ok = false;
        const TpcnTipoNFe tp = StrToTpNF(ok, plano(doc, "tpNF"));
        if (ok) r.tpNF = tp;
      }
      if (!doc.rExtrai(3, "total").empty()) {
        r.vNF = doc.rCampo(tcDe2, "vNF").AsCurrency();
        if (r.vNF.raw() == 0 && !doc.rExtrai(4, "vPrest").empty()) r.vNF = doc.rCampo(tcDe2, "vTPrest").AsCurrency();
      }
    }
    if (!doc.rExtrai(2, "infProt").empty()) {
      r.digVal = plano(doc, "digVal");
      r.dhRecbto = dataHora(doc, "dhRecbto");
      r.nProt = plano(doc, "nProt");
      r.cSitDFe = situacaoPorStatus(inteiro(doc, "cStat"), r.cSitDFe);
    }
  }

  if (const std::string_view grupo = doc.rExtrai(1, "procEvento" + tpDFe); !grupo.empty()) {
    item.XML = comDeclaracao(grupo);
    ProcEvento& p = item.procEvento;
    p.Id = doc.rAtributo("Id");
    p.cOrgao = inteiro(doc, "cOrgao");
    p.tpAmb = ambiente(doc);
    p.CNPJ = plano(doc, "CNPJ");
    p.chDFe = plano(doc, ch);
    p.dhEvento = dataHora(doc, "dhEvento");
    p.tpEvento = tipoEvento(doc, tpDFe);
    p.nSeqEvento = inteiro(doc, "nSeqEvento");
    p.verEvento = plano(doc, "verEvento");

    if (const std::string_view det = doc.rExtrai(2, "detEvento"); !det.empty()) {
      ProcEventoDetEvento& d = p.detEvento;
      d.versao = doc.rAtributo("versao", "detEvento");
      d.nProt = plano(doc, "nProt");
      d.xJust = texto(doc, "xJust");
      d.xCorrecao = texto(doc, "xCorrecao");
      d.descEvento = texto(doc, "descEvento");
      d.tpAutor = inteiro(doc, "tpAutor");
      d.verAplic = plano(doc, "verAplic");
      if (!doc.rExtrai(3, "CTe").empty()) {
        d.CTe.chCTe = plano(doc, "chCTe");
        bool ok = false;
        const TpcteModal modal = StrToTpModal(ok, plano(doc, "modal"));
        if (ok) d.CTe.modal = modal;
        d.CTe.dhEmi = dataHora(doc, "dhEmi");
        d.CTe.nProt = plano(doc, "nProt");
        d.CTe.dhRecbto = dataHora(doc, "dhRecbto");
      }
      if (!doc.rExtrai(3, "emit").empty()) {
        d.Emit.CNPJ = plano(doc, "CNPJ");
        d.Emit.IE = plano(doc, "IE");
        d.Emit.xNome = texto(doc, "xNome");
      }
      // Each item as the parsed document holds it, read from the same bytes of the document.
      const XmlOriginal lido(doc.Arquivo());
      for (const XmlOriginal::Elemento* e : lido.todos("itensAverbados", lido.primeiro("detEvento"))) {
        doc.setGrupo(std::string_view(doc.Arquivo()).substr(e->inicio, e->fim - e->inicio));
        auto& i = d.itensAverbados.emplace_back();
        i.dhEmbarque = dataHora(doc, "dhEmbarque");
        i.dhAverbacao = dataHora(doc, "dhAverbacao");
        i.nDue = plano(doc, "nDue");
        i.nItem = inteiro(doc, "nItem");
        i.nItemDue = inteiro(doc, "nItemDue");
        i.qItem = inteiro(doc, "qItem");
        i.motAlteracao = inteiro(doc, "motAlteracao");
      }
    }

    std::string_view ret = doc.rExtrai(2, "retEvento");
    if (ret.empty()) ret = doc.rExtrai(2, "retEvento" + tpDFe);
    if (!ret.empty()) {
      ProcEventoRetInfEvento& r = p.RetinfEvento;
      r.Id = doc.rAtributo("Id");
      r.tpAmb = ambiente(doc);
      r.verAplic = plano(doc, "verAplic");
      r.cOrgao = inteiro(doc, "cOrgao");
      r.cStat = inteiro(doc, "cStat");
      r.xMotivo = texto(doc, "xMotivo");
      r.chDFe = plano(doc, ch);
      r.tpEvento = tipoEvento(doc, tpDFe);
      r.xEvento = texto(doc, "xEvento");
      r.nSeqEvento = inteiro(doc, "nSeqEvento");
      r.CNPJDest = plano(doc, "CNPJDest");
      r.dhRegEvento = dataHora(doc, "dhRegEvento");
      r.nProt = plano(doc, "nProt");
    }
  }
}

}  // namespace fiscal::webservices
