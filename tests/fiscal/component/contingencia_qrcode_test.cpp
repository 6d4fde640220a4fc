/*
 * Checks two texts that a FyxoNFe derives from a note: the 36-digit contingency key and the
 * address carried by an NFC-e QR code, with the consultation address that goes with it. The key
 * tests fill a note and compare the whole string. The QR tests share a fixture that fixes the
 * token, the time zone and a small table of addresses, then call GetURLQRCode through one helper,
 * so cases differ in state, access key, recipient and layout version. The version 1 cases replace
 * that table before asking for the address.
 */
#include <gtest/gtest.h>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/support/case_name.h"

namespace fiscal {
namespace {

using platform::Currency;
using platform::DateTime;

// ---- contingency key (expected keys and check digits worked out by hand from the rules) ----

struct CasoChave {
  const char* nome;
  const char* ufDest;
  TpcnTipoNFe tpNF;
  int cMunDest, cMunEmit;
  TpcnTipoEmissao tpEmis;
  const char* cnpjcpf;
  int64_t vNFRaw, vICMSRaw, vSTRaw;  // ten-thousandths
  int dia;
  std::string esperada;
};

class ChaveContingencia : public testing::TestWithParam<CasoChave> {};

// The expected keys are laid out as state (2), issue type (1), CNPJ or CPF padded to 14, total in
// cents (14), ICMS flag, ST flag, day (2) and check digit: 2+1+14+14+1+1+2+1 = 36. In these cases
// a flag is 1 for an amount above zero and 2 for zero.
TEST_P(ChaveContingencia, IsBuiltFromTheNoteWithItsCheckDigit) {
  const auto& c = GetParam();
  nfe::NFe nota;
  nota.Dest.EnderDest.UF = c.ufDest;
  nota.Dest.EnderDest.cMun = c.cMunDest;
  nota.Emit.EnderEmit.cMun = c.cMunEmit;
  nota.Ide.tpNF = c.tpNF;
  nota.Ide.tpEmis = c.tpEmis;
  nota.Dest.CNPJCPF = c.cnpjcpf;
  nota.Total.ICMSTot.vNF = Currency::fromRaw(c.vNFRaw);
  nota.Total.ICMSTot.vICMS = Currency::fromRaw(c.vICMSRaw);
  nota.Total.ICMSTot.vST = Currency::fromRaw(c.vSTRaw);
  nota.Ide.dEmi = DateTime(2024, 5, c.dia, 9, 0, 0);
  FyxoNFe nfe;
  const std::string chave = nfe.GerarChaveContingencia(nota);
  EXPECT_EQ(chave, c.esperada);
  EXPECT_EQ(chave.size(), 36u);
}

// The check digits agree with modulo 11, weights 2 to 9 repeating from the right. In the first
// case 7, 2, 2, 1, 9 and 9 give 14+8+10+8+27+36 = 103, remainder 4, and 11-4 = 7. The third case
// sums to 496, remainder 1, and the resulting 10 is written as 0. Half cents go to the even
// neighbour: 100.5 becomes 100, 101.5 becomes 102.
INSTANTIATE_TEST_SUITE_P(
    Casos, ChaveContingencia,
    testing::Values(
        CasoChave{"recipient abroad in normal issue, 1.005 is 100 cents", "EX", tnSaida, 9999999, 3550308, teNormal,
                  "", 10050, 0, 0, 7, "990000000000000000000000000010022077"},
        CasoChave{"punctuated CNPJ in contingency, 1.015 is 102 cents", "SP", tnSaida, 3550308, 4314902,
                  teContingencia, "12.345.678/0001-95", 10150, 10000, 0, 31, "352123456780001950000000000010212316"},
        CasoChave{"input note takes the issuer's city, SVC-AN", "SP", tnEntrada, 3550308, 4314902, teSVCAN,
                  "123.456.789-09", 12345600, 0, 50000, 1, "436000123456789090000000012345621010"},
        CasoChave{"one-digit city code is zero-padded", "SP", tnSaida, 5, 0, teOffLine, "12345678909", 10000, 0, 0,
                  15, "050000123456789090000000000010022153"}),
    testsupport::nomeDoCaso<CasoChave>);

// ---- QR code (hashes worked out apart with another SHA-1 implementation) ----

const std::string K1 = "35240512345678000195650010000000011000000019";  // online (35th digit 1)
// Differs from K1 in that digit alone, so the two version 2 tests show that the offline form is
// chosen from the key itself.
const std::string K9 = "35240512345678000195650010000000019000000019";  // offline (35th digit 9)

class QRCodeTest : public testing::Test {
 protected:
  FyxoNFe nfe;
  void SetUp() override {
    auto& conf = nfe.Configuracoes();
    conf.Geral().setModeloDF(moNFCe);
    conf.Geral().setIdCSC("1");
    conf.Geral().setCSC("ABC123");
    // A fixed offset keeps the issue time expected in the version 1 addresses independent of the
    // machine's own zone.
    conf.WebServices().TimeZoneConf().setModoDeteccao(tzManual);
    conf.WebServices().TimeZoneConf().setTimeZoneStr("-03:00");
    // RS has a plain and a _1.00 address for the QR code but only a _1.00 one for the
    // consultation; the consultation test relies on that gap.
    conf.WebServices().setParams({"[NFCe_SP_H]", "URL-QRCode=https://sp/qrcode?p=",
                                  "URL-ConsultaNFCe=https://sp/consulta", "[NFCe_RS_H]", "URL-QRCode=https://rs/qr",
                                  "URL-QRCode_1.00=https://rs/qr1?x=1", "URL-ConsultaNFCe_1.00=https://rs/c1"});
  }
  // The fixed arguments show up in the expected texts: raw 125000 is 12.50, raw 10000 is 1.00, and
  // the digest "abc=" is written as the hex of its bytes, 6162633d.
  std::string qr(int cuf, const std::string& chave, const std::string& dest, double versao) {
    return nfe.GetURLQRCode(cuf, taHomologacao, chave, dest, DateTime(2024, 5, 7, 10, 20, 30),
                            Currency::fromRaw(125000), Currency::fromRaw(10000), "abc=", versao);
  }
};

// The recipient passed in does not appear in this form, and the token is written as configured, 1,
// where version 1 pads it to 000001.
TEST_F(QRCodeTest, Version2OnlineIsKeyVersionEnvironmentTokenAndHash) {
  EXPECT_EQ(qr(35, K1, "12345678000195", 4.0),
            "https://sp/qrcode?p=" + K1 + "|2|2|1|12C63C97DDF35DEBA5EBAFE755D6232C4AE4462B");
}

TEST_F(QRCodeTest, Version2OfflineCarriesDayTotalAndDigestInLowerCaseHexForSaoPaulo) {
  EXPECT_EQ(qr(35, K9, "", 4.0),
            "https://sp/qrcode?p=" + K9 + "|2|2|07|12.50|6162633d|1|693DECE9FBC16114C21354AE7E4D867FAFB7DC27");
}

struct CasoV1 {
  const char* nome;
  int cuf;
  const char* dest;
  TpcnVersaoQrCode versaoQR;
  double layout;
  std::string esperado;
};

class QRCodeV1 : public QRCodeTest, public testing::WithParamInterface<CasoV1> {};

TEST_P(QRCodeV1, IsTheQueryFormWithSixDigitTokenAndHash) {
  const auto& c = GetParam();
  nfe.Configuracoes().Geral().setVersaoQRCode(c.versaoQR);
  // Here the SP address has no query, so the code must join its fields with "?", while the RS
  // _1.00 address already has one and must be continued with "&".
  nfe.Configuracoes().WebServices().setParams({"[NFCe_SP_H]", "URL-QRCode=https://sp/qr", "[NFCe_RS_H]",
                                               "URL-QRCode=https://rs/qr", "URL-QRCode_1.00=https://rs/qr1?x=1"});
  // The table has just been replaced, so it is read again before qr() looks an address up.
  nfe.LerParamsIni(false);
  EXPECT_EQ(qr(c.cuf, K1, c.dest, c.layout), c.esperado);
}

// The issue time given by qr(), with the -03:00 offset, as the hex of its text. The two constants
// differ only in the case of the hex letters: upper for RS, lower for SP.
const std::string DhMaiusc = "323032342D30352D30375431303A32303A33302D30333A3030";
const std::string DhMinusc = "323032342d30352d30375431303a32303a33302d30333a3030";

// The three RS cases without a recipient expect the same hash although one uses another address,
// so the address takes no part in it. A recipient of blanks counts as none and drops cDest. At
// layout 3.10 the configured version 2 falls to 0, which selects the plain key, yet nVersao stays
// 100.
INSTANTIATE_TEST_SUITE_P(
    Casos, QRCodeV1,
    testing::Values(
        CasoV1{"RS with recipient upper case hex", 43, "12345678000195", veqr100, 4.0,
               "https://rs/qr1?x=1&chNFe=" + K1 + "&nVersao=100&tpAmb=2&cDest=12345678000195&dhEmi=" + DhMaiusc +
                   "&vNF=12.50&vICMS=1.00&digVal=6162633D&cIdToken=000001&cHashQRCode="
                   "324677C04660AF2560A66786EFDA92CCDB671EAD"},
        CasoV1{"RS without recipient", 43, "  ", veqr100, 4.0,
               "https://rs/qr1?x=1&chNFe=" + K1 + "&nVersao=100&tpAmb=2&dhEmi=" + DhMaiusc +
                   "&vNF=12.50&vICMS=1.00&digVal=6162633D&cIdToken=000001&cHashQRCode="
                   "DE40B44BAA5D7181F79A1D2B9BE49DE50C8EBECD"},
        CasoV1{"version 0 configured at 4.00 is raised to 1", 43, "", veqr000, 4.0,
               "https://rs/qr1?x=1&chNFe=" + K1 + "&nVersao=100&tpAmb=2&dhEmi=" + DhMaiusc +
                   "&vNF=12.50&vICMS=1.00&digVal=6162633D&cIdToken=000001&cHashQRCode="
                   "DE40B44BAA5D7181F79A1D2B9BE49DE50C8EBECD"},
        CasoV1{"layout 3.10 uses version 0 and the plain address", 43, "", veqr200, 3.1,
               "https://rs/qr?chNFe=" + K1 + "&nVersao=100&tpAmb=2&dhEmi=" + DhMaiusc +
                   "&vNF=12.50&vICMS=1.00&digVal=6162633D&cIdToken=000001&cHashQRCode="
                   "DE40B44BAA5D7181F79A1D2B9BE49DE50C8EBECD"},
        CasoV1{"SP writes lower case hex", 35, "12345678000195", veqr100, 4.0,
               "https://sp/qr?chNFe=" + K1 + "&nVersao=100&tpAmb=2&cDest=12345678000195&dhEmi=" + DhMinusc +
                   "&vNF=12.50&vICMS=1.00&digVal=6162633d&cIdToken=000001&cHashQRCode="
                   "397E5ECDB9B243D562668C4CFBF969444668AC62"}),
    testsupport::nomeDoCaso<CasoV1>);

TEST_F(QRCodeTest, AnEmptyCSCIsRefusedInsteadOfMakingACodeTheAuthorityCannotAccept) {
  nfe.Configuracoes().Geral().setCSC("");
  try {
    qr(35, K1, "", 4.0);
    FAIL() << "no exception";
  } catch (const EFyxoNFeException& e) {
    EXPECT_STREQ(e.what(), "CSC não informado");
  }
}

TEST_F(QRCodeTest, TheConsultationAddressFollowsTheQRVersion) {
  EXPECT_EQ(nfe.GetURLConsultaNFCe(35, taHomologacao, 4.0), "https://sp/consulta");
  // The fixture leaves the QR version at 2 and the table has no _2.00 key, so RS is answered from
  // its _1.00 key.
  EXPECT_EQ(nfe.GetURLConsultaNFCe(43, taHomologacao, 4.0), "https://rs/c1");
  EXPECT_THROW(nfe.GetURLConsultaNFCe(43, taHomologacao, 3.1), EFyxoDFeException);  // no plain key in RS
}

// The layout decides first: 2.00 and 3.10 turn a configured version 2 into 0, while 4.00 only
// lifts 0 to 1 and leaves 1 and 2 as they are.
TEST(AjustarVersaoQRCode, LayoutsUpTo310UseVersion0AndLayout400NeverDoes) {
  FyxoNFe nfe;
  EXPECT_EQ(nfe.AjustarVersaoQRCode(veqr200, ve310), veqr000);
  EXPECT_EQ(nfe.AjustarVersaoQRCode(veqr200, ve200), veqr000);
  EXPECT_EQ(nfe.AjustarVersaoQRCode(veqr000, ve400), veqr100);
  EXPECT_EQ(nfe.AjustarVersaoQRCode(veqr100, ve400), veqr100);
  EXPECT_EQ(nfe.AjustarVersaoQRCode(veqr200, ve400), veqr200);
}

}  // namespace
}  // namespace fiscal
