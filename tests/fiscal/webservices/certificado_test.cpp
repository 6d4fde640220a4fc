// The OpenSSL back-end over the test PKI: the data read from each certificate (compared with what
// the openssl command prints), the holder rules, the dates in local time, PFX files in the legacy
// form, bad input, and digests, signatures and HMACs equal to openssl dgst over the same bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/security/dados_certificado.h"
#include "fiscal/webservices/security/dfe_open_ssl.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "pki.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::webservices;

namespace {

// Certificate times are shown in the zone of this machine, with its rules for each date.
class ZonaSaoPaulo : public ::testing::Test {
 protected:
  // Remembers the caller's TZ before replacing it, so that tests run later in the same process see
  // their own zone.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer getenv returned; nullopt keeps
    // "unset" apart from "set to empty".
    anterior_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "America/Sao_Paulo", 1);
    // Makes the C library read TZ again; changing the variable alone need not affect later
    // conversions.
    tzset();
  }
  void TearDown() override {
    // An unset TZ must be removed again, not set to empty, because an empty TZ means UTC rather
    // than the system's zone.
    if (anterior_)
      setenv("TZ", anterior_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // TZ as it was before SetUp; nullopt when it was not set.
  std::optional<std::string> anterior_;
};

// In this format mm is the month and nn the minutes.
std::string data(const platform::DateTime& d) { return platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d); }

// One certificate of the test PKI with the holder data and local validity dates expected from it.
// The serial number and thumbprint are not listed, as they are looked up by the same PKI name.
struct CasoCertificado {
  std::string nome;  // PKI name
  std::string razaoSocial, cnpj, certificadora, inicio, venc;
};

// Joins the zone fixture with the parameter interface, since TestWithParam would bring a second
// Test base.
class DadosDoCertificado : public ZonaSaoPaulo, public ::testing::WithParamInterface<CasoCertificado> {};

TEST_P(DadosDoCertificado, AreThoseOpenSSLPrintsAndTheHolderRulesDerive) {
  const CasoCertificado& c = GetParam();
  // No load is called here: the Cert getters read the PFX when first asked, and CertNumeroSerie
  // comes before the direct uses of DadosCertificado.
  auto ssl = pkitest::Facade(c.nome + ".pfx");
  EXPECT_EQ(ssl->CertNumeroSerie(), pkitest::Fato(c.nome + ".serial"));
  EXPECT_EQ(ssl->DadosCertificado().ThumbPrint, pkitest::Fato(c.nome + ".sha1"));
  EXPECT_EQ(ssl->CertRazaoSocial(), c.razaoSocial);
  EXPECT_EQ(ssl->CertCNPJ(), c.cnpj);
  EXPECT_EQ(ssl->CertCertificadora(), c.certificadora);
  EXPECT_EQ(data(ssl->DadosCertificado().DataInicioValidade), c.inicio);
  EXPECT_EQ(data(ssl->CertDataVenc()), c.venc);
  EXPECT_EQ(ssl->CertTipo(), tpcA1);
  // The DER in Base64 is the certificate file's body.
  const std::string pem = pkitest::Executar("openssl x509 -in '" + pkitest::Arquivo(c.nome + ".crt") +
                                            "' -outform DER | base64 -w0").texto;
  // base64 -w0 prints one unbroken line without a final newline, so the whole strings can be
  // compared.
  EXPECT_EQ(ssl->DadosCertificado().DERBase64, pem);
}

// The times expected are the UTC validity shifted by the offset of that date. A start at 00:00:00
// UTC on 01/01/2024 shows as 21:00:00 the day before (UTC-3), while one at 00:00:00 UTC on
// 01/01/2018 shows as 22:00:00, because summer time made it UTC-2. The end in January 2020 is back
// at UTC-3. The year 2055 lies past 2049, the last year X.509 writes with two digits, so it
// exercises the four-digit form.
INSTANTIATE_TEST_SUITE_P(
    OpenSSL, DadosDoCertificado,
    ::testing::Values(
        CasoCertificado{"empresa", "EMPRESA AÇÚCAR TESTE LTDA", "11222333000181", "AC TESTE", "31/12/2023 21:00:00",
                        "31/12/2034 20:59:59"},
        CasoCertificado{"somente_oid", "EMPRESA SOMENTE OID LTDA", "11444777000161", "AC CERTIFICADORA TESTE",
                        "31/12/2023 21:00:00", "31/12/2034 20:59:59"},
        CasoCertificado{"cpf", "JOAO DA SILVA", "52998224725", "AC CERTIFICADORA TESTE", "31/12/2023 21:00:00",
                        "31/12/2034 20:59:59"},
        CasoCertificado{"vencido", "EMPRESA VENCIDA LTDA", "11222333000181", "AC TESTE", "31/12/2017 22:00:00",
                        "01/01/2020 09:00:00"},
        // 1999 (a two-digit year of the last century) in summer time (UTC-2 that January).
        CasoCertificado{"anos90", "EMPRESA ANTIGA LTDA", "11222333000181", "AC TESTE", "10/01/1999 10:34:56",
                        "31/12/2034 20:59:59"},
        CasoCertificado{"apos2050", "EMPRESA FUTURA LTDA", "11222333000181", "AC TESTE", "31/12/2023 21:00:00",
                        "30/06/2055 12:30:00"}),
    [](const auto& caso) { return caso.param.nome; });

