/*
 * Converts between values and their INI text (dates, decimals, integers, escapes) and loads the
 * text itself from a string or a file. A number that cannot be read yields the caller's default,
 * whereas a malformed date raises a ConversionError. Dates are written day first and Currency with
 * a decimal comma, forms that the parsers here read back. Loading brings the bytes to UTF-8 before
 * the INI parser sees them, while escapes are decoded later, value by value.
 */
#include "fiscal/component/ini/nfe_ini_valores.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fiscal/vocabulary/state_table.h"
#include "platform/codepage.h"
#include "platform/conversion_error.h"
#include "platform/text.h"

namespace fiscal::ini {

namespace fs = std::filesystem;

namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

int hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length check comes first, so the later indexes are in range. Decoder and encoder share this
// test; if they disagreed, a written text would not read back the same.
bool iniciaEscape(std::string_view t, size_t i) {
  return i + 3 < t.size() && t[i] == '\\' && (t[i + 1] == 'x' || t[i + 1] == 'X') && hexa(t[i + 2]) >= 0 &&
         hexa(t[i + 3]) >= 0;
}

[[noreturn]] void dataInvalida(std::string_view texto) {
  throw platform::ConversionError("'" + std::string(texto) + "' não é uma data e hora válida");
}

// Digits of one part of a date or time; false when the part is not one to four digits.
bool lerParte(std::string_view t, int& valor, int& digitos) {
  // Four digits at most keep the value within 9999. The digit count is handed back because lerData
  // treats "24" and "0024" differently.
  if (t.empty() || t.size() > 4) return false;
  valor = 0;
  for (char c : t) {
    if (!ehDigito(c)) return false;
    valor = valor * 10 + (c - '0');
  }
  digitos = static_cast<int>(t.size());
  return true;
}

bool lerHora(std::string_view t, platform::Time& hora) {
  int partes[3] = {0, 0, 0};
  int n = 0;
  size_t p = 0;
  while (true) {
    const size_t fim = t.find(':', p);
    // Rejects a fourth part before it could be stored past the end of partes.
    if (n == 3) return false;
    int digitos = 0;
    if (!lerParte(t.substr(p, fim == std::string_view::npos ? std::string_view::npos : fim - p), partes[n], digitos) ||
        digitos > 2)
      return false;
    ++n;
    if (fim == std::string_view::npos) break;
    p = fim + 1;
  }
  if (n < 2) return false;
  if (partes[0] > 23 || partes[1] > 59 || partes[2] > 59) return false;
  hora = platform::Time{partes[0], partes[1], partes[2], 0};
  return true;
}

// Expects day, month, year. A text led by a four-digit year fails, because the first two parts may
// have two digits at most.
bool lerData(std::string_view t, platform::Date& data) {
  int partes[3] = {0, 0, 0};
  int digitosAno = 0;
  size_t p = 0;
  for (int n = 0; n < 3; ++n) {
    size_t fim = t.find_first_of("/-.", p);
    // The first two parts need a separator after them and the third must have none, so both
    // "01/02" and "01/02/2024/5" fail.
    if ((n < 2) == (fim == std::string_view::npos)) return false;
    int digitos = 0;
    if (!lerParte(t.substr(p, fim == std::string_view::npos ? std::string_view::npos : fim - p), partes[n], digitos))
      return false;
    if (n < 2 && digitos > 2) return false;
    digitosAno = digitos;
    p = fim + 1;
  }
  int ano = partes[2];
  // Short years pivot at 50: "49" is 2049 and "50" is 1950. The test is on the digits given, so
  // "0049" stays year 49.
  if (digitosAno <= 2) ano += ano < 50 ? 2000 : 1900;
  const platform::Date d(ano, partes[1], partes[0]);
  if (!d.isValid()) return false;
  data = d;
  return true;
}

}  // namespace

std::string FormatarReal(double valor) { return platform::floatToStr(valor); }

std::string FormatarDecimal(platform::Currency valor) {
  const int64_t raw = valor.raw();
  // Negating in unsigned arithmetic also covers the lowest int64_t, whose positive value does not
  // fit the signed type.
  const uint64_t abs = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  std::string out;
  // The sign is written apart because the whole part may be 0: raw -500 gives 0 and the decimals
  // 0500, cut to 05, hence "-0,05".
  if (raw < 0) out.push_back('-');
  out += std::to_string(abs / 10000);
  uint64_t frac = abs % 10000;
  if (frac) {
    char casas[5] = {};
    for (int i = 3; i >= 0; --i, frac /= 10) casas[i] = static_cast<char>('0' + frac % 10);
    int n = 4;
    while (casas[n - 1] == '0') --n;
    out.push_back(',');
    out.append(casas, static_cast<size_t>(n));
  }
  return out;
}

