// The security facade's own rules: defaults, the back-end choices, the certificate sources that
// clear each other, the scrambled password, the base back-ends' texts and the checks it makes
// before forwarding.

#include "fiscal/webservices/security/dfe_ssl.h"

#include <gtest/gtest.h>

#include <functional>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/str_crypt.h"
#include "fiscal/webservices/security/dfe_ssl_crypt_class.h"
#include "fiscal/webservices/security/dfe_ssl_xml_sign_class.h"
#include "pki.h"

using namespace fiscal;
using namespace fiscal::webservices;

namespace {

// Runs f and returns the text of the EFyxoDFeException it raises. Other exception types pass
// through and fail the test, and the fixed text returned when nothing is raised matches none of
// the expected messages.
std::string mensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EFyxoDFeException& e) {
    return e.what();
  }
  return "(nada lançado)";
}

// A schema that exists, so that the base back-end's own error is reached instead of the facade's
// check for a missing file.
const std::string kSchema = std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/nfe_v4.00.xsd";

TEST(DFeSSL, StartsWithTheDefaultsAndTheBaseBackEnds) {
  DFeSSL ssl;
  EXPECT_EQ(ssl.SSLCryptLib(), cryNone);
  EXPECT_EQ(ssl.SSLHttpLib(), httpNone);
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsNone);
  EXPECT_EQ(ssl.SSLType, LT_TLSv1_2);
  EXPECT_EQ(ssl.SSLDgst, dgstSHA1);
  EXPECT_EQ(ssl.StoreLocation, slCurrentUser);
  EXPECT_EQ(ssl.StoreName, "My");
  EXPECT_EQ(ssl.TimeOut, 5000);
  EXPECT_FALSE(ssl.TimeOutPorThread);
  EXPECT_TRUE(ssl.UseCertificateHTTP);
  EXPECT_FALSE(ssl.CertificadoLido());
  // These class names also appear in the error texts checked further down, so changing one changes
  // the messages.
  EXPECT_EQ(ssl.SSLCryptClass().NomeClasse(), "TDFeSSLCryptClass");
  EXPECT_EQ(ssl.SSLXmlSignClass().NomeClasse(), "TDFeSSLXmlSignClass");
}

// Moves the settings away from their defaults first, so that each check after Clear shows a real
// change. The callback is the exception and has to survive.
TEST(DFeSSL, ClearPutsBackTheDefaultsButKeepsAntesDeAssinar) {
  DFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLXmlSignLib(xsLibXml2);
  ssl.SSLDgst = dgstSHA256;
  ssl.TimeOut = 1;
  ssl.StoreName = "Root";
  ssl.SetArquivoPFX("x.pfx");
  ssl.SetSenha("s");
  ssl.AntesDeAssinar = [](std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) {};
  ssl.Clear();
  EXPECT_EQ(ssl.SSLCryptLib(), cryNone);
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsNone);
  EXPECT_EQ(ssl.SSLDgst, dgstSHA1);
  EXPECT_EQ(ssl.TimeOut, 5000);
  EXPECT_EQ(ssl.StoreName, "My");
  EXPECT_EQ(ssl.ArquivoPFX(), "");
  EXPECT_EQ(ssl.Senha(), "");
  EXPECT_TRUE(static_cast<bool>(ssl.AntesDeAssinar));
  // The back-end object is replaced along with the enum value, so the two cannot disagree.
  EXPECT_EQ(ssl.SSLCryptClass().NomeClasse(), "TDFeSSLCryptClass");
}

// antes sets up the sources already present, acao sets the one under test, and the four texts are
// what the facade must hold afterwards.
struct CasoFonte {
  std::string nome;
  std::function<void(DFeSSL&)> antes;
  std::function<void(DFeSSL&)> acao;
  std::string arquivo, dados, url, serie;
};

class FontesDoCertificado : public ::testing::TestWithParam<CasoFonte> {};

