/*
 * Checks the helpers for electronic fiscal documents: the XML signature skeleton, the search for
 * an element's id, cutting a document out of its envelope, a hash, and the choice of UTC offset
 * for date-times. The time cases pass in a fixed clock and a fixed machine offset, so their
 * results do not depend on where they run. They also share one process-wide setting,
 * TimeZoneConfGlobal(), which DataHoraTimeZoneModoDeteccao overwrites from the component it is
 * given. A case that moves that setting away from system mode must therefore put it back before it
 * ends, or later cases would start from the wrong mode.
 */
#include <gtest/gtest.h>

#include <string>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_dfe_util.h"
#include "fiscal/vocabulary/fyxo_exception.h"

namespace fiscal {
namespace {

using platform::DateTime;

// The digest argument is left out here, so this also pins the default: rsa-sha1 with sha1. The id
// is passed bare and the function adds the "#" of the reference. The true argument adds the
// X509Data slot, and the digest, signature and certificate elements are expected empty.
TEST(SignatureElement, Sha1TemplateWithCertificateSlot) {
  EXPECT_EQ(SignatureElement("NFe35240111222333000181550010000001231123456780", true),
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
            "<Reference URI=\"#NFe35240111222333000181550010000001231123456780\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
            "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
}

TEST(SignatureElement, DigestChoosesAlgorithmsAndIdsGoIntoTheirTags) {
  struct Caso {
    TSSLDgst digest;
    const char* assinatura;
    const char* digestAlg;
  };
  // MD5 is expected to give the same pair of algorithms as dgstSHA, so a digest without a pair of
  // its own falls back to SHA-1 instead of failing.
  const Caso casos[] = {
      {dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "http://www.w3.org/2001/04/xmlenc#sha256"},
      {dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", "http://www.w3.org/2001/04/xmlenc#sha512"},
      {dgstMD5, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
      {dgstSHA, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
  };
  for (const auto& c : casos) {
    // Both attribute texts start with a space because they are pasted straight into the start tag:
    // " Id=\"Valor\"" turns SignatureValue into <SignatureValue Id="Valor">. An empty id must give
    // URI="" with no "#", which in XML signatures refers to the whole document.
    const std::string s = SignatureElement("", false, " Id=\"Assinatura\"", c.digest, " Id=\"Valor\"");
    EXPECT_NE(s.find(std::string("<SignatureMethod Algorithm=\"") + c.assinatura + "\" />"), std::string::npos);
    EXPECT_NE(s.find(std::string("<DigestMethod Algorithm=\"") + c.digestAlg + "\" />"), std::string::npos);
    // Searching backwards from position 0 can match only at index 0, so this is a starts-with
    // check.
    EXPECT_EQ(s.rfind("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Assinatura\"><SignedInfo>", 0), 0u);
    EXPECT_NE(s.find("<Reference URI=\"\">"), std::string::npos);
    // With the certificate slot off, KeyInfo is still written, but empty.
    EXPECT_NE(s.find("<SignatureValue Id=\"Valor\"></SignatureValue><KeyInfo></KeyInfo></Signature>"),
              std::string::npos);
  }
}

// Letter case is ignored but a prefix is not: <SIGNATURE/> counts as signed, <ds:Signature/> does
// not.
TEST(XmlEstaAssinado, OnlyAnUnprefixedSignatureCounts) {
  EXPECT_TRUE(XmlEstaAssinado("<NFe><Signature xmlns=\"x\"/></NFe>"));
  EXPECT_TRUE(XmlEstaAssinado("<NFe><SIGNATURE/></NFe>"));
  EXPECT_FALSE(XmlEstaAssinado("<NFe><ds:Signature/></NFe>"));
  EXPECT_FALSE(XmlEstaAssinado("<NFe/>"));
}

// A missing element or a missing attribute gives an empty text, while an attribute that is present
// but badly quoted raises. The element name and the attribute name both have defaults, and the
// event case shows why the attribute can be changed: it spells it "ID".
TEST(EncontrarURI, FindsTheIdOfTheNamedElement) {
  const std::string xml =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
      "Id=\"NFe35240111222333000181550010000001231123456780\"><ide/></infNFe></NFe>";
  EXPECT_EQ(EncontrarURI(xml, "infNFe"), "NFe35240111222333000181550010000001231123456780");
  EXPECT_EQ(EncontrarURI(xml), "NFe35240111222333000181550010000001231123456780");
  EXPECT_EQ(EncontrarURI("<evento><infEvento ID=\"ID1101\"/></evento>", "infEvento", "ID"), "ID1101");
  EXPECT_EQ(EncontrarURI("<NFe><infNFe versao=\"4.00\"/></NFe>", "infNFe"), "");
  EXPECT_EQ(EncontrarURI(xml, "infCanc"), "");  // no such element: nothing of it to reference

  // No quote follows the equals sign, so the search stops at the opening quote.
  try {
    EncontrarURI("<infNFe Id=NFe123>", "infNFe");
    FAIL();
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas inicial");
  }
  // Here the opening quote is found and only the closing one is missing, which has its own
  // message.
  try {
    EncontrarURI("<infNFe Id=\"NFe123>", "infNFe");
    FAIL();
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas final");
  }
}

TEST(ObterDFeXML, CutsTheGroupOutWithItsOwnNamespace) {
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  const std::string nfe = "<NFe xmlns=\"" + ns + "\"><infNFe Id=\"NFe1\"><ide/></infNFe></NFe>";
  const std::string proc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"" + ns +
                           "\">" + nfe + "<protNFe/></nfeProc>";
  // The group declares its namespace itself, so it is copied unchanged. The envelope and the
  // protNFe beside the group are dropped, but the XML declaration is carried over to the front.
  EXPECT_EQ(ObterDFeXML(proc, "NFe", ns), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe);
  EXPECT_EQ(ObterDFeXML("<nfeProc>" + nfe + "</nfeProc>", "NFe", ns), nfe);

  // Without its own declaration the content is wrapped in a start tag declaring the namespace;
  // a prefix and another letter case are accepted.
  EXPECT_EQ(ObterDFeXML("<env><ns1:nfe a=\"1\"><infNFe/></ns1:nfe></env>", "NFe", ns),
            "<NFe xmlns=\"" + ns + "\"><infNFe/></NFe>");
  // The declaration is copied as the source wrote it, here without an encoding.
  EXPECT_EQ(ObterDFeXML("<?xml version=\"1.0\"?><env><NFe><infNFe/></NFe></env>", "NFe", ns),
            "<?xml version=\"1.0\"?><NFe xmlns=\"" + ns + "\"><infNFe/></NFe>");
  // NFeX only begins with the wanted name, so no group is found, and then not even the XML
  // declaration comes back. An empty group gives the same empty result.
  EXPECT_EQ(ObterDFeXML("<?xml version=\"1.0\"?><env><NFeX/></env>", "NFe", ns), "");
  EXPECT_EQ(ObterDFeXML("<env><NFe></NFe></env>", "NFe", ns), "");
}

// The result is the base64 text of a 20-byte digest, hence 28 characters ending in one "=".
TEST(CalcularHashCSRT, MatchesTheTechnicalNoteExample) {
  EXPECT_EQ(CalcularHashCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO",
                             "41180678393592000146558900000006041028190697"),
            "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
  // Single-byte text: "ç" and "ã" are hashed as one byte each.
  EXPECT_EQ(CalcularHashCSRT("Cação", "123"), "jwUpX2QmhJT7mRKDY7C/z5m3f1A=");
}

// Lets each test set the time zone settings and the state directly. The settings are handed out by
// reference, so a change to conf is seen by the next call.
class ComponenteFalso : public ConfTimeZoneDFe {
 public:
  TimeZoneConf conf;
  std::string uf = "SP";
  const TimeZoneConf& WebServicesTimeZoneConf() const override { return conf; }
  std::string WebServicesUF() const override { return uf; }
};

TEST(DataHoraTimeZone, SystemModeReturnsTheMachinesTime) {
  ComponenteFalso comp;
  const platform::FixedClock relogio(DateTime(2024, 3, 10, 12, 0, 0));
  // The fixed zone takes minutes east of UTC: 0 is UTC and -180 is "-03:00".
  const ZonaSistemaFixa utc(0);
  EXPECT_EQ(DataHoraTimeZoneModoDeteccao(comp, relogio, utc), DateTime(2024, 3, 10, 12, 0, 0));
}

TEST(DataHoraTimeZone, StateModeGivesTheStatesWallClock) {
  // The machine is on UTC at noon.
  const platform::FixedClock relogio(DateTime(2024, 3, 10, 12, 0, 0));
  const ZonaSistemaFixa utc(0);
  struct Caso {
    const char* uf;
    DateTime esperado;
  };
  // Noon UTC less the state's offset: three hours give 09:00 for SP, four give 08:00 for AM, five
  // give 07:00 for AC.
  const Caso casos[] = {
      {"SP", DateTime(2024, 3, 10, 9, 0, 0)}, {"PE", DateTime(2024, 3, 10, 9, 0, 0)},
      {"AM", DateTime(2024, 3, 10, 8, 0, 0)}, {"MT", DateTime(2024, 3, 10, 8, 0, 0)},
      {"MS", DateTime(2024, 3, 10, 8, 0, 0)}, {"RO", DateTime(2024, 3, 10, 8, 0, 0)},
      {"RR", DateTime(2024, 3, 10, 8, 0, 0)}, {"AC", DateTime(2024, 3, 10, 7, 0, 0)},
  };
  for (const auto& c : casos) {
    ComponenteFalso comp;
    comp.conf.setModoDeteccao(tzPCN);
    comp.uf = c.uf;
    EXPECT_EQ(DataHoraTimeZoneModoDeteccao(comp, relogio, utc), c.esperado) << c.uf;
    EXPECT_EQ(TimeZoneConfGlobal().ModoDeteccao(), tzPCN);  // the setting became the process's
  }

  // A machine on Brasília time issuing for Acre, across midnight.
  ComponenteFalso acre;
  acre.conf.setModoDeteccao(tzPCN);
  acre.uf = "AC";
  // 01:30 at -03:00 is 04:30 UTC, and five hours less is 23:30 of the day before, which here also
  // changes the month and the year.
  const platform::FixedClock madrugada(DateTime(2024, 1, 1, 1, 30, 0));
  EXPECT_EQ(DataHoraTimeZoneModoDeteccao(acre, madrugada, ZonaSistemaFixa(-180)),
            DateTime(2023, 12, 31, 23, 30, 0));
  // The calls above left the state mode in the process-wide setting, so it is set back for the
  // tests that follow.
  TimeZoneConfGlobal().setModoDeteccao(tzSistema);
}

TEST(DataHoraTimeZone, ManualModeUsesTheConfiguredOffset) {
  ComponenteFalso comp;
  comp.conf.setModoDeteccao(tzManual);
  // The mode has to be set first, because the text is dropped outside manual mode.
  comp.conf.setTimeZoneStr("-02:00");
  const platform::FixedClock relogio(DateTime(2024, 3, 10, 12, 0, 0));
  // 12:00 at -03:00 is 15:00 UTC, which at the configured -02:00 is 13:00.
  EXPECT_EQ(DataHoraTimeZoneModoDeteccao(comp, relogio, ZonaSistemaFixa(-180)), DateTime(2024, 3, 10, 13, 0, 0));
  // GetUTC reads the process-wide setting filled by the call above, so the manual offset wins over
  // the "-03:00" of SP.
  EXPECT_EQ(GetUTC("SP", relogio.now()), "-02:00");
  TimeZoneConfGlobal().setModoDeteccao(tzSistema);
  // In system mode the state plays no part: -150 minutes become "-02:30".
  EXPECT_EQ(GetUTC("SP", relogio.now(), ZonaSistemaFixa(-150)), "-02:30");
}

TEST(TimeZoneConf, ManualTextIsCheckedAndKeptOnlyInManualMode) {
  TimeZoneConf conf;
  conf.setTimeZoneStr("-04:00");
  EXPECT_EQ(conf.TimeZoneStr(), "");  // not manual: nothing kept
  conf.setModoDeteccao(tzManual);
  EXPECT_FALSE(conf.TimeZoneStr().empty());  // the machine's current offset fills in
  conf.setTimeZoneStr("-04:00");
  EXPECT_EQ(conf.TimeZoneStr(), "-04:00");
  // Each text breaks one rule: two-digit hour, sign, colon, hour range, minute range, or having
  // any offset at all. A refused text must leave the former value in place.
  for (const char* ruim : {"-4:00", "04:00", "-04-00", "-15:00", "-03:60", "", "abcdef"}) {
    EXPECT_THROW(conf.setTimeZoneStr(ruim), EFyxoException) << ruim;
    EXPECT_EQ(conf.TimeZoneStr(), "-04:00");
  }
  // Leaving manual mode discards the typed offset.
  conf.setModoDeteccao(tzPCN);
  EXPECT_EQ(conf.TimeZoneStr(), "");

  // 5 x 60 + 30 = 330. Zero is written with a plus sign, and an unknown state falls back to
  // "-03:00".
  EXPECT_EQ(TimeZoneToMinutos("+05:30"), 330);
  EXPECT_EQ(MinutosToTimeZone(-300), "-05:00");
  EXPECT_EQ(MinutosToTimeZone(0), "+00:00");
  EXPECT_EQ(TimeZoneDaUF("XX"), "-03:00");
}

// The look-up takes no date, so each of the 27 entries has one fixed offset the whole year.
TEST(TimeZoneConf, LegalOffsetOfEveryState) {
  const struct {
    const char* uf;
    const char* fuso;
  } estados[] = {{"AC", "-05:00"}, {"AL", "-03:00"}, {"AP", "-03:00"}, {"AM", "-04:00"},
                 {"BA", "-03:00"}, {"CE", "-03:00"}, {"DF", "-03:00"}, {"ES", "-03:00"},
                 {"GO", "-03:00"}, {"MA", "-03:00"}, {"MT", "-04:00"}, {"MS", "-04:00"},
                 {"MG", "-03:00"}, {"PA", "-03:00"}, {"PB", "-03:00"}, {"PR", "-03:00"},
                 {"PE", "-03:00"}, {"PI", "-03:00"}, {"RJ", "-03:00"}, {"RN", "-03:00"},
                 {"RS", "-03:00"}, {"RO", "-04:00"}, {"RR", "-04:00"}, {"SC", "-03:00"},
                 {"SP", "-03:00"}, {"SE", "-03:00"}, {"TO", "-03:00"}};
  for (const auto& e : estados) EXPECT_EQ(TimeZoneDaUF(e.uf), e.fuso) << e.uf;
}

// The offset a date-time text was written with is what a document read from it keeps; a text
// without one (or only a date, whose "-15" is the day) keeps none.
TEST(DataHoraFuso, TheOffsetIsTakenOnlyFromAfterATime) {
  // "Z" is kept as written and a trailing space is tolerated. "-15:00" follows a time but is out
  // of range, so nothing is kept.
  const struct {
    const char* texto;
    const char* fuso;
  } casos[] = {{"2021-12-15T09:43:49-02:00", "-02:00"}, {"2021-12-15T09:43:49+01:00", "+01:00"},
               {"2021-12-15T09:43:49Z", "Z"},           {"15/12/2021 09:43:49-04:00 ", "-04:00"},
               {"2021-12-15T09:43:49", ""},             {"2021-12-15", ""},
               {"15/12/2021", ""},                      {"2021-12-15T09:43:49-15:00", ""},
               {"", ""}};
  for (const auto& c : casos) EXPECT_EQ(FusoDoTexto(c.texto), c.fuso) << c.texto;
}

TEST(DataHoraFuso, AKeptOffsetIsWrittenBackAndAValueTheProgramSetsTakesTheSetting) {
  // The whole setting is saved here and put back by Assign at the end.
  const TimeZoneConf anterior = TimeZoneConfGlobal();
  TimeZoneConfGlobal().setModoDeteccao(tzPCN);
  DataHoraFuso dh(platform::DateTime(2021, 12, 15, 9, 43, 49), "-02:00");
  // The offset kept from the text wins over the "-03:00" that PE would get.
  EXPECT_EQ(FusoParaEscrever(dh, "PE"), "-02:00");
  DataHoraFuso copia = dh;
  EXPECT_EQ(copia.Fuso, "-02:00");
  // Assigning a plain date-time clears the kept offset. Without that, the new value would be
  // written with the offset of the old one, and not with the "-04:00" of AM.
  dh = platform::DateTime(2021, 12, 15, 10, 0, 0);
  EXPECT_EQ(dh.Fuso, "");
  EXPECT_EQ(FusoParaEscrever(dh, "AM"), "-04:00");
  TimeZoneConfGlobal().Assign(anterior);
}

}  // namespace
}  // namespace fiscal
