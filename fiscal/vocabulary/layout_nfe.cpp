/*
 * Converts the NF-e enumerations to codes, schema stems and version numbers, and some of them
 * back, through the tables of layout_nfe_tables.h. Numeric and schema lookups fall back to 0.0 or
 * schErro for a value without a row. DblToVersaoDF uses ranges instead of a table.
 */
#include "fiscal/vocabulary/layout_nfe.h"

#include "fiscal/vocabulary/conversor_pair.h"
#include "fiscal/vocabulary/layout_nfe_tables.h"

namespace fiscal {

FYXO_CONVERSOR(TLayOut, LayOutServico, LayOutToServico, ServicoToLayOut)
FYXO_CONVERSOR(TpcnModeloDF, ModeloDF, ModeloDFToStr, StrToModeloDF)
FYXO_CONVERSOR(TpcnFinalidadeNFe, FinNFe, FinNFeToStr, StrToFinNFe)
FYXO_LEITOR(TpcnTpEvento, TpEventoNFe, StrToTpEventoNFe)

TSchemaNFe LayOutToSchema(TLayOut t) { return LookupValue(t, tabelas::LayOutSchema, schErro); }

std::string SchemaNFeToStr(TSchemaNFe t) {
  // The cut removes "sch", so schconsReciNFe gives "consReciNFe". The size test gives an empty
  // stem for a name too short to hold more than that.
  const std::string nome = EnumeradoToStr2(t, tabelas::SchemaNFeNomes);
  return nome.size() > 3 ? nome.substr(3) : std::string();
}

std::string SchemaEventoToStr(TSchemaNFe t) { return EnumeradoToStr(t, tabelas::SchemaEvento); }

std::string ModeloDFToPrefixo(TpcnModeloDF t) { return t == moNFCe ? "NFCe" : "NFe"; }

std::string VersaoDFToStr(TpcnVersaoDF t) { return EnumeradoToStr(t, tabelas::VersaoDF); }

double VersaoDFToDbl(TpcnVersaoDF t) { return LookupValue(t, tabelas::VersaoDFNumero, 0.0); }

TpcnVersaoDF DblToVersaoDF(bool& ok, double d) {
  // The bounds are the doubles nearest 3.0, 3.1 and 4.0, so a version read as 3.1 is ve310.
  ok = true;
  // 2.99 gives ve200 and 3.05 gives ve300. A NaN fails all four comparisons and so reaches the
  // end.
  if (d < 3.0) return ve200;
  if (d >= 3.0 && d < 3.1) return ve300;
  if (d >= 3.1 && d < 4.0) return ve310;
  if (d >= 4.0) return ve400;
  ok = false;  // not a number
  return ve310;
}

std::string VersaoQrCodeToStr(TpcnVersaoQrCode t) {
  return EnumeradoToStr(t, tabelas::VersaoQrCode);
}

double VersaoQrCodeToDbl(TpcnVersaoQrCode t) {
  return LookupValue(t, tabelas::VersaoQrCodeNumero, 0.0);
}

}  // namespace fiscal