TEST_P(FontesDoCertificado, ClearEachOtherAsTheSourceRulesSay) {
  const CasoFonte& c = GetParam();
  DFeSSL ssl;
  c.antes(ssl);
  c.acao(ssl);
  EXPECT_EQ(ssl.ArquivoPFX(), c.arquivo);
  EXPECT_EQ(ssl.DadosPFX(), c.dados);
  EXPECT_EQ(ssl.URLPFX(), c.url);
  EXPECT_EQ(ssl.NumeroSerie(), c.serie);
}

// The rules in short: the bytes and the serial number each stand alone, while address and file may
// be set together because the file is the address's local copy. Setting a source to empty clears
// that source and no other, so it cannot wipe a value set earlier.
INSTANTIATE_TEST_SUITE_P(
    DFeSSL, FontesDoCertificado,
    ::testing::Values(
        CasoFonte{"ArquivoPFXKeepsURLPFXAsItsLocalCopy", [](DFeSSL& s) { s.SetURLPFX("http://u/c.pfx"); },
                  [](DFeSSL& s) { s.SetArquivoPFX("c.pfx"); }, "c.pfx", "", "http://u/c.pfx", ""},
        CasoFonte{"ArquivoPFXEmptiesNumeroSerie", [](DFeSSL& s) { s.SetNumeroSerie("AB"); },
                  [](DFeSSL& s) { s.SetArquivoPFX("c.pfx"); }, "c.pfx", "", "", ""},
        CasoFonte{"ArquivoPFXEmptiesDadosPFX", [](DFeSSL& s) { s.SetDadosPFX("bytes"); },
                  [](DFeSSL& s) { s.SetArquivoPFX("c.pfx"); }, "c.pfx", "", "", ""},
        CasoFonte{"DadosPFXEmptiesEveryOtherSource",
                  [](DFeSSL& s) {
                    // Address first and file second leaves both set, so the bytes have two sources
                    // to clear.
                    s.SetURLPFX("http://u/c.pfx");
                    s.SetArquivoPFX("c.pfx");
                  },
                  [](DFeSSL& s) { s.SetDadosPFX("bytes"); }, "", "bytes", "", ""},
        CasoFonte{"URLPFXKeepsArquivoPFX", [](DFeSSL& s) { s.SetArquivoPFX("c.pfx"); },
                  [](DFeSSL& s) { s.SetURLPFX("http://u/c.pfx"); }, "c.pfx", "", "http://u/c.pfx", ""},
        CasoFonte{"URLPFXEmptiesDadosPFX", [](DFeSSL& s) { s.SetDadosPFX("bytes"); },
                  [](DFeSSL& s) { s.SetURLPFX("http://u/c.pfx"); }, "", "", "http://u/c.pfx", ""},
        CasoFonte{"NumeroSerieIsStoredWithoutBlanksInUpperCaseAndEmptiesTheOthers",
                  [](DFeSSL& s) {
                    // Both other sources are filled before the serial number is set. "  a1 b2 c3 "
                    // loses its inner blanks as well as the outer ones and is stored as A1B2C3.
                    s.SetURLPFX("http://u/c.pfx");
                    s.SetArquivoPFX("c.pfx");
                  },
                  [](DFeSSL& s) { s.SetNumeroSerie("  a1 b2 c3 "); }, "", "", "", "A1B2C3"},
        CasoFonte{"AnEmptyArquivoPFXTouchesNothingElse", [](DFeSSL& s) { s.SetURLPFX("http://u/c.pfx"); },
                  [](DFeSSL& s) { s.SetArquivoPFX(""); }, "", "", "http://u/c.pfx", ""},
        CasoFonte{"AnEmptyNumeroSerieTouchesNothingElse", [](DFeSSL& s) { s.SetDadosPFX("bytes"); },
                  [](DFeSSL& s) { s.SetNumeroSerie(""); }, "", "bytes", "", ""},
        CasoFonte{"AnEmptyURLPFXKeepsTheFile",
                  [](DFeSSL& s) {
                    // File and address are both present here, so emptying the address shows that
                    // the file does not go with it.
                    s.SetArquivoPFX("c.pfx");
                    s.SetURLPFX("http://u/c.pfx");
                  },
                  [](DFeSSL& s) { s.SetURLPFX(""); }, "c.pfx", "", "", ""}),
    [](const auto& caso) { return caso.param.nome; });