// The common name carries holder and CNPJ joined by a colon, the form from which RazaoSocial and
// CNPJ are split.
TEST(OpenSSL, SubjectAndIssuerArePrintedWithCommaAndBlank) {
  auto ssl = pkitest::Facade();
  EXPECT_EQ(ssl->CertSubjectName(),
            "C=BR, ST=SP, L=SAO PAULO, O=ICP-Brasil, OU=Certificado PJ A1, CN=EMPRESA AÇÚCAR TESTE "
            "LTDA:11222333000181");
  EXPECT_EQ(ssl->CertIssuerName(), "C=BR, O=ICP-Brasil, OU=Autoridade Certificadora Teste, CN=AC TESTE RFB G5");
}

// OpenSSL 3 keeps RC2 in its legacy provider, so opening this file needs more than the default
// algorithms.
TEST(OpenSSL, ALegacyPfxProtectedWithRC2OpensWithTheSameData) {
  auto atual = pkitest::Facade("empresa.pfx");
  auto legado = pkitest::Facade("empresa-legacy.pfx");
  EXPECT_EQ(legado->CertNumeroSerie(), atual->CertNumeroSerie());
  EXPECT_EQ(legado->DadosCertificado().DERBase64, atual->DadosCertificado().DERBase64);
  // Signing shows that the private key was read too, not just the certificate. The texts can be
  // compared because this signature has no random part: the same key and bytes give the same
  // result.
  EXPECT_EQ(legado->CalcHash("abc", dgstSHA256, outHexa, true), atual->CalcHash("abc", dgstSHA256, outHexa, true));
}