std::string FormatarData(const platform::DateTime& valor) {
  if (valor.isNull()) return {};
  return platform::formatDateTime("dd/mm/yyyy", valor);
}

// A midnight time is taken as no time and left out; FormatDateTimeBr keeps it as 00:00:00.
std::string FormatarDataHora(const platform::DateTime& valor) {
  if (valor.isNull()) return {};
  if (valor.time == platform::Time{}) return FormatarData(valor);
  return platform::formatDateTime("dd/mm/yyyy hh:nn:ss", valor);
}

std::string FormatDateTimeBr(const platform::DateTime& valor) {
  if (valor.isNull()) return {};
  return platform::formatDateTime("dd/mm/yyyy hh:nn:ss", valor);
}

std::string FormatarDataNaForma(const platform::DateTime& valor, FormaData forma) {
  switch (forma) {
    case FormaData::Data: return FormatarData(valor);
    case FormaData::Completa: return FormatDateTimeBr(valor);
    case FormaData::DataHora: break;
  }
  return FormatarDataHora(valor);
}

std::string FormatarDataHoraFuso(const fiscal::DataHoraFuso& valor, FormaData forma) {
  if (valor.Fuso.empty() || valor.isNull()) return FormatarDataNaForma(valor, forma);
  // forma is not consulted once there is an offset: the time is written in full, even at midnight,
  // and the offset follows with no space.
  return FormatDateTimeBr(valor) + valor.Fuso;
}

// The last separator is the decimal one and earlier ones are dropped: "1.234,56" and "1,234.56"
// both give 1234.56. A lone separator counts as decimal, so "1.234" is 1.234 and not 1234.
double StringToFloatDef(std::string_view texto, double padrao) {
  std::string_view t = platform::trimmed(texto);
  if (t.empty() || t.size() > 400) return padrao;
  const size_t ultimo = t.find_last_of(".,");
  std::string limpo;
  limpo.reserve(t.size());
  size_t i = 0;
  // from_chars does not accept a leading plus.
  if (t[0] == '+') i = 1;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' || c == ',') {
      if (i == ultimo) limpo.push_back('.');
      continue;
    }
    limpo.push_back(c);
  }
  double valor = 0;
  const char* fim = limpo.data() + limpo.size();
  const auto [p, ec] = std::from_chars(limpo.data(), fim, valor);
  // p short of fim means trailing characters, and the finite test turns away "inf" and "nan",
  // which from_chars accepts.
  if (ec != std::errc() || p != fim || !std::isfinite(valor)) return padrao;
  return valor;
}

platform::Currency DecimalDef(std::string_view texto, platform::Currency padrao) {
  const double valor = StringToFloatDef(texto, padrao.toDouble());
  // Currency counts ten-thousandths in 64 bits, which ends near 9.22e14, so larger values must be
  // turned away before the conversion.
  if (!(valor > -9.2e14 && valor < 9.2e14)) return padrao;
  return platform::Currency::fromDouble(valor);
}

// Empty text and "0" mean no date. A final Z or offset is cut off without shifting the time:
// "05/03/2024 10:20:30-03:00" gives 10:20:30.
platform::DateTime StringToDateTime(std::string_view texto) {
  std::string_view t = platform::trimmed(texto);
  if (t.empty() || t == "0") return {};
  std::string_view resto = t;
  if (resto.back() == 'Z' || resto.back() == 'z') {
    resto.remove_suffix(1);
  } else if (resto.size() > 6) {
    const std::string_view fuso = resto.substr(resto.size() - 6);
    if ((fuso[0] == '+' || fuso[0] == '-') && ehDigito(fuso[1]) && ehDigito(fuso[2]) && fuso[3] == ':' &&
        ehDigito(fuso[4]) && ehDigito(fuso[5]))
      resto.remove_suffix(6);
  }
  resto = platform::trimmed(resto);
  const size_t espaco = resto.find(' ');
  const std::string_view parteData = resto.substr(0, espaco);
  platform::DateTime valor;
  if (parteData.find(':') != std::string_view::npos && espaco == std::string_view::npos) {
    // A time alone is a time of the zero date.
    if (!lerHora(parteData, valor.time)) dataInvalida(texto);
    return valor;
  }
  if (!lerData(parteData, valor.date)) dataInvalida(texto);
  if (espaco != std::string_view::npos && !lerHora(platform::trimmed(resto.substr(espaco + 1)), valor.time))
    dataInvalida(texto);
  // Day zero of the serial dates is how older programs wrote "no date".
  if (valor.date == platform::Date(1899, 12, 30) && valor.time == platform::Time{}) return {};
  return valor;
}

