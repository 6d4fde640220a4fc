// The contingency key and the NFC-e addresses and QR code of the NF-e component.

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// Builds the numeric key of a contingency document and the two NFC-e web addresses, one for
// consultation and one for the QR code. The key is a row of fixed-width fields closed by a check
// digit, so its parts are padded before they are joined. For the addresses, the configured QR
// version is first fitted to the document's layout and then used to look up the base address. The
// QR path goes on to lay out the fields, hash them together with the CSC and append the hash.
std::string zerosEsquerda(std::string s, size_t n) {
  // Pads but does not cut: longer text comes back whole, so a caller that needs an exact width
  // must cut it or check the total.
  if (s.size() < n) s.insert(0, n - s.size(), '0');
  return s;
}

// Ten-thousandths to cents; a half goes to the even cent (1.005 is 100, 1.015 is 102).
int64_t centavosPar(platform::Currency valor) {
  const int64_t raw = valor.raw();
  int64_t cents = raw / 100;
  int64_t resto = raw % 100;
  // Division truncates toward zero, so a negative remainder is first moved to the floor: raw -150
  // becomes cents -2 and resto 50, a tie that stays at the even -2.
  if (resto < 0) {
    resto += 100;
    --cents;
  }
  if (resto > 50 || (resto == 50 && (cents % 2 != 0))) ++cents;
  return cents;
}

std::string hexa(std::string_view bytes, bool minusculas) {
  static const char* const maiusc = "0123456789ABCDEF";
  static const char* const minusc = "0123456789abcdef";
  const char* d = minusculas ? minusc : maiusc;
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, because a byte above 0x7F held in a signed char would give a negative index.
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 0x0F];
  }
  return out;
}

std::string sha1Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &tamanho, EVP_sha1(), nullptr) != 1)
    throw EFyxoNFeException("Erro ao calcular o hash SHA-1 do QR Code");
  return hexa(std::string_view(reinterpret_cast<const char*>(digest), tamanho), false);
}

std::string valor2(platform::Currency v) { return platform::formatFixed(v.toDouble(), 2, '.'); }

// The hash input as the bytes of the native single-byte code page; text it cannot hold stays UTF-8.
std::string bytesNativos(const std::string& texto) {
  try {
    return platform::utf8ToCp1252(texto);
  } catch (const std::exception&) {
    return texto;
  }
}

}  // namespace

std::string FyxoNFe::GerarChaveContingencia(const nfe::NFe& FNFe) const {
  const bool exterior = platform::trim(FNFe.Dest.EnderDest.UF) == "EX";
  std::string chave;

  if (exterior) {
    chave = "99";
  } else {
    // The first two digits of the city code are the state: 3550308 gives 35.
    const int32_t cMun = FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
    // A code of one digit still fills both places of the state field.
    chave = zerosEsquerda(std::to_string(cMun).substr(0, 2), 2);
  }

  switch (FNFe.Ide.tpEmis) {
    case teContingencia:
    case teFSDA:
    case teSVCAN:
    case teSVCRS: chave += TpEmisToStr(FNFe.Ide.tpEmis); break;
    default: chave += "0"; break;
  }

  if (exterior) {
    chave += std::string(14, '0');
  } else {
    // Only the document's digits: a punctuated CNPJ must not put its dots into the key.
    chave += zerosEsquerda(platform::onlyDigits(FNFe.Dest.CNPJCPF), 14).substr(0, 14);
  }

  // A total of 1234.56 is 123456 cents and gives 00000000123456.
  chave += zerosEsquerda(std::to_string(centavosPar(FNFe.Total.ICMSTot.vNF)), 14);
  chave += FNFe.Total.ICMSTot.vICMS.raw() != 0 ? "1" : "2";
  chave += FNFe.Total.ICMSTot.vST.raw() != 0 ? "1" : "2";
  chave += zerosEsquerda(std::to_string(FNFe.Ide.dEmi.date.day), 2);

  static const char pesos[] = "43298765432987654329876543298765432";
  int digito = 0;
  // With a one-digit emission code the fields fill 2+1+14+14+1+1+2 = 35 places. The weights run
  // from 2 to 9 starting at the right and then start over; at another length the digit stays 0.
  if (chave.size() == 35) {
    int soma = 0;
    for (size_t i = 0; i < 35; ++i) soma += (chave[i] - '0') * (pesos[i] - '0');
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, too wide for one digit, so both become 0; remainder
    // 4 gives 7.
    digito = resto <= 1 ? 0 : 11 - resto;
  }
  return chave + std::to_string(digito);
}