// Setting a password drops the loaded certificate just when the value changes, which spares a
// second load when the settings are written again unchanged.
TEST(DFeSSL, SamePasswordTwiceKeepsTheCertificateAndAnotherUnloadsIt) {
  const platform::FixedClock relogio(platform::DateTime(2026, 5, 4, 10, 20, 30, 456));
  DFeSSL ssl(relogio);
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetArquivoPFX(pkitest::Arquivo("empresa.pfx"));
  ssl.SetSenha(pkitest::kSenha);
  ssl.CarregarCertificado();
  // Asserted, because the checks below would mean nothing if the certificate had not been loaded.
  ASSERT_TRUE(ssl.CertificadoLido());
  ssl.SetSenha(pkitest::kSenha);
  EXPECT_TRUE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.Senha(), pkitest::kSenha);
  ssl.SetArquivoPFX("");
  EXPECT_TRUE(ssl.CertificadoLido()) << "an empty source keeps the loaded certificate";
  // The loaded certificate was opened with the former password, so it may not stay in use under a
  // new one.
  ssl.SetSenha("outra");
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.Senha(), "outra");
}

// After loading, the facade works from memory: the file name is emptied by the same rule that
// makes the bytes the sole source.
TEST(DFeSSL, LoadingAPfxFileMovesItsBytesIntoDadosPFX) {
  auto ssl = pkitest::Facade();
  ssl->CarregarCertificado();
  EXPECT_EQ(ssl->ArquivoPFX(), "");
  EXPECT_FALSE(ssl->DadosPFX().empty());
  // A new PFX source unloads the certificate.
  ssl->SetArquivoPFX(pkitest::Arquivo("cpf.pfx"));
  EXPECT_FALSE(ssl->CertificadoLido());
  // The getter loads the new PFX by itself, so the CPF holder's number replaces the company's
  // without an explicit call.
  EXPECT_EQ(ssl->CertCNPJ(), "52998224725");
}

TEST(StrCrypt, ScramblesByteWiseAndComesBackWithTheSameKey) {
  // Empty text stays empty, and an empty key leaves the text as it is instead of indexing into
  // nothing.
  EXPECT_EQ(StrCrypt("", "102030456"), "");
  EXPECT_EQ(StrCrypt("senha", ""), "senha");
  // 0x41 xor 0x42 is 0x03.
  EXPECT_EQ(StrCrypt("A", "B"), std::string(1, '\x03'));
  // A byte equal to its key byte stays, so no zero byte appears.
  EXPECT_EQ(StrCrypt("1", "1"), "1");
  // Byte 3 of a 3-byte key meets the last key byte (3 mod 3 = 0); byte 4 the first again.
  const std::string esperado{'a' ^ 'x', 'a' ^ 'y', 'a' ^ 'z', 'a' ^ 'x'};
  // In hexadecimal the result is 19, 18, 1B, 19: 61 xor 78, 79 and 7A, and then 78 again as the
  // key starts over.
  EXPECT_EQ(StrCrypt("aaaa", "xyz"), esperado);
  // Applying the function twice restores the text. A byte left alone because it equals its key
  // byte is left alone again, and a scrambled byte could equal its key byte only if the original
  // were zero.
  EXPECT_EQ(StrCrypt(StrCrypt("senha com acentuação", "102030456"), "102030456"), "senha com acentuação");
}

