/*
 * Rebuilds document numbers, telephones and postal codes with their punctuation for display. The
 * fixed-length formatters clean the value, bring it to its length and cut it with substr.
 * Telephones and state registrations first get a mask, chosen by length or state, which
 * FormatarMascaraNumerica then fills from the right. Values are not validated, so a wrong number
 * comes out punctuated but still wrong.
 */
#include "fiscal/vocabulary/formatadores.h"

#include "fiscal/vocabulary/texto_documento.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// Characters [inicio, inicio + n) of a text, 0-based, clipped to its end.
std::string parte(std::string_view s, size_t inicio, size_t n) {
  // substr throws when its start lies past the end, so a short text gets "" here instead.
  return inicio < s.size() ? std::string(s.substr(inicio, n)) : std::string();
}

struct MascaraUF {
  std::string_view ufs;  // abbreviations separated by blanks
  std::string_view mascara;
};

// States with one mask; PE, RN, RO, SP and TO choose between two (MascaraIE).
// clang-format off
constexpr MascaraUF kMascarasIE[] = {
    {"AC", "**.***.***/***-**"},
    {"AL AP ES MA PI", "*********"},
    {"AM GO MS SE", "**.***.***-*"},
    {"BA", "*******-**"},
    {"CE PB RR", "********-*"},
    {"DF", "***********-**"},
    {"MT", "**********-*"},
    {"MG", "***.***.***/****"},
    {"PA", "**-******-*"},
    {"PR", "***.*****-**"},
    {"RJ", "**.***.**-*"},
    {"RS", "***/*******"},
    {"SC", "***.***.***"},
};
// clang-format on

bool listaContem(std::string_view lista, std::string_view uf) {
  // Steps by three, two letters and a blank, so a match cannot straddle two abbreviations; lists
  // must keep that exact spacing.
  for (size_t i = 0; i + 2 <= lista.size(); i += 3)
    if (lista.substr(i, 2) == uf) return true;
  return false;
}

}  // namespace

std::string FormatarMascaraNumerica(std::string_view ANumValue, std::string_view Mascara) {
  const std::string valor = platform::trim(ANumValue);
  std::string resultado(Mascara);
  size_t restantes = valor.size();
  // Going from the right puts the zeros on the left: "1234" in "***.***.***" gives "000.001.234".
  for (size_t i = Mascara.size(); i-- > 0;) {
    if (Mascara[i] != '*') continue;
    resultado[i] = restantes > 0 ? valor[--restantes] : '0';
  }
  return resultado;
}

std::string FormatarFone(std::string_view AValue, std::string_view DDDPadrao) {
  std::string fone = platform::onlyDigits(AValue);
  // Noted before the zeros are erased, because it later tells a 0800 number from a ten-digit one
  // that starts with an area code.
  const bool comecaComZero = !fone.empty() && fone[0] == '0';
  fone.erase(0, fone.find_first_not_of('0') == std::string::npos ? fone.size()
                                                                 : fone.find_first_not_of('0'));
  // Returning before the area code is added keeps an empty telephone from becoming an area code
  // alone.
  if (fone.empty() || fone == "0") return {};
  if (fone.size() <= 9 && !DDDPadrao.empty()) fone = std::string(DDDPadrao.substr(0, 2)) + fone;
  if (fone.size() > 12) {
    // A country code: the zeros of the trunk prefix after it go.
    const size_t resto = fone.find_first_not_of('0', 2);
    // The length may shrink here, so the mask is chosen afterwards: 5501133334444 has 13 digits,
    // becomes 551133334444 and takes the 12-digit mask, "+55(11)3333-4444".
    fone = fone.substr(0, 2) + (resto == std::string::npos ? "" : fone.substr(resto));
  }
  std::string_view mascara;
  switch (fone.size()) {
    case 9:
      mascara = "*****-****";
      break;
    // 08001234567 arrives here as 8001234567; the mask has eleven places, so the missing one is
    // filled with "0": "0800-123-4567".
    case 10:
      // 0800-type numbers: the dropped leading zero comes back as the mask's filler.
      mascara = comecaComZero && fone.substr(1, 2) == "00" ? "****-***-****" : "(**)****-****";
      break;
    case 11:
      mascara = "(**)*****-****";
      break;
    case 12:
      mascara = "+**(**)****-****";
      break;
    default:
      // Eight digits or fewer share the short mask, so "190" without an area code shows as
      // "0000-0190".
      mascara = fone.size() > 12 ? "+**(**)*****-****" : "****-****";
      break;
  }
  return FormatarMascaraNumerica(fone, mascara);
}

