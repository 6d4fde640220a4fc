/*
 * Turns a note already read into rows of text for the import tables, and reads such text back into
 * numbers. The header, instalment and item builders take the same key from the caller, which is
 * what ties their rows together, so it has to be worked out once with chaveDaNota and passed to
 * all three. Amounts go through the comma forms, while the suggested sale price alone is written
 * with a point. The ordinal functions at the end turn layout codes into the numbers stored for a
 * product.
 */
#include "frontend/importacao/nota_importada.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/codigos_fiscais.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "platform/text.h"

namespace importacao {

using fiscal::nfe::NFe;
using platform::Currency;

namespace {

// The suggested sale price: the unit price × 1.5 rounded half away to the cent, in decimal (whole
// millionths of the unit price, so 0.10 gives 0.15 and no binary fraction tips a half cent).
std::string precoSugerido(double vUnCom) {
  // For 10.33 this gives 10330000 millionths, tripled to 30990000; adding 10000 and dividing by
  // 20000 gives 1550 cents, so the text is "15.50" (the exact product is 15.495).
  const long long micro = std::llround(static_cast<long double>(vUnCom) * 1000000.0L);
  const long long vezes = micro * 3;  // × 1.5 in half-millionths: vezes / 2 millionths
  // Cents = vezes / 20000, half away from zero.
  const long long centavos = vezes >= 0 ? (vezes + 10000) / 20000 : -((-vezes + 10000) / 20000);
  // The sign is written apart from the digits: for -50 cents the whole part is 0, which could not
  // carry it, and the result must be "-0.50".
  const long long inteiro = std::llabs(centavos) / 100, resto = std::llabs(centavos) % 100;
  std::string t = (centavos < 0 ? "-" : "") + std::to_string(inteiro) + ".";
  if (resto < 10) t += "0";
  return t + std::to_string(resto);
}

// Zero stays "0" here, which suits numbers where zero is a value; codigo below is for those where
// it means absent.
std::string decimal(long long v) { return std::to_string(v); }
// A code of the note that is absent (0) is kept empty rather than as "0".
std::string codigo(long long v) { return v == 0 ? std::string() : std::to_string(v); }
// Only the date part is kept; the time of issue or exit is not stored.
std::string data(const platform::DateTime& d) { return d.isNull() ? std::string() : platform::formatDate(d.date); }
// A postal code keeps its eight digits (those of São Paulo start with 0).
std::string cep(int32_t v) {
  // Zero means no postal code and must be tested before the padding, which would turn it into
  // "00000000". A value of 1310100 becomes "01310100".
  if (v == 0) return {};
  std::string s = std::to_string(v);
  return s.size() < 8 ? std::string(8 - s.size(), '0') + s : s;
}

}  // namespace

std::string dinheiro(Currency v) {
  // The amount's exact decimals, without the rounding a double's shortest text might add.
  const int64_t raw = v.raw();
  // The magnitude is taken in unsigned arithmetic because the lowest int64_t has no positive
  // counterpart: adding 1 before negating keeps the value in range, and the 1 is given back after
  // the cast.
  const uint64_t abs = raw < 0 ? static_cast<uint64_t>(-(raw + 1)) + 1 : static_cast<uint64_t>(raw);
  std::string s = std::to_string(abs / Currency::kScale);
  std::string frac = std::to_string(abs % Currency::kScale);
  // The padding restores the leading zeros that to_string drops, and must come before the trailing
  // zeros are cut. With a scale of 10000, a raw value of 500 leaves "500", padded to "0500" and
  // cut to "05", so the text is "0,05" and not "0,5". The remainder may have four digits at most,
  // or the pad length would wrap around.
  frac = std::string(4 - frac.size(), '0') + frac;
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) s += "," + frac;
  return raw < 0 ? "-" + s : s;
}

std::string duasCasas(double v) { return platform::formatFloat("0.00", v); }
std::string quantidade(double v) { return platform::formatFloat("0.00##", v); }
std::string valorUnitario(double v) { return platform::formatFloat("0.00########", v); }