TEST(DFeSSL, UnsupportedChoicesRaiseAndKeepThePreviousBackEnd) {
  DFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLXmlSignLib(xsLibXml2);
  // The addresses are kept to show later that a refused choice leaves the same back-end object,
  // not just an equal enum value.
  DFeSSLCryptClass* crypt = &ssl.SSLCryptClass();
  DFeSSLXmlSignClass* xml = &ssl.SSLXmlSignClass();
  EXPECT_THROW(ssl.SetSSLCryptLib(cryCapicom), EFyxoDFeException);
  EXPECT_EQ(ssl.SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(&ssl.SSLCryptClass(), crypt);
  // Each choice is tried in turn from the same working state, so a failure that damaged that state
  // would show in the next round.
  for (TSSLXmlSignLib escolha : {xsXmlSec, xsMsXml, xsMsXmlCapicom}) {
    EXPECT_THROW(ssl.SetSSLXmlSignLib(escolha), EFyxoDFeException);
    EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);
    EXPECT_EQ(&ssl.SSLXmlSignClass(), xml);
  }
  EXPECT_EQ(mensagemDe([&] { ssl.SetSSLCryptLib(cryCapicom); }), "Suporte a cryCapicom não disponível");
  EXPECT_EQ(mensagemDe([&] { ssl.SetSSLXmlSignLib(xsMsXml); }), "Suporte a xsMsXml não disponível");
  // The choice is accepted and gives the back-end whose name is TDFePkcs11.
  ssl.SetSSLCryptLib(cryWinCrypt);
  EXPECT_EQ(ssl.SSLCryptClass().NomeClasse(), "TDFePkcs11");
  // Choosing none is valid too and puts the base back-end in place again.
  ssl.SetSSLCryptLib(cryNone);
  EXPECT_EQ(ssl.SSLCryptClass().NomeClasse(), "TDFeSSLCryptClass");
}

// preparar brings the facade into the state needed, and acao must raise exactly mensagem.
struct CasoTexto {
  std::string nome;
  std::function<void(DFeSSL&)> preparar;
  std::function<void(DFeSSL&)> acao;
  std::string mensagem;
};

class TextosDeErro : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(TextosDeErro, AreRaisedAsWritten) {
  DFeSSL ssl;
  // Runs outside mensagemDe, so an error in the preparation fails the test instead of being taken
  // for the expected text.
  GetParam().preparar(ssl);
  EXPECT_EQ(mensagemDe([&] { GetParam().acao(ssl); }), GetParam().mensagem);
}

// Leaves the facade with its base back-ends, whose methods raise instead of working.
void nada(DFeSSL&) {}
// Selects working back-ends, so the cases using it reach the facade's own checks or the limits of
// OpenSSL.
void openssl(DFeSSL& s) {
  s.SetSSLCryptLib(cryOpenSSL);
  s.SetSSLXmlSignLib(xsLibXml2);
}