fiscal::DataHoraFuso StringToDataHoraFuso(std::string_view texto) {
  const platform::DateTime valor = StringToDateTime(texto);
  if (valor.isNull()) return {};
  // The offset is taken from the original text, since StringToDateTime drops it.
  return fiscal::DataHoraFuso(valor, fiscal::FusoDoTexto(texto));
}

int32_t InteiroDef(std::string_view texto, int32_t padrao) {
  const std::optional<int64_t> v = platform::parseInt(texto);
  // Checked before the cast: 2147483648 gives the default rather than a wrapped number.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return padrao;
  return static_cast<int32_t>(*v);
}

std::string OnlyNumber(std::string_view texto) { return platform::onlyDigits(texto); }

int32_t UFparaCodigoUF(std::string_view uf) {
  const int32_t codigo = UFtoCUF(uf);
  return codigo < 0 ? 0 : codigo;
}

std::string DecodificarEscapes(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    if (!iniciaEscape(texto, i)) {
      out.push_back(texto[i]);
      continue;
    }
    const int codigo = hexa(texto[i + 2]) * 16 + hexa(texto[i + 3]);
    // A code of 80 hex or more stands for one Windows-1252 character and becomes UTF-8, so \xE7
    // turns into the two bytes of "ç".
    if (codigo < 0x80) out.push_back(static_cast<char>(codigo));
    else out += platform::utf8OrCp1252ToUtf8(std::string(1, static_cast<char>(codigo)));
    i += 3;
  }
  return out;
}

// A backslash is escaped only where it would be read as an escape: "C:\temp" stays as it is, while
// a literal "\x41" becomes "\x5Cx41" and decodes to the original.
std::string CodificarEscapes(std::string_view texto) {
  if (texto.find_first_of("\r\n\\") == std::string_view::npos) return std::string(texto);
  std::string out;
  out.reserve(texto.size() + 8);
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '\r') out += "\\x0D";
    else if (c == '\n') out += "\\x0A";
    else if (c == '\\' && iniciaEscape(texto, i)) out += "\\x5C";
    else out.push_back(c);
  }
  return out;
}

// Text holding "[", "]" and "=" is taken as INI content, wherever they stand; anything else has to
// be the path of an existing file.
void LerIniArquivoOuString(const std::string& texto, platform::IniText& ini) {
  const bool ehTexto = texto.find('[') != std::string::npos && texto.find(']') != std::string::npos &&
                       texto.find('=') != std::string::npos;
  if (ehTexto) {
    if (texto.size() > kTamanhoMaximoIni)
      throw std::runtime_error("String INI grande demais: " + std::to_string(texto.size()) +
                               " bytes (o limite é de " + std::to_string(kTamanhoMaximoIni) + " bytes)");
    if (platform::isValidUtf8(texto)) ini.loadText(texto);
    else ini.loadText(platform::utf8OrCp1252ToUtf8(texto));
    return;
  }
  // Without this, a broken INI or an XML text would be looked up as a file name.
  if (texto.empty() || platform::utf8Length(texto) > 254 ||
      (texto.find('<') != std::string::npos && texto.find('>') != std::string::npos))
    throw std::runtime_error("String INI informada não é válida.");

  std::error_code ec;
  if (!fs::is_regular_file(texto, ec)) throw std::runtime_error("Arquivo: " + texto + " não encontrado.");
  // The size is checked before a buffer of that size is allocated.
  const auto tamanho = fs::file_size(texto, ec);
  if (ec || tamanho > kTamanhoMaximoIni)
    throw std::runtime_error("Arquivo INI grande demais: " + texto);
  std::ifstream in(texto, std::ios::binary);
  std::string bytes(static_cast<size_t>(tamanho), '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw std::runtime_error("Não foi possível ler o arquivo: " + texto);

  std::string_view b(bytes);
  std::string convertido;
  if (b.substr(0, 3) == "\xEF\xBB\xBF") {
    b.remove_prefix(3);
  } else if (b.substr(0, 2) == "\xFF\xFE") {
    convertido = platform::convertCodePage(b.substr(2), "UTF-16LE", "UTF-8");
    b = convertido;
  } else if (b.substr(0, 2) == "\xFE\xFF") {
    convertido = platform::convertCodePage(b.substr(2), "UTF-16BE", "UTF-8");
    b = convertido;
  }
  // Bytes still not UTF-8 once a byte order mark has been handled go through the Windows-1252
  // fallback. b views either bytes or convertido, so both must live until loadText returns.
  if (!platform::isValidUtf8(b)) {
    convertido = platform::utf8OrCp1252ToUtf8(b);
    b = convertido;
  }
  ini.loadText(b);
}

}  // namespace fiscal::ini