TpcnVersaoQrCode FyxoNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML) const {
  // The comparison relies on the enumerators standing in layout order. Up to ve310 the configured
  // QR version is ignored; above it veqr000 is raised to veqr100.
  if (AVersaoXML <= ve310) return veqr000;
  return AVersaoQRCode == veqr000 ? veqr100 : AVersaoQRCode;
}

std::string FyxoNFe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao) {
  bool ok = false;
  const TpcnVersaoQrCode versaoQR = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), DblToVersaoDF(ok, Versao));
  return LerURLDeParams("NFCe", CUFtoUF(CUF), TipoAmbiente, "URL-ConsultaNFCe", VersaoQrCodeToDbl(versaoQR));
}

std::string FyxoNFe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                                  const std::string& Destinatario, const platform::DateTime& DataHoraEmissao,
                                  platform::Currency ValorTotalNF, platform::Currency ValorTotalICMS,
                                  const std::string& DigestValue, double Versao) {
  const auto& geral = Configuracoes().Geral();
  // The authority could never accept a hash made without the taxpayer's code.
  if (platform::trim(geral.CSC()).empty()) throw EFyxoNFeException("CSC não informado");

  bool ok = false;
  const TpcnVersaoQrCode versaoQR = AjustarVersaoQRCode(geral.VersaoQRCode(), DblToVersaoDF(ok, Versao));
  const std::string uf = CUFtoUF(CUF);
  const std::string base = LerURLDeParams("NFCe", uf, TipoAmbiente, "URL-QRCode", VersaoQrCodeToDbl(versaoQR));

  const std::string chave = platform::onlyDigits(AChaveNFe);
  const std::string destinatario = platform::trim(Destinatario);

  // GetUTC receives only the state and the moment, so this component's time zone settings are put
  // in the global object first.
  TimeZoneConfGlobal().Assign(Configuracoes().WebServices().TimeZoneConf());
  char data[32];
  std::snprintf(data, sizeof data, "%04d-%02d-%02dT%02d:%02d:%02d", DataHoraEmissao.date.year % 10000,
                DataHoraEmissao.date.month % 100, DataHoraEmissao.date.day % 100, DataHoraEmissao.time.hour % 100,
                DataHoraEmissao.time.minute % 100, DataHoraEmissao.time.second % 100);
  const std::string dhEmi = std::string(data) + GetUTC(uf, DataHoraEmissao);
  // The hexadecimal text is part of the hash input, so its letter case changes the hash; states
  // 35, 41 and 50 get lower case.
  const bool minusculas = CUF == 35 || CUF == 41 || CUF == 50;
  const std::string dhEmiHex = hexa(dhEmi, minusculas);
  const std::string digestHex = hexa(DigestValue, minusculas);

  const int64_t idToken = platform::parseInt(platform::trim(geral.IdCSC())).value_or(0);
  // An identifier set as 000001 is sent as 1 in veqr200 and as 000001 in the other versions; text
  // that is not a number counts as 0.
  const std::string token = versaoQR == veqr200 ? std::to_string(idToken) : zerosEsquerda(std::to_string(idToken), 6);
  const std::string tpAmb = TpAmbToStr(TipoAmbiente);

  std::string entrada;
  if (versaoQR == veqr200) {
    entrada = chave + "|2|" + tpAmb + "|";
    // Index 34 of the access key is the emission type, and 9 is offline issue. Only then do the
    // day, total and digest join the input; the size test keeps a short key from being read past
    // its end.
    if (chave.size() >= 35 && chave[34] == '9')
      entrada += zerosEsquerda(std::to_string(DataHoraEmissao.date.day), 2) + "|" + valor2(ValorTotalNF) + "|" +
                 digestHex + "|";
  } else {
    entrada = "chNFe=" + chave + "&nVersao=100&tpAmb=" + tpAmb;
    if (!destinatario.empty()) entrada += "&cDest=" + destinatario;
    entrada += "&dhEmi=" + dhEmiHex + "&vNF=" + valor2(ValorTotalNF) + "&vICMS=" + valor2(ValorTotalICMS) +
               "&digVal=" + digestHex + "&cIdToken=";
  }

  // The CSC enters the hash last and is left out of the returned address. The separator and the
  // name before the hash are added later and are not hashed.
  const std::string hash = sha1Hex(bytesNativos(entrada + token + geral.CSC()));

  // The configured address may already carry the start of the query, so it is added only when
  // absent.
  if (versaoQR == veqr200)
    return base + (base.find("?p=") == std::string::npos ? "?p=" : "") + entrada + token + "|" + hash;
  return base + (base.find('?') != std::string::npos ? "&" : "?") + entrada + token + "&cHashQRCode=" + hash;
}

}  // namespace fiscal