// The texts are compared whole, so wording, quotes and line breaks are part of what callers can
// rely on. The base cases name the method and the back-end class; the others state which input was
// missing or empty.
INSTANTIATE_TEST_SUITE_P(
    DFeSSL, TextosDeErro,
    ::testing::Values(
        CasoTexto{"BaseCalcHash", nada, [](DFeSSL& s) { s.CalcHash("abc", dgstSHA1); },
                  "\"CalcHash\" não suportado em: TDFeSSLCryptClass"},
        CasoTexto{"BaseValidarHash", nada, [](DFeSSL& s) { s.ValidarHash("abc", dgstSHA1, "x"); },
                  "\"ValidarHash\" não suportado em: TDFeSSLCryptClass"},
        CasoTexto{"BaseLerCertificadosStore", nada, [](DFeSSL& s) { s.LerCertificadosStore(); },
                  "\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass"},
        CasoTexto{"BaseSelecionarCertificado", nada, [](DFeSSL& s) { s.SelecionarCertificado(); },
                  "\"SelecionarCertificado\" não suportado em: TDFeSSLCryptClass"},
        CasoTexto{"BaseCarregarCertificadoPublico", nada, [](DFeSSL& s) { s.CarregarCertificadoPublico("QUJD"); },
                  "\"CarregarCertificadoPublico\" não suportado em: TDFeSSLCryptClass"},
        CasoTexto{"BaseDadosPFX", [](DFeSSL& s) { s.SetDadosPFX("bytes"); }, [](DFeSSL& s) { s.CarregarCertificado(); },
                  "\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass"},
        CasoTexto{"BaseAssinar", nada, [](DFeSSL& s) { s.Assinar("<a/>", "a", "a"); },
                  "TDFeSSLXmlSignClass.Assinar, não implementado"},
        CasoTexto{"BaseValidar", nada,
                  [](DFeSSL& s) {
                    // Validar has an output text for its findings, yet an unsupported back-end is
                    // reported by an exception instead.
                    std::string msg;
                    s.Validar("<a/>", kSchema, msg);
                  },
                  "\"Validar\" não suportado em: TDFeSSLXmlSignClass"},
        CasoTexto{"BaseVerificarAssinatura", nada,
                  [](DFeSSL& s) {
                    std::string msg;
                    s.VerificarAssinatura("<a/>", msg);
                  },
                  "\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass"},
        CasoTexto{"NoSource", nada, [](DFeSSL& s) { s.CertCNPJ(); },
                  "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"},
        CasoTexto{"OpenSSLHasNoStore", openssl,
                  [](DFeSSL& s) {
                    // The serial number is accepted when set; the error comes on loading, since
                    // this back-end has no certificate store to search.
                    s.SetNumeroSerie("0A1B");
                    s.CarregarCertificado();
                  },
                  "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL"},
        CasoTexto{"MissingPfxFile", openssl,
                  [](DFeSSL& s) {
                    // Setting the path does not look at the disk; the missing file is noticed on
                    // loading.
                    s.SetArquivoPFX("/nao/existe.pfx");
                    s.CarregarCertificado();
                  },
                  "Arquivo: /nao/existe.pfx não encontrado"},
        CasoTexto{"EmptyBytes", openssl, [](DFeSSL& s) { s.CalcHash("", dgstSHA1); }, "Stream vazio"},
        CasoTexto{"EmptyHash", openssl, [](DFeSSL& s) { s.ValidarHash("abc", dgstSHA1, ""); }, "Hash vazio"},
        CasoTexto{"NoSchemaPath", openssl,
                  [](DFeSSL& s) {
                    // An empty path has its own message, apart from the one for a path that does
                    // not exist.
                    std::string msg;
                    s.Validar("<a/>", "", msg);
                  },
                  "Arquivo de Schema não especificado"},
        CasoTexto{"SchemaPathNotFound", openssl,
                  [](DFeSSL& s) {
                    // The message puts the path on a line of its own, hence the line breaks in the
                    // expected text.
                    std::string msg;
                    s.Validar("<a/>", "/nao/existe.xsd", msg);
                  },
                  "Arquivo \n/nao/existe.xsd\nNão encontrado"}),
    [](const auto& caso) { return caso.param.nome; });

TEST(DFeSSL, ADigestOpenSSL3DoesNotOfferNamesItAndOpenSSLsError) {
  DFeSSL ssl;
  openssl(ssl);
  // The base back-end would refuse any digest, so OpenSSL is selected above and the error comes
  // from looking up the digest itself.
  for (TSSLDgst d : {dgstMD2, dgstSHA}) {
    const std::string msg = mensagemDe([&] { ssl.CalcHash("abc", d); });
    // Just the beginning is compared, up to "Error: ", as the rest is the library's own text. The
    // digest appears under its OpenSSL name, "md2" or "sha".
    EXPECT_EQ(msg.rfind("Erro ao carregar Digest: " + std::string(d == dgstMD2 ? "md2" : "sha") + "\nError: ", 0), 0u)
        << msg;
  }
}