std::string FormatarCPF(std::string_view AValue) {
  // The substr calls need at least nine characters, which the adjustment to 11 provides; a start
  // past the end would throw.
  const std::string d = texto::ajustarEsquerda(platform::onlyDigits(AValue), 11);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

std::string FormatarCNPJ(std::string_view AValue) {
  // Uses letrasEDigitos where the CPF uses onlyDigits, because a CNPJ may contain letters.
  const std::string d = texto::ajustarEsquerda(texto::letrasEDigitos(AValue), 14);
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
         d.substr(12, 2);
}

std::string FormatarCAEPF(std::string_view AValue) {
  const std::string d = texto::ajustarEsquerda(platform::onlyDigits(AValue), 14);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "/" + d.substr(9, 3) + "-" +
         d.substr(12, 2);
}

std::string FormatarCNPJouCPF(std::string_view AValue) {
  const std::string d = texto::letrasEDigitos(AValue);
  // Without this return an empty value would go on to FormatarCPF and come back as punctuation
  // instead of "".
  if (d.empty()) return {};
  return d.size() == 14 ? FormatarCNPJ(d) : FormatarCPF(d);
}

std::string FormatarPlaca(std::string_view AValue) {
  const std::string placa = platform::upper(platform::trim(AValue));
  // A plate of three characters or fewer still gets its hyphen: "AB" gives "AB-".
  return parte(placa, 0, 3) + "-" + parte(placa, 3, 4);
}

std::string MascaraIE(std::string_view AValue, std::string_view UF) {
  const std::string uf = platform::upper(UF);
  // Counting only letters and digits: a registration typed with its punctuation gets the same
  // mask as the bare one.
  const std::string ie = texto::letrasEDigitos(AValue);
  const size_t lenDoc = ie.size();
  for (const auto& m : kMascarasIE)
    if (listaContem(m.ufs, uf)) return std::string(m.mascara);
  // The longer PE mask has 14 places and the shorter 9, so anything above 9 characters takes the
  // longer one; RN and RO split in the same way.
  if (uf == "PE") return lenDoc > 9 ? "**.*.***.*******-*" : "*******-**";
  if (uf == "RN") return lenDoc > 9 ? "**.*.***.***-*" : "**.***.***-*";
  if (uf == "RO") return lenDoc > 13 ? "*************-*" : "***.*****-*";
  if (uf == "SP") return lenDoc >= 2 && ie[0] == 'P' ? "*-********.*/***" : "***.***.***.***";
  if (uf == "TO") return lenDoc == 11 ? "**.**.******-*" : "**.***.***-*";
  // An unlisted state gets one "*" per letter or digit, so the registration shows without
  // punctuation and without added zeros.
  return std::string(lenDoc, '*');
}

std::string FormatarIE(std::string_view AIE, std::string_view AUF) {
  if (platform::upper(platform::trim(AIE)) == "ISENTO") return std::string(AIE);
  return FormatarMascaraNumerica(texto::letrasEDigitos(AIE), MascaraIE(AIE, AUF));
}

std::string FormatarCheque(std::string_view AValue) {
  // The value is trimmed but not reduced to digits, so punctuation inside it would take up places.
  const std::string d = texto::ajustarEsquerda(platform::trim(AValue), 7);
  return d.substr(0, 6) + "-" + d.substr(6, 1);
}

std::string FormatarPIS(std::string_view AValue) {
  const std::string d = texto::ajustarEsquerda(platform::trim(AValue), 11);
  return d.substr(0, 2) + "." + d.substr(2, 5) + "." + d.substr(7, 3) + "." + d.substr(10, 1);
}

std::string FormatarCEP(std::string_view AValue) {
  std::string cep = platform::onlyDigits(AValue);
  if (cep.size() < 5) cep = texto::preencherEsquerda(cep, 5);
  // Five digits are completed on the right as a prefix, six or seven on the left as a full CEP;
  // the padding to five must come first so that shorter prefixes take the first branch.
  cep = cep.size() == 5 ? cep + "000" : texto::ajustarEsquerda(cep, 8);
  return cep.substr(0, 5) + "-" + cep.substr(5, 3);
}

// An integer has lost its leading zeros, which the text version's left padding makes up for:
// 1310100 is widened to eight places.
std::string FormatarCEP(int64_t AValue) { return FormatarCEP(std::to_string(AValue)); }

std::string FormatarSUFRAMA(std::string_view AValue) { return std::string(AValue); }

}  // namespace fiscal
