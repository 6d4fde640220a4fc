/*
 * Converts the enumerations shared by the fiscal documents to layout codes and back by searching
 * constant tables. One macro line produces each ordinary converter, while the functions written
 * out in full use separate read and write tables, write-only tables or another way of failing.
 * Readers report an unmatched code through `ok`, except the schema reader, which raises.
 */
#include "fiscal/vocabulary/conversao.h"

#include <stdexcept>

#include "fiscal/vocabulary/conversao_tables.h"
#include "fiscal/vocabulary/conversor_pair.h"

namespace fiscal {

FYXO_CONVERSOR(TpcnTipoImpressao, TpImp, TpImpToStr, StrToTpImp)
FYXO_CONVERSOR(TpcnTipoEmissao, TpEmis, TpEmisToStr, StrToTpEmis)
FYXO_CONVERSOR(TpcnTipoAmbiente, TpAmb, TpAmbToStr, StrToTpAmb)
FYXO_CONVERSOR(TpcnProcessoEmissao, ProcEmi, procEmiToStr, StrToprocEmi)
FYXO_CONVERSOR(TpcnTipoNFe, TpNF, tpNFToStr, StrToTpNF)
FYXO_CONVERSOR(TpcnindIEDest, IndIEDest, indIEDestToStr, StrToindIEDest)
FYXO_CONVERSOR(TpcnindIncentivo, IndIncentivo, indIncentivoToStr, StrToindIncentivo)
FYXO_CONVERSOR(TpcnRegTribISSQN, RegTribISSQN, RegTribISSQNToStr, StrToRegTribISSQN)
FYXO_CONVERSOR(TtpIntegra, TpIntegra, tpIntegraToStr, StrTotpIntegra)
FYXO_CONVERSOR(TIndicadorEx, IndicadorEx, TIndicadorExToStr, StrToTIndicadorEx)
FYXO_CONVERSOR(TpcnOrigemMercadoria, Orig, OrigToStr, StrToOrig)
FYXO_CONVERSOR(TpcnCstPis, CSTPIS, CSTPISToStr, StrToCSTPIS)
FYXO_CONVERSOR(TpcnCstCofins, CSTCOFINS, CSTCOFINSToStr, StrToCSTCOFINS)
FYXO_CONVERSOR(TpcnCSOSNIcms, CSOSNIcms, CSOSNIcmsToStr, StrToCSOSNIcms)
FYXO_LEITOR(TSituacaoDFe, SituacaoDFe, StrToSituacaoDFe)
FYXO_LEITOR(TpcteModal, TpModal, StrToTpModal)

std::string CSTICMSToStr(TpcnCSTIcms t) { return EnumeradoToStr(t, tabelas::CSTICMSEscrita); }

// A written code may come back as another member, and a new CST needs a row in both tables to work
// in both directions.
TpcnCSTIcms StrToCSTICMS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, tabelas::CSTICMSLeitura);
}

std::string CSOSNToStrTagPos(TpcnCSOSNIcms t) { return EnumeradoToStr(t, tabelas::CSOSNTagPos); }
std::string CSOSNToStrID(TpcnCSOSNIcms t) { return EnumeradoToStr(t, tabelas::CSOSNID); }
std::string CSTICMSToStrTagPos(TpcnCSTIcms t) { return EnumeradoToStr(t, tabelas::CSTICMSTagPos); }

TSchemaDFe StrToSchemaDFe(std::string_view SchemaStr) {
  std::string nome(SchemaStr.substr(0, SchemaStr.find('_')));
  // This test respects letter case although the lookup does not: "SCHresNFe" becomes
  // "schSCHresNFe" and matches nothing.
  if (nome.compare(0, 3, "sch") != 0) nome = "sch" + nome;
  bool ok = false;
  const TSchemaDFe schema = StrToEnumerado(ok, nome, tabelas::SchemaDFeNomes);
  // A failed lookup has still returned the first row's member, so `ok` must be checked before
  // `schema` is used.
  if (!ok) throw std::runtime_error("\"" + nome + "\" não é um valor TSchemaDFe válido.");
  return schema;
}

}  // namespace fiscal
