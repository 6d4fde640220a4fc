#pragma once
// The values of the NF-e INI text: how numbers, dates and codes are written and read, in pt-BR
// whatever the process locale (decimal comma, dd/mm/yyyy, hh:nn:ss), and how the text reaches
// the reader (INI text itself or the name of a file holding it).

#include <cstdint>
#include <string>
#include <string_view>

#include "fiscal/component/ini/nfe_ini_campos.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/ini_text.h"

namespace fiscal::ini {

// The largest INI text read: a note of 990 items with every group is some megabytes.
inline constexpr size_t kTamanhoMaximoIni = 64u * 1024 * 1024;

// General number form: up to 15 significant digits, decimal comma, no trailing zeros ("4", "3,1").
std::string FormatarReal(double valor);
// The same for a fixed-point amount, exactly (at most four decimals).
std::string FormatarDecimal(platform::Currency valor);
// dd/mm/yyyy; empty for the zero date.
std::string FormatarData(const platform::DateTime& valor);
// dd/mm/yyyy hh:nn:ss, the time left out at exactly midnight; empty for the zero date.
std::string FormatarDataHora(const platform::DateTime& valor);
// "DD/MM/YYYY hh:nn:ss" always with the time; empty for the zero date.
std::string FormatDateTimeBr(const platform::DateTime& valor);

// A date-time in the form its table entry asks for (FormatarData, FormatDateTimeBr or
// FormatarDataHora).
std::string FormatarDataNaForma(const platform::DateTime& valor, FormaData forma);
// The same for a zoned date-time; one that keeps its offset is written with the time and the
// offset ("15/12/2021 09:43:49-02:00"), whatever the form.
std::string FormatarDataHoraFuso(const fiscal::DataHoraFuso& valor, FormaData forma);

// Empty text gives the default; both "." and "," count as the decimal separator, every separator
// but the last is dropped ("1.234,56" and "1,234.56" give 1234.56); text that still is no finite
// number gives the default.
double StringToFloatDef(std::string_view texto, double padrao);
// StringToFloatDef stored as a 4-place amount (rounded half away from zero); a value beyond the
// amount's range takes the default too.
platform::Currency DecimalDef(std::string_view texto, platform::Currency padrao = {});
// "0" or empty text gives the zero date. A trailing time-zone designator ("Z", "-03:00") is
// dropped; "/", "-" and "." separate the date's parts, ":" the time's. The date is read day first,
// with an optional time (or a time alone, on the zero date); anything else raises
// platform::ConversionError "'<texto>' não é uma data e hora válida".
platform::DateTime StringToDateTime(std::string_view texto);
// StringToDateTime keeping the offset written at the end of the text ("-02:00", "Z").
fiscal::DataHoraFuso StringToDataHoraFuso(std::string_view texto);
// A whole number, or the default for a missing, empty or non-numeric text.
int32_t InteiroDef(std::string_view texto, int32_t padrao);
// The digits of the text.
std::string OnlyNumber(std::string_view texto);
// The two-digit state code of a state abbreviation; 0 for one not among the 27 states.
int32_t UFparaCodigoUF(std::string_view uf);

// Each "\x" followed by two hexadecimal digits becomes the Windows-1252 character of that code
// (in UTF-8); the rest is kept.
std::string DecodificarEscapes(std::string_view texto);
// A value ready for one INI line: line breaks as "\x0D" and "\x0A", and a backslash that would
// start such a sequence as "\x5C", so the reader gets back exactly the text.
std::string CodificarEscapes(std::string_view texto);

// Fills `ini` from INI text (a text holding "[", "]" and "=") or from the file it names.
// Raises std::runtime_error "String INI informada não é válida." for an empty text, a name
// longer than 254 characters or holding "<" and ">"; "Arquivo: <name> não encontrado." for a
// missing file.
void LerIniArquivoOuString(const std::string& texto, platform::IniText& ini);

}  // namespace fiscal::ini