TEST(DFeSSL, ValidarCNPJCertificadoChecksTheCompanyRootOnly) {
  auto ssl = pkitest::Facade();  // CNPJ 11222333000181
  // Punctuation is ignored, so this is the certificate's own number.
  EXPECT_NO_THROW(ssl->ValidarCNPJCertificado("11.222.333/0001-81"));
  // The root is the first eight digits, 11222333 in both numbers; 0002 is the branch and 62 its
  // valid check digits.
  EXPECT_NO_THROW(ssl->ValidarCNPJCertificado("11222333000262")) << "another branch of the same company";
  EXPECT_NO_THROW(ssl->ValidarCNPJCertificado("52998224725")) << "a CPF is not checked";
  EXPECT_EQ(mensagemDe([&] { ssl->ValidarCNPJCertificado("11444777000161"); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  // The root matches here, but 99 is not the right pair of check digits for 112223330001, which is
  // 81. The number is refused as invalid before its root can count, with a message of its own.
  EXPECT_EQ(mensagemDe([&] { ssl->ValidarCNPJCertificado("11222333000199"); }).rfind("Erro CNPJ Documento: ", 0), 0u);
}

// The callback may take over the signing: if it changes the text, Assinar returns that text and
// adds no signature; if it leaves the text alone, the normal signature follows.
TEST(DFeSSL, AntesDeAssinarThatChangesTheTextReplacesTheSignature) {
  auto ssl = pkitest::Facade();
  int chamadas = 0;
  // chamadas is captured by reference, so the test has to keep it alive while the facade may call
  // back.
  ssl->AntesDeAssinar = [&](std::string& xml, const std::string& doc, const std::string& inf, const std::string&,
                            const std::string&, const std::string&) {
    ++chamadas;
    EXPECT_EQ(doc, "evento");
    EXPECT_EQ(inf, "infEvento");
    // One callback serves both calls below: the word in the document decides whether it changes
    // anything.
    if (xml.find("trocar") != std::string::npos) xml = "<evento>trocado</evento>";
  };
  EXPECT_EQ(ssl->Assinar("<evento><infEvento Id=\"ID1\">trocar</infEvento></evento>", "evento", "infEvento"),
            "<evento>trocado</evento>");
  const std::string assinado = ssl->Assinar("<evento><infEvento Id=\"ID1\">manter</infEvento></evento>", "evento",
                                            "infEvento");
  // The text kept its content, so a signature must have been added.
  EXPECT_NE(assinado.find("<SignatureValue>"), std::string::npos);
  // Once for each Assinar, whether or not the text was changed.
  EXPECT_EQ(chamadas, 2);
}

TEST(DFeSSL, AssinarKeepsTheUtf8DeclarationTheDocumentCameWith) {
  auto ssl = pkitest::Facade();
  // Lower-case utf-8 and the standalone attribute make the declaration differ from a default one,
  // so it passes only if it is carried over as written.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>";
  const std::string assinado =
      ssl->Assinar(decl + "<evento><infEvento Id=\"ID1\">x</infEvento></evento>", "evento", "infEvento");
  // The declaration must stand at the very start, directly followed by the root element.
  EXPECT_EQ(assinado.rfind(decl + "<evento>", 0), 0u) << assinado.substr(0, 120);
  // A text that changes in AntesDeAssinar and loses its declaration gets it back.
  ssl->AntesDeAssinar = [](std::string& xml, const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&) { xml = "<evento>pronto</evento>"; };
  // The document has no infEvento to sign, yet this succeeds because the changed text is returned
  // in place of a signature.
  EXPECT_EQ(ssl->Assinar(decl + "<evento/>", "evento", "infEvento"), decl + "<evento>pronto</evento>");
}

}  // namespace
