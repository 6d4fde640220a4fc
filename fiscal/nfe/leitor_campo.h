#pragma once
// Turning the text of one fiscal XML field into a value by its kind, shared by the text-search
// field reader (Leitor) and the NF-e reader (NFeR), so both read every kind the same way.
//
// Kinds and their content:
// - tcStr: text with the XML escaping undone (ReverterFiltroTextoXML); tcEsp: the content as written;
// - tcInt / tcInt64: the digits of the content only (a sign, separators and letters are dropped);
//   0 when there are none or the number does not fit 32 / 64 bits;
// - tcDat "yyyy-mm-dd", tcDatHor "yyyy-mm-ddThh:nn:ss" or "dd/mm/yyyy hh:nn[:ss]" (the written
//   local time: a zone offset or fraction after the seconds is ignored, missing or unreadable
//   seconds are 0), tcHor "hh:nn:ss", tcDatCFe "yyyymmdd", tcHorCFe "hhnnss", tcDatVcto
//   "dd/mm/yyyy", tcDatHorCFe "yyyymmddhhnnss", tcDatBol "ddmmyyyy". A date or time part that is no
//   number, and an impossible date or time, raise EFyxoException;
// - tcDe2 ... tcDe10: a decimal with "." or "," as separator (StringToFloatDef, 0 when unreadable);
//   with `floatIsIntString` a digit string with the kind's implied places. A spelling of a
//   not-a-number or an infinity ("NaN", "-inf", "Infinity", "nan(1)", any case) raises
//   EFyxoException "'<texto>' não é um valor decimal válido";
// - tcBoolStr, tcStrOrig, tcNumStr, tcDe1: not readable; always raise
//   "Tag <TAG> com conteúdo inválido. " + the content.
// An empty content of the numeric, date and time kinds is the integer 0 (the zero date, 0, "0").

#include <cstdint>
#include <string>
#include <string_view>

#include "fiscal/nfe/valor_lido.h"
#include "fiscal/vocabulary/conversao.h"
#include "platform/currency.h"

namespace fiscal::nfe {

// The content trimmed of blanks and control characters on both ends.
std::string_view AparaConteudo(std::string_view conteudo);

// The value of a field of kind `tipo` whose trimmed content is `conteudo`; `tag` names the field in
// the error of the kinds that cannot be read.
ValorLido ConverterValorCampo(TpcnTipoCampo tipo, std::string_view tag, std::string_view conteudo,
                              bool floatIsIntString = false);

// A whole number as the system's value conversion reads it (blanks around and a sign allowed);
// raises EFyxoException "'<texto>' não é um valor inteiro válido" otherwise, or when it does not
// fit 32 bits.
int32_t TextoParaInteiro(std::string_view texto);

// The value of a date or time kind (tcDat, tcDatHor, tcHor, tcDatCFe, tcHorCFe, tcDatVcto,
// tcDatHorCFe, tcDatBol); the zero date for an empty content. A time of day has the zero date.
platform::DateTime LerDataHoraCampo(TpcnTipoCampo tipo, std::string_view conteudo);

// The value of tcInt (32 bits) or tcInt64: the content's digits, 0 when none or too big.
int64_t LerInteiroCampo(std::string_view conteudo, bool bits64);

// A decimal field as StringToFloatDef(conteudo, 0) reads it. A not-a-number or an infinity, and a
// number of more than 308 whole digits, raise EFyxoException "'<texto>' não é um valor decimal
// válido".
double DecimalParaDouble(std::string_view conteudo);

// A decimal field read into a 4-place fixed-point amount: the same value as
// Currency::fromDouble(StringToFloatDef(conteudo, 0)), without going through a double when the
// text is a plain decimal. An amount beyond the fixed-point range, a not-a-number and an infinity
// raise EFyxoException "'<texto>' não é um valor decimal válido".
platform::Currency DecimalParaCurrency(std::string_view conteudo);

}  // namespace fiscal::nfe