double numero(const std::string& texto) { return platform::parseFloatBr(texto).value_or(0.0); }

// The explicit point and the absent thousands separator set this form apart from the comma forms
// above; valorVenda refuses a text with a comma.
std::string textoValorVenda(double v) { return platform::formatFloat("0.##########", v, '.', '\0'); }

std::optional<double> valorVenda(const std::string& texto) {
  const std::string t = platform::trim(texto);
  // Blank text counts as zero, not as a refusal, so a caller can tell an unset price (0) from an
  // unreadable one (nullopt).
  if (t.empty()) return 0.0;
  double v = 0;
  // from_chars ignores the locale, and the whole text has to be consumed: "15,5" stops at the
  // comma and "1e3" at the letter, so both give nullopt. The isfinite test is needed because
  // from_chars also accepts "inf" and "nan".
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  if (erro != std::errc() || fim != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string chaveDaNota(const NFe& nfe) {
  if (!nfe.procNFe.chNFe.empty()) return nfe.procNFe.chNFe;
  // The Id attribute carries the letters "NFe" before the key, hence the digits only. The result
  // is empty when the note has neither a protocol key nor digits in its Id, so callers have to be
  // ready for that.
  return platform::onlyDigits(nfe.infNFe.ID);
}

Linha cabecalho(const std::string& chave, const NFe& nfe) {
  const auto& ide = nfe.Ide;
  const auto& emitente = nfe.Emit;
  const auto& dest = nfe.Dest;
  const auto& t = nfe.Total.ICMSTot;
  const auto& ret = nfe.Transp.retTransp;
  // The names must stay distinct in any letter case, since Linha lets a later pair overwrite an
  // earlier one of the same name: that is why the discounts are ICMSTot_vDesc and fat_vDesc, and
  // the two town codes cMunFG1 and cMunFG2. A recipient without a CNPJ or CPF has the foreign
  // identification in dest_CNPJ.
  Linha l({
      {"chNFe", chave},
      {"infNFe_Id", chave},
      {"versao1", ide.verProc},
      {"cUF", decimal(ide.cUF)},
      {"cNF", decimal(ide.cNF)},
      {"natOp", ide.natOp},
      {"mod", decimal(ide.modelo)},
      {"serie", decimal(ide.serie)},
      {"nNF", decimal(ide.nNF)},
      {"dhEmi", data(ide.dEmi)},
      {"dhSaiEnt", data(ide.dSaiEnt)},
      {"tpNF", fiscal::tpNFToStr(ide.tpNF)},
      {"idDest", fiscal::DestinoOperacaoToStr(ide.idDest)},
      {"tpImp", fiscal::TpImpToStr(ide.tpImp)},
      {"tpEmis", fiscal::TpEmisToStr(ide.tpEmis)},
      {"tpAmb1", fiscal::TpAmbToStr(ide.tpAmb)},
      {"finNFe", fiscal::FinNFeToStr(ide.finNFe)},
      {"indFinal", fiscal::ConsumidorFinalToStr(ide.indFinal)},
      {"indPres", fiscal::PresencaCompradorToStr(ide.indPres)},
      {"procEmi", fiscal::procEmiToStr(ide.procEmi)},
      {"cMunFG1", decimal(ide.cMunFG)},
      {"cDV", decimal(ide.cDV)},
      {"verProc", ide.verProc},
      {"emit_CNPJ", emitente.CNPJCPF},
      {"emit_xNome", emitente.xNome},
      {"xFant", emitente.xFant},
      {"emit_IE", emitente.IE},
      {"enderEmit_xLgr", emitente.EnderEmit.xLgr},
      {"enderEmit_nro", emitente.EnderEmit.nro},
      {"enderEmit_xBairro", emitente.EnderEmit.xBairro},
      {"enderEmit_xMun", emitente.EnderEmit.xMun},
      {"enderEmit_UF", emitente.EnderEmit.UF},
      {"enderEmit_xPais", emitente.EnderEmit.xPais},
      {"enderEmit_fone", emitente.EnderEmit.fone},
      {"enderEmit_cMun", codigo(emitente.EnderEmit.cMun)},
      {"enderEmit_CEP", cep(emitente.EnderEmit.CEP)},
      {"enderEmit_cPais", codigo(emitente.EnderEmit.cPais)},
      {"CRT", fiscal::CRTToStr(emitente.CRT)},
      {"dest_CNPJ", dest.CNPJCPF.empty() ? dest.idEstrangeiro : dest.CNPJCPF},
      {"dest_xNome", dest.xNome},
      {"dest_IE", dest.IE},
      {"email", dest.Email},
      {"enderDest_xLgr", dest.EnderDest.xLgr},
      {"enderDest_nro", dest.EnderDest.nro},
      {"enderDest_xBairro", dest.EnderDest.xBairro},
      {"enderDest_xMun", dest.EnderDest.xMun},
      {"enderDest_UF", dest.EnderDest.UF},
      {"enderDest_xPais", dest.EnderDest.xPais},
      {"enderDest_fone", dest.EnderDest.fone},
      {"enderDest_cMun", codigo(dest.EnderDest.cMun)},
      {"enderDest_CEP", cep(dest.EnderDest.CEP)},
      {"enderDest_cPais", codigo(dest.EnderDest.cPais)},
      {"indIEDest", fiscal::indIEDestToStr(dest.indIEDest)},
      {"vBC", dinheiro(t.vBC)},
      {"vICMS", dinheiro(t.vICMS)},
      {"vICMSDeson", dinheiro(t.vICMSDeson)},
      {"vFCPUFDest", dinheiro(t.vFCPUFDest)},
      {"vICMSUFDest", dinheiro(t.vICMSUFDest)},
      {"vICMSUFRemet", dinheiro(t.vICMSUFRemet)},
      {"vFCP", dinheiro(t.vFCP)},
      {"vBCST", dinheiro(t.vBCST)},
      {"vST", dinheiro(t.vST)},
      {"vFCPST", dinheiro(t.vFCPST)},
      {"vFCPSTRet", dinheiro(t.vFCPSTRet)},
      {"vProd", dinheiro(t.vProd)},
      {"vFrete", dinheiro(t.vFrete)},
      {"vSeg", dinheiro(t.vSeg)},
      {"ICMSTot_vDesc", dinheiro(t.vDesc)},
      {"vII", dinheiro(t.vII)},
      {"vIPI", dinheiro(t.vIPI)},
      {"vIPIDevol", dinheiro(t.vIPIDevol)},
      {"vPIS", dinheiro(t.vPIS)},
      {"vCOFINS", dinheiro(t.vCOFINS)},
      {"vOutro", dinheiro(t.vOutro)},
      // The note total without "." characters, as the stored form always was (with the decimal
      // comma there is none to remove).
      {"vNF", platform::replaceAll(dinheiro(t.vNF), ".", "")},
      {"modFrete", fiscal::modFreteToStr(nfe.Transp.modFrete)},
      {"vServ", dinheiro(ret.vServ)},
      {"vBCRet", dinheiro(ret.vBCRet)},
      {"pICMSRet", dinheiro(ret.pICMSRet)},
      {"vICMSRet", dinheiro(ret.vICMSRet)},
      {"CFOP", ret.CFOP},
      {"cMunFG2", codigo(ret.cMunFG)},
      {"nFat", nfe.Cobr.Fat.nFat},
      {"vOrig", dinheiro(nfe.Cobr.Fat.vOrig)},
      {"fat_vDesc", dinheiro(nfe.Cobr.Fat.vDesc)},
      {"vLiq", dinheiro(nfe.Cobr.Fat.vLiq)},
      {"vTroco", dinheiro(nfe.pag.vTroco)},
      {"infCpl", nfe.InfAdic.infCpl},
  });
  // Only the first group of volumes fits the single header row. Without one the row simply lacks
  // these columns, and reading them gives an empty text, so rows of different notes can differ in
  // size.
  if (nfe.Transp.Vol.Count() > 0) {
    const auto& v = nfe.Transp.Vol[0];
    l.set("qVol", decimal(v.qVol));
    l.set("esp", v.esp);
    l.set("pesoL", dinheiro(v.pesoL));
    l.set("pesoB", dinheiro(v.pesoB));
  }
  // As with the volumes, the first payment stands for the note; the vPag of a note paid in two
  // ways is that of the first, not the sum.
  if (nfe.pag.Count() > 0) {
    const auto& p = nfe.pag[0];
    l.set("indPag", fiscal::IndpagToStr(p.indPag));
    l.set("tPag", fiscal::FormaPagamentoToStr(p.tPag));
    l.set("vPag", dinheiro(p.vPag));
  }
  return l;
}

std::vector<Linha> duplicatas(const std::string& chave, const NFe& nfe) {
  std::vector<Linha> out;
  const auto& dup = nfe.Cobr.Dup;
  out.reserve(dup.Count());
  for (int i = 0; i < dup.Count(); ++i) {
    const auto& d = dup[i];
    // The key column is spelled chNfe here and chNFe in the other rows. Linha finds it under
    // either spelling, but code that compares the names from nome() itself has to ignore case.
    out.emplace_back(std::vector<std::pair<std::string, std::string>>{
        {"chNfe", chave},
        {"nDup", d.nDup},
        {"dVenc", data(d.dVenc.isNull() ? platform::DateTime(nfe.Ide.dEmi) : d.dVenc)},
        {"vDup", dinheiro(d.vDup)}});
  }
  return out;
}

std::vector<Linha> itens(const std::string& chave, const NFe& nfe) {
  std::vector<Linha> out;
  out.reserve(nfe.Det.Count());
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    const auto& det = nfe.Det[i];
    const auto& p = det.Prod;
    const auto& icms = det.Imposto.ICMS;
    const auto& ipi = det.Imposto.IPI;
    const auto& pis = det.Imposto.PIS;
    const auto& cofins = det.Imposto.COFINS;
    // The Simples Nacional groups (ICMSSN...) carry a CSOSN and no CST.
    const bool simples = icms.CSOSN != fiscal::csosnVazio;
    // One of ICMS_CST and ICMS_CSOSN is left empty, depending on which regime the item's ICMS
    // group belongs to, so a reader can tell them apart by which has text. A reduction of zero is
    // stored empty, unlike the other ICMS figures, which become "0". VALORVENDA is the one figure
    // with a decimal point, the form valorVenda reads, and must not be passed through the comma
    // forms.
    Linha l({
        {"chNFe", chave},
        {"nItem", decimal(p.nItem)},
        {"cProd", p.cProd},
        {"cEAN", p.cEAN},
        {"cEANTrib", p.cEANTrib},
        {"xProd", p.xProd},
        {"NCM", p.NCM},
        {"CFOP", p.CFOP},
        {"uCom", p.uCom},
        {"uTrib", p.uTrib},
        {"xPed", p.xPed},
        {"CEST", p.CEST},
        {"cEnq", ipi.cEnq},
        {"infAdProd", det.infAdProd},
        {"qCom", quantidade(p.qCom.toDouble())},
        {"vUnCom", valorUnitario(p.vUnCom)},
        {"vProd", duasCasas(p.vProd.toDouble())},
        {"qTrib", quantidade(p.qTrib.toDouble())},
        {"vUnTrib", valorUnitario(p.vUnTrib)},
        {"vOutro", duasCasas(p.vOutro.toDouble())},
        // The rest of the line's share of the note's total, for the month's books.
        {"vDesc", duasCasas(p.vDesc.toDouble())},
        {"vFrete", duasCasas(p.vFrete.toDouble())},
        {"vSeg", duasCasas(p.vSeg.toDouble())},
        {"vBCST", duasCasas(icms.vBCST.toDouble())},
        {"vICMSST", duasCasas(icms.vICMSST.toDouble())},
        {"indTot", fiscal::indTotToStr(p.IndTot)},
        {"ICMS_CST", simples ? std::string() : fiscal::CSTICMSToStr(icms.CST)},
        {"ICMS_ORIG", fiscal::OrigToStr(icms.orig)},
        {"ICMS_CSOSN", simples ? fiscal::CSOSNIcmsToStr(icms.CSOSN) : std::string()},
        {"ICMS_MODBC", fiscal::modBCToStr(icms.modBC)},
        {"ICMS_VBC", dinheiro(icms.vBC)},
        {"ICMS_PICMS", dinheiro(icms.pICMS)},
        {"ICMS_VICMS", dinheiro(icms.vICMS)},
        {"pRedBC", icms.pRedBC == Currency() ? std::string() : dinheiro(icms.pRedBC)},
        {"IPITrib_CST", fiscal::CSTIPIToStr(ipi.CST)},
        {"IPITrib_vBC", duasCasas(ipi.vBC.toDouble())},
        {"pIPI", duasCasas(ipi.pIPI.toDouble())},
        {"vIPI", duasCasas(ipi.vIPI.toDouble())},
        {"PISAliq_CST", fiscal::CSTPISToStr(pis.CST)},
        {"PISAliq_vBC", duasCasas(pis.vBC.toDouble())},
        {"pPIS", duasCasas(pis.pPIS.toDouble())},
        {"vPIS", duasCasas(pis.vPIS.toDouble())},
        {"COFINSAliq_CST", fiscal::CSTCOFINSToStr(cofins.CST)},
        {"COFINSAliq_vBC", duasCasas(cofins.vBC.toDouble())},
        {"pCOFINS", duasCasas(cofins.pCOFINS.toDouble())},
        {"vCOFINS", duasCasas(cofins.vCOFINS.toDouble())},
        {"RESUMIDO", platform::utf8Left(p.xProd, 20)},
        {"VALORVENDA", precoSugerido(p.vUnCom)},
        {"selecionado", "N"},
    });
    out.push_back(std::move(l));
  }
  return out;
}

namespace {
// Gets the number by letting `ler` turn the code into an enum value and storing that value as an
// integer. The stored text therefore depends on the enum's numbering: changing its order would
// change what rows already saved mean.
template <class E>
std::string ordinal(const std::string& codigo, E (*ler)(bool&, std::string_view)) {
  // An empty code is answered before `ler` is called, so the result does not depend on what the
  // reader makes of empty text.
  if (codigo.empty()) return {};
  bool ok = true;
  const E e = ler(ok, codigo);
  return ok ? std::to_string(static_cast<int>(e)) : std::string();
}
}  // namespace

namespace {
// The stored value of a layout code by the one table of tax codes: what the product editor and the
// sale read back as that code (a code outside the table, such as a fuel's CST 02 or 61, is none).
template <std::size_t N>
std::string peloCodigo(const std::array<codigos_fiscais::Codigo, N>& tabela, const std::string& codigo) {
  if (codigo.empty()) return {};
  const codigos_fiscais::Codigo* c = codigos_fiscais::porCodigo(tabela, codigo);
  // The number comes from the table entry's own ordinal field, not from its position, so entries
  // can be moved in the table without changing stored values.
  return c ? std::to_string(c->ordinal) : std::string();
}
}  // namespace

std::string ordinalCST(const std::string& c) { return peloCodigo(codigos_fiscais::kCST, c); }
std::string ordinalCSOSN(const std::string& c) { return peloCodigo(codigos_fiscais::kCSOSN, c); }
std::string ordinalOrigem(const std::string& c) { return peloCodigo(codigos_fiscais::kOrigem, c); }
// The base calculation mode has no entry among the tables used above, so its number is the enum's
// own value; a code that the reader rejects gives an empty text.
std::string ordinalModBC(const std::string& c) { return ordinal(c, fiscal::StrTomodBC); }

}  // namespace importacao