// Each case breaks a different stage of opening a PFX: decrypting it, parsing it, and finding a
// private key inside it. After each failure the facade must still count as not loaded.
TEST(OpenSSL, AWrongPasswordBytesThatAreNoPfxAndAPfxWithoutKeyGiveThreeTexts) {
  const std::string senhaErrada = "Erro ao ler informações do Certificado.\nProvavelmente a senha está errada\nError: ";
  struct Caso {
    const char* nome;
    std::string texto;  // the whole text, or its beginning for the wrong password
  } casos[] = {
      {"senha", senhaErrada},
      {"bytes", "O arquivo informado não é um certificado PFX (PKCS#12) válido"},
      {"sem chave", "O arquivo PFX não contém a chave privada do certificado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Two of the cases start from the good PFX and spoil one setting afterwards; the case without
    // a key needs a file of its own.
    auto ssl = pkitest::Facade(std::string(c.nome) == "sem chave" ? "empresa-semchave.pfx" : "empresa.pfx");
    if (std::string(c.nome) == "senha") ssl->SetSenha("errada");
    // The explicit length counts bytes, and the accented letters take two each in UTF-8.
    if (std::string(c.nome) == "bytes") ssl->SetDadosPFX(std::string("isto não é um PKCS#12\x30\x82", 24));
    try {
      ssl->CarregarCertificado();
      // Without this a load that succeeds would skip the checks of the message.
      ADD_FAILURE() << "loaded";
    } catch (const EFyxoDFeException& e) {
      const std::string msg = e.what();
      if (std::string(c.nome) == "senha") {
        // rfind with position 0 looks just at the start, so this is a prefix test. What follows is
        // OpenSSL's own text, which differs between versions.
        EXPECT_EQ(msg.rfind(c.texto, 0), 0u) << msg;
        // Asks for more than five characters after "Error: ", so that an empty or nearly empty
        // library error does not pass.
        EXPECT_GT(msg.size(), c.texto.size() + 5) << msg;
      } else {
        EXPECT_EQ(msg, c.texto);
      }
    }
    // Checked outside the try block, so it covers each of the three failures.
    EXPECT_FALSE(ssl->CertificadoLido());
  }
}

// Loading a public certificate fills DadosCertificado but leaves CertificadoLido false, as there
// is no private key to sign with.
TEST(OpenSSL, APublicCertificateIsReadWithoutKeyAndWithoutTheLoadedFlag) {
  auto ssl = pkitest::Facade();
  // The comma operator loads the PFX first and then reads the text, in case the data was still
  // empty.
  const std::string der = ssl->DadosCertificado().DERBase64.empty()
                              ? (ssl->CarregarCertificado(), ssl->DadosCertificado().DERBase64)
                              : ssl->DadosCertificado().DERBase64;
  // The facade is set up with a different PFX, so the CNPJ found below can come from nowhere but
  // the public certificate.
  auto outro = pkitest::Facade("cpf.pfx");
  EXPECT_TRUE(outro->CarregarCertificadoPublico(der));
  EXPECT_FALSE(outro->CertificadoLido());
  EXPECT_EQ(outro->DadosCertificado().CNPJ, "11222333000181");
  // Text that holds no certificate, and empty text, give false instead of an exception.
  EXPECT_FALSE(outro->CarregarCertificadoPublico("bm90IGEgY2VydGlmaWNhdGU="));
  EXPECT_FALSE(outro->CarregarCertificadoPublico(""));
}

TEST(OpenSSL, VersionIsDottedFromTheNumberAndOnlyBelowOneOneZeroIsOld) {
  // The number is read as hexadecimal digits in groups: 0x1000214F splits into 1, 00, 02 and 14F,
  // and the first is padded to 01. The last group keeps its three digits, so 0x30000020 ends in
  // 020.
  EXPECT_EQ(DFeOpenSSL::VersaoPontuada(0x1000214FUL), "01.00.02.14F");
  EXPECT_EQ(DFeOpenSSL::VersaoPontuada(0x30000020UL), "03.00.00.020");
  EXPECT_TRUE(DFeOpenSSL::VersaoAntiga("01.00.02.14F"));
  EXPECT_FALSE(DFeOpenSSL::VersaoAntiga("01.01.01.17F"));
  EXPECT_FALSE(DFeOpenSSL::VersaoAntiga("03.00.00.020"));
  DFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  EXPECT_EQ(ssl.SSLCryptClass().Versao().rfind("OpenSSL 3", 0), 0u);
  // The cast holds because cryOpenSSL was chosen above, which makes the crypt back-end a
  // DFeOpenSSL.
  EXPECT_FALSE(static_cast<DFeOpenSSL&>(ssl.SSLCryptClass()).OpenSSLOldVersion());
}

TEST(DadosCertificado, SubjectAndIssuerRulesFollowTheCommonName) {
  struct Caso {
    std::string subject, razao, cnpj;
  };
  // The common name runs to the next comma and is split at the colon. The number after it is kept
  // if it is a valid CNPJ or CPF: 12345678901234 has 14 digits, but the check digits for
  // 123456789012 are 30, not 34, so the CNPJ stays empty while the name is still taken.
  for (const Caso& c : std::initializer_list<Caso>{
           {"C=BR, CN=LOJA X LTDA:11222333000181, OU=A1", "LOJA X LTDA", "11222333000181"},
           {"CN=MARIA:52998224725, O=ICP", "MARIA", "52998224725"},
           {"C=BR, O=SEM NOME COMUM", "", ""},
           {"CN=SEM DOIS PONTOS, O=X", "SEM DOIS PONTOS", ""},
           {"CN=NUMERO RUIM:12345678901234", "NUMERO RUIM", ""},
       }) {
    DadosCertificado d;
    d.SetSubjectName(c.subject);
    EXPECT_EQ(d.RazaoSocial, c.razao) << c.subject;
    EXPECT_EQ(d.CNPJ, c.cnpj) << c.subject;
  }
  // The tail from "RFB" on is cut from the issuer's common name; a name without it is kept whole,
  // and an issuer without a common name gives an empty text.
  EXPECT_EQ(DadosCertificado::GetCertificadoraFromIssuerName("C=BR, CN=AC EXEMPLO RFB G3, O=X"), "AC EXEMPLO");
  EXPECT_EQ(DadosCertificado::GetCertificadoraFromIssuerName("C=BR, CN=AC OUTRA, O=X"), "AC OUTRA");
  EXPECT_EQ(DadosCertificado::GetCertificadoraFromIssuerName("O=X"), "");
}

// Hex of a file's bytes as od prints them, in upper case.
std::string hexaDe(const std::string& comando) {
  // With -v od prints repeated lines in full instead of a single asterisk, which long or regular
  // output would otherwise hit. tr then joins the lines, and upper case matches what outHexa
  // returns.
  return platform::upper(pkitest::Executar(comando + " | od -An -v -tx1 | tr -d ' \\n'").texto);
}

// Pairs the facade's digest with the option name the openssl command uses for it.
struct CasoDigest {
  TSSLDgst digest;
  const char* nome;
};

TEST(OpenSSL, CalcHashEqualsOpenSSLDgstWithAndWithoutSigning) {
  testsupport::TempDir tmp;
  std::string dados;
  // As 7 is odd, the pattern runs through all 256 byte values, zero included, before repeating.
  // 70000 bytes fill two chunks of 32768 and leave 4464 for a third, partial one.
  for (int i = 0; i < 70000; ++i) dados += static_cast<char>(i * 7 % 256);  // past one 32 KB chunk
  testsupport::writeFile(tmp / "dados.bin", dados);
  auto ssl = pkitest::Facade();
  const std::string chave = pkitest::Arquivo("empresa.key");
  const std::string arquivo = (tmp / "dados.bin").string();
  for (const CasoDigest& c : {CasoDigest{dgstMD5, "md5"}, CasoDigest{dgstSHA1, "sha1"},
                              CasoDigest{dgstSHA256, "sha256"}, CasoDigest{dgstSHA512, "sha512"}}) {
    EXPECT_EQ(ssl->CalcHash(dados, c.digest, outHexa, false),
              hexaDe(std::string("openssl dgst -") + c.nome + " -binary '" + arquivo + "'"))
        << c.nome;
    // Signed with the key inside the PFX, while the command signs with the separate key file, so
    // equality also shows that both hold the same key.
    const std::string assinatura = ssl->CalcHash(dados, c.digest, outHexa, true);
    EXPECT_EQ(assinatura, hexaDe(std::string("openssl dgst -") + c.nome + " -sign '" + chave + "' '" + arquivo + "'"))
        << c.nome;
    // Reading from disk must give the same digest as hashing the bytes in memory.
    EXPECT_EQ(ssl->CalcHashArquivo(arquivo, c.digest, outBase64, false),
              ssl->CalcHash(dados, c.digest, outBase64, false));
    const std::string binario = ssl->CalcHash(dados, c.digest, outBinary, true);
    EXPECT_TRUE(ssl->ValidarHash(dados, c.digest, binario, true)) << c.nome;
    // One extra byte must make the signature fail, which shows that the data is really checked.
    EXPECT_FALSE(ssl->ValidarHash(dados + "x", c.digest, binario, true)) << c.nome;
    // Unsigned, the hash only has to contain the digest.
    EXPECT_TRUE(ssl->ValidarHash(dados, c.digest, "<" + ssl->CalcHash(dados, c.digest, outBinary) + ">", false));
  }
}

TEST(OpenSSL, CalcHMACEqualsOpenSSLDgstHmacWithALongKey) {
  testsupport::TempDir tmp;
  const std::string dados = "mensagem assinada com HMAC";
  testsupport::writeFile(tmp / "dados.txt", dados);
  std::string chave;
  // 100 bytes exceed the 64-byte block of MD5, SHA-1 and SHA-256, so HMAC hashes the key first;
  // SHA-512 has a 128-byte block and pads it instead. Capital letters pass through the shell
  // quotes unchanged.
  for (int i = 0; i < 100; ++i) chave += static_cast<char>('A' + i % 26);
  auto ssl = pkitest::Facade();
  for (const CasoDigest& c : {CasoDigest{dgstMD5, "md5"}, CasoDigest{dgstSHA1, "sha1"},
                              CasoDigest{dgstSHA256, "sha256"}, CasoDigest{dgstSHA512, "sha512"}}) {
    const std::string saida = pkitest::Executar(std::string("openssl dgst -") + c.nome + " -hmac '" + chave + "' '" +
                                                (tmp / "dados.txt").string() + "'")
                                  .texto;
    // The command prints a label, "= " and then the digest, so the text after that separator is
    // taken and the final newline trimmed.
    const std::string esperado = platform::upper(platform::trim(saida.substr(saida.find("= ") + 2)));
    std::string hexa;
    // CalcHMAC returns raw bytes. Reading them as unsigned char keeps the table index between 0
    // and 15; 0xAF gives "A" and then "F".
    for (unsigned char b : ssl->CalcHMAC(dados, chave, c.digest)) {
      static const char* h = "0123456789ABCDEF";
      hexa += h[b >> 4];
      hexa += h[b & 15];
    }
    EXPECT_EQ(hexa, esperado) << c.nome;
  }
}

}  // namespace
