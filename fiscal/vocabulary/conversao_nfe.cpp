/*
 * Supplies the bodies of the NF-e and NFC-e converters, each a search through a constant table in
 * one direction or the other. The paired converters go by code rows and report an unmatched code
 * through `ok`. The guide type goes by position in an array instead: the writer indexes it with
 * the ordinal, the reader searches it for the text and turns the index found into the member.
 */
#include "fiscal/vocabulary/conversao_nfe.h"

#include "fiscal/vocabulary/conversao_nfe_tables.h"
#include "fiscal/vocabulary/conversor_pair.h"
#include "fiscal/vocabulary/fyxo_exception.h"

namespace fiscal {

// Each line names the enumeration, its table, the writer and the reader. The two function names
// must agree with the declarations in the header, or callers will not link.
FYXO_CONVERSOR(TpcnIndicadorPagamento, Indpag, IndpagToStr, StrToIndpag)
FYXO_CONVERSOR(TpcnDeterminacaoBaseIcms, ModBC, modBCToStr, StrTomodBC)
FYXO_CONVERSOR(TpcnDeterminacaoBaseIcmsST, ModBCST, modBCSTToStr, StrTomodBCST)
FYXO_CONVERSOR(TpcnMotivoDesoneracaoICMS, MotDesICMS, motDesICMSToStr, StrTomotDesICMS)
FYXO_CONVERSOR(TpcnCstIpi, CSTIPI, CSTIPIToStr, StrToCSTIPI)
FYXO_CONVERSOR(TpcnIndicadorProcesso, IndProc, indProcToStr, StrToindProc)
FYXO_CONVERSOR(TpcnCRT, CRT, CRTToStr, StrToCRT)
FYXO_CONVERSOR(TpcnIndicadorTotal, IndTot, indTotToStr, StrToindTot)
FYXO_CONVERSOR(TpcnECFModRef, ECFModRef, ECFModRefToStr, StrToECFModRef)
FYXO_CONVERSOR(TpcnISSQNcSitTrib, ISSQNcSitTrib, ISSQNcSitTribToStr, StrToISSQNcSitTrib)
FYXO_CONVERSOR(TpcnDestinoOperacao, DestinoOperacao, DestinoOperacaoToStr, StrToDestinoOperacao)
FYXO_CONVERSOR(TpcnConsumidorFinal, ConsumidorFinal, ConsumidorFinalToStr, StrToConsumidorFinal)
FYXO_CONVERSOR(TpcnPresencaComprador, PresencaComprador, PresencaCompradorToStr,
               StrToPresencaComprador)
FYXO_CONVERSOR(TpcnFormaPagamento, FormaPagamento, FormaPagamentoToStr, StrToFormaPagamento)
FYXO_CONVERSOR(TpcnBandeiraCartao, BandeiraCartao, BandeiraCartaoToStr, StrToBandeiraCartao)
FYXO_CONVERSOR(TpcnTipoViaTransp, TipoViaTransp, TipoViaTranspToStr, StrToTipoViaTransp)
FYXO_CONVERSOR(TpcnTipoIntermedio, TipoIntermedio, TipoIntermedioToStr, StrToTipoIntermedio)
FYXO_CONVERSOR(TpcnindISS, IndISS, indISSToStr, StrToindISS)
FYXO_CONVERSOR(TpcnTipoAutor, TipoAutor, TipoAutorToStr, StrToTipoAutor)
FYXO_CONVERSOR(TpcnIndOperacao, IndOperacao, IndOperacaoToStr, StrToIndOperacao)
FYXO_CONVERSOR(TIndSomaPISST, IndSomaPISST, indSomaPISSTToStr, StrToindSomaPISST)
FYXO_CONVERSOR(TIndSomaCOFINSST, IndSomaCOFINSST, indSomaCOFINSSTToStr, StrToindSomaCOFINSST)
FYXO_CONVERSOR(TpcnTipoOperacao, TpOP, tpOPToStr, StrTotpOP)
FYXO_CONVERSOR(TpcnCondicaoVeiculo, CondVeic, condVeicToStr, StrTocondVeic)
FYXO_CONVERSOR(TpcnTipoArma, TpArma, tpArmaToStr, StrTotpArma)
FYXO_CONVERSOR(TpcnIndEscala, IndEscala, IndEscalaToStr, StrToIndEscala)
FYXO_CONVERSOR(TpcnModalidadeFrete, ModFrete, modFreteToStr, StrTomodFrete)
FYXO_CONVERSOR(TAutorizacao, Autorizacao, AutorizacaoToStr, StrToAutorizacao)
FYXO_CONVERSOR(TindIntermed, IndIntermed, IndIntermedToStr, StrToIndIntermed)
FYXO_CONVERSOR(TtpAto, TpAto, tpAtoToStr, StrTotpAto)
FYXO_CONVERSOR(TindImport, IndImport, indImportToStr, StrToindImport)
FYXO_CONVERSOR(TmotRedAdRem, MotRedAdRem, motRedAdRemToStr, StrTomotRedAdRem)
FYXO_CONVERSOR(TtpMotivo, TpMotivo, tpMotivoToStr, StrTotpMotivo)

std::string TtpGuiaToStr(TtpGuia t) { return EnumeradoToStr2(t, tabelas::TtpGuiaArrayStrings); }

// The text is compared as it comes, so a blank around the code, as in " 1", is enough to make it
// fail.
TtpGuia StrToTtpGuia(std::string_view s) {
  const auto& codigos = tabelas::TtpGuiaArrayStrings;
  // The index is the ordinal: "3" is found at index 3 and gives tpgDTA. The empty text matches
  // index 0 and gives tpgNenhum, so an absent guide type does not raise.
  for (size_t i = 0; i < std::size(codigos); ++i)
    if (codigos[i] == s) return static_cast<TtpGuia>(i);
  // There is no fallback member here, unlike in the readers with `ok`, so a caller cannot carry on
  // with a wrong guide type by forgetting to test a flag.
  throw EFyxoException("Valor string inválido para TtpGuia: " + std::string(s));
}

}  // namespace fiscal
