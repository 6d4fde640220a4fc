// The check of a filed note before it is recorded as authorised: a note signed with the test PKI
// and wrapped with a protocol whose digVal is its digest verifies; every change after signing, a
// note signed again (even with a valid certificate), a protocol of another digest and an ambiguous
// file do not.

#include <gtest/gtest.h>

#include <regex>

#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/webservices/security/verificacao_nota.h"
#include "pki.h"
#include "tests/support/temp_dir.h"

using fiscal::webservices::ConfiancaCertificado;
using fiscal::webservices::VerificacaoCertificado;
using fiscal::webservices::VerificarCertificadoDaNota;
using fiscal::webservices::VerificarNotaAutorizada;

namespace {

std::string fixture(const std::string& nome) {
  return testsupport::readFile(std::filesystem::path(VONDREL_SOURCE_ROOT) / "tests/fixtures/nfe" / nome);
}

// Finds the first element of that name by plain text search, so a tag written with attributes is
// not found and gives an empty string. For "<a>12</a>" and "a", i is 0, inicio is 0 + 1 + 2 = 3
// and the closing tag is at 5, which leaves the two characters "12".
std::string valor(const std::string& xml, const std::string& tag) {
  const size_t i = xml.find("<" + tag + ">");
  if (i == std::string::npos) return {};
  const size_t inicio = i + tag.size() + 2;
  return xml.substr(inicio, xml.find("</" + tag + ">", inicio) - inicio);
}

// Replaces the first occurrence only. A missing text is reported as a failure and the string comes
// back unchanged, so a case cannot quietly run on a note it never altered. EXPECT is used since
// ASSERT cannot return from a function that gives back a value.
std::string trocar(std::string s, const std::string& de, const std::string& para) {
  const size_t p = s.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) s.replace(p, de.size(), para);
  return s;
}

// Each call signs through a facade of its own, so a test can sign the same note with different
// certificates by naming another PFX.
std::string assinar(const std::string& nota, const std::string& pfx = "empresa.pfx") {
  return pkitest::Facade(pfx)->Assinar(nota, "NFe", "infNFe");
}

// The signed note with the authority's protocol around it, `digVal` its digest unless given.
std::string processada(const std::string& assinada, std::string digVal = {}) {
  // An unsigned note has no DigestValue to take, so a case that wraps one has to pass the digest
  // itself.
  if (digVal.empty()) digVal = valor(assinada, "DigestValue");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
         assinada +
         "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
         "<chNFe>35240511222333000181650010000000771123456783</chNFe><dhRecbto>2024-05-10T10:20:35-03:00</dhRecbto>"
         "<nProt>135240000012345</nProt><digVal>" +
         digVal +
         "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

// GoogleTest builds a new fixture object for each test, so every test signs its own copy and none
// sees another's changes.
class VerificacaoNota : public testing::Test {
 protected:
  // The fixture's NFC-e without its stand-in signature, then signed by the company.
  const std::string nota = [] {
    std::string s = fixture("nfe_w_nfce.xml");
    const size_t p = s.find("<Signature");
    // 12 is the length of "</Signature>", so the erased range runs from the opening tag to just
    // after the closing one.
    if (p != std::string::npos) s.erase(p, s.find("</Signature>") + 12 - p);
    return s;
  }();
  // Members are initialised in the order they are declared: this one needs nota, and original
  // needs this one. Moving them would read a string not yet built.
  const std::string assinada = assinar(nota);
  const std::string original = processada(assinada);
};

TEST_F(VerificacaoNota, TheUntouchedProcessedNoteVerifies) {
  // With no digest given by the caller, the protocol inside the file has to supply it.
  const auto v = VerificarNotaAutorizada(original);
  EXPECT_TRUE(v.confere) << v.motivo;
  EXPECT_EQ(v.motivo, "");
  // As does the bare signed note with the protocol's digVal from elsewhere.
  EXPECT_TRUE(VerificarNotaAutorizada(assinada, valor(assinada, "DigestValue")).confere);
}

TEST_F(VerificacaoNota, ANoteChangedOrSignedAgainOrWithAnotherProtocolIsRefused) {
  const std::string digest = valor(assinada, "DigestValue");
  // This copy has no signature yet and is there to be signed again. alteradaComDigest below makes
  // the same change in the signed text, so it still carries the old signature.
  const std::string alterada = trocar(nota, "<qCom>2.0000</qCom>", "<qCom>0.2000</qCom>");
  // The changed note's digest put into the signature, the signature value left.
  const std::string alteradaComDigest = trocar(assinada, "<qCom>2.0000</qCom>", "<qCom>0.2000</qCom>");
  // Signing the changed note is the simple way to learn the digest its new content really has.
  const std::string novoDigest = valor(assinar(alterada), "DigestValue");
  // Each row leaves the other links intact to reach one check. In the second, novoDigest is put
  // into both DigestValue and digVal, so content and protocol agree and only SignatureValue, made
  // over the old digest, refuses it. The notes signed again have a sound signature and fail
  // because the protocol still holds the first digest. The swapped certificate carries a key that
  // did not make the signature.
  struct Caso {
    const char* nome;
    std::string xml;
    std::string digVal;  // the caller's
    std::string motivo;  // the start of why, so each case meets the check it is meant for
  } casos[] = {
      {"a value changed, its digest left",
       trocar(original, "<vProd>3.00</vProd>", "<vProd>0.30</vProd>"),
       {},
       "DigestValue não confere"},
      {"the digest and digVal made to match, the signature value left",
       processada(trocar(alteradaComDigest, digest, novoDigest), novoDigest),
       {},
       "SignatureValue não confere"},
      {"signed again with the company's valid certificate", processada(assinar(alterada), digest), {}, "o digVal"},
      {"signed again with another valid certificate", processada(assinar(alterada, "cpf.pfx"), digest), {}, "o digVal"},
      {"a protocol of another digest", processada(assinada, novoDigest), {}, "o digVal"},
      {"the caller's protocol of another digest", original, novoDigest, "o digVal"},
      {"a bare note without any protocol", assinada, {}, "nota sem protocolo"},
      {"a signature of another certificate",
       trocar(original, valor(original, "X509Certificate"), valor(assinar(nota, "cpf.pfx"), "X509Certificate")),
       {},
       "SignatureValue não confere"},
      {"a reference to another element", trocar(original, "URI=\"#NFe", "URI=\"#X"), {}, "a assinatura não se refere"},
      {"two notes in the file",
       trocar(original, "<protNFe", assinada + "<protNFe"),
       {},
       "o arquivo deve conter exatamente uma NF-e"},
      {"two protocols",
       trocar(original, "</nfeProc>",
              original.substr(original.find("<protNFe"), original.find("</protNFe>") + 10 - original.find("<protNFe")) +
                  "</nfeProc>"),
       {},
       "o arquivo tem mais de um protocolo"},
      {"the signature removed", processada(nota, digest), {}, "a NF-e deve ter exatamente uma assinatura"},
      {"a file cut short", original.substr(0, original.size() / 2), {}, "XML ilegível"},
      {"nothing", "", {}, "arquivo vazio"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto v = VerificarNotaAutorizada(c.xml, c.digVal);
    EXPECT_FALSE(v.confere);
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(v.motivo.rfind(c.motivo, 0), 0u) << v.motivo;
  }
}

// The text is taken from "<nfeProc" on, which drops the XML declaration: a declaration is allowed
// only at the very start, and here the DOCTYPE comes first.
TEST_F(VerificacaoNota, ADocumentTypeInTheFileIsNeverLoaded) {
  testsupport::TempDir tmp;
  testsupport::writeFile(tmp / "segredo.txt", "segredo");
  // An entity that would put a file's text into the signed note.
  const std::string comEntidade =
      "<!DOCTYPE nfeProc [<!ENTITY x SYSTEM \"" + (tmp / "segredo.txt").string() + "\">]>" +
      trocar(original.substr(original.find("<nfeProc")), "<natOp>VENDA DE MERCADORIA</natOp>", "<natOp>&x;</natOp>");
  EXPECT_FALSE(VerificarNotaAutorizada(comEntidade).confere);
}

// The holder's CNPJ as the certificate names it: the otherName first, the common name after its
// colon otherwise; a person's certificate names none.
TEST(CertificadoDaNota, TheHoldersCnpjComesFromTheOtherNameElseFromTheCommonName) {
  // Between them the rows cover a CNPJ in both places, in only one of them, and in neither, where
  // the answer is an empty string and not an error.
  const struct {
    const char* crt;
    std::string cnpj;
  } casos[] = {
      {"empresa.crt", "11222333000181"},
      {"somente_oid.crt", "11444777000161"},  // no colon in the common name
      {"vencido.crt", "11222333000181"},      // no alternative names: the common name's
      {"outro_emitente.crt", "11444777000161"},
      {"cpf.crt", ""},
      {"pessoa.crt", ""},
      {"servidor.crt", ""},  // a server's certificate names no holder
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.crt);
    // The PEM certificate's Base64 body is its DER.
    std::string pem = testsupport::readFile(pkitest::Arquivo(c.crt));
    // Header and footer are cut away and the line breaks removed, so that the decoder gets the
    // Base64 as one unbroken run.
    const std::string inicio = "-----BEGIN CERTIFICATE-----";
    pem = pem.substr(pem.find(inicio) + inicio.size());
    pem = pem.substr(0, pem.find("-----END"));
    std::erase(pem, '\n');
    const auto der = fiscal::DecodeBase64(pem);
    // ASSERT ends the test here on a failed decoding, since the next line dereferences the result.
    ASSERT_TRUE(der);
    EXPECT_EQ(fiscal::webservices::CNPJDoCertificado(*der), c.cnpj);
  }
  // Bytes that do not parse as a certificate give the same empty answer as a certificate without a
  // CNPJ.
  EXPECT_EQ(fiscal::webservices::CNPJDoCertificado("not a certificate"), "");
}

TEST_F(VerificacaoNota, OnlyTheIssuersCertificateFromATrustedAuthorityValidAtTheEmissionPasses) {
  using Falha = VerificacaoCertificado::Falha;
  const std::string loja = "11222333000181";
  const std::string confiavel = pkitest::Arquivo("ca-rfb.pem");
  const std::string deOutro = "O XML foi assinado por um certificado que não é do emitente ";
  const std::string naoConfiavel = "O certificado que assinou o XML não é de uma autoridade confiável: ";
  // The issuer is changed before signing, so the signature covers the new CNPJ and still verifies.
  const std::string outroEmitente =
      trocar(nota, "<emit><CNPJ>11222333000181</CNPJ>", "<emit><CNPJ>11444777000161</CNPJ>");
  // When the issuer does not match, the message names the CNPJ that the certificate failed to
  // match, whether the shop's or the note's. With the shop and certificate at 11222333000181 and
  // the note at 11444777000161, it names the note's. With the note and certificate at
  // 11222333000181 and the shop at 11444777000161, it names the shop's.
  struct Caso {
    const char* nome;
    std::string nota;  // unsigned
    const char* pfx;
    // Compared without its punctuation: the row with "11.222.333/0001-81" passes just like the
    // plain digits.
    std::string loja;
    ConfiancaCertificado confianca;
    // A person's certificate of another authority expects Emitente, so a mismatched holder is
    // reported ahead of an untrusted authority. Validity is judged at the note's dhEmi with its
    // offset applied: 20:59:59-03:00 on 31 December is 23:59:59 UTC, one second too early, while
    // 21:00:00-03:00 is midnight UTC on 1 January and passes.
    Falha falha;
    std::string mensagem;
  } casos[] = {
      {"the company's certificate", nota, "empresa.pfx", loja, {confiavel}, Falha::Nenhuma, ""},
      {"a certificate whose CNPJ is only in its common name", nota, "anos90.pfx", loja, {confiavel}, Falha::Nenhuma, ""},
      {"the shop's formatted CNPJ", nota, "empresa.pfx", "11.222.333/0001-81", {confiavel}, Falha::Nenhuma, ""},
      {"the company's name and CNPJ from another authority", nota, "outraac.pfx", loja, {confiavel},
       Falha::Autoridade, naoConfiavel + "a autoridade que o emitiu não está entre as confiáveis."},
      {"the company's certificate without the authority's file", nota, "empresa.pfx", loja, {""},
       Falha::Autoridade, naoConfiavel + "a autoridade que o emitiu não está entre as confiáveis."},
      {"an authority file that cannot be read", nota, "empresa.pfx", loja, {"/nenhum/arquivo.pem"},
       Falha::Autoridade, naoConfiavel + "não foi possível ler o arquivo de autoridades /nenhum/arquivo.pem."},
      {"a certificate expired before the note", nota, "vencido.pfx", loja, {confiavel}, Falha::Autoridade,
       naoConfiavel + "o certificado estava vencido na data de emissão da nota."},
      {"a note dated before its certificate",
       trocar(nota, "<dhEmi>2024-05-10T10:20:30-03:00", "<dhEmi>2023-12-31T20:59:59-03:00"), "empresa.pfx", loja,
       {confiavel}, Falha::Autoridade, naoConfiavel + "o certificado ainda não era válido na data de emissão da nota."},
      {"a note dated in the certificate's first second, in Brasília",
       trocar(nota, "<dhEmi>2024-05-10T10:20:30-03:00", "<dhEmi>2023-12-31T21:00:00-03:00"), "empresa.pfx", loja,
       {confiavel}, Falha::Nenhuma, ""},
      {"a person's certificate of the trusted authority", nota, "pessoa.pfx", loja, {confiavel}, Falha::Emitente,
       deOutro + "11222333000181."},
      {"a person's certificate of another authority", nota, "cpf.pfx", loja, {confiavel}, Falha::Emitente,
       deOutro + "11222333000181."},
      {"another company's certificate", nota, "outro_emitente.pfx", loja, {confiavel}, Falha::Emitente,
       deOutro + "11222333000181."},
      {"the note's issuer signing, but the shop is another issuer", outroEmitente, "outro_emitente.pfx", loja,
       {confiavel}, Falha::Emitente, deOutro + "11222333000181."},
      {"the company's certificate on a note of another issuer", outroEmitente, "empresa.pfx", loja, {confiavel},
       Falha::Emitente, deOutro + "11444777000161."},
      {"the company's certificate where the shop is another issuer", nota, "empresa.pfx", "11444777000161",
       {confiavel}, Falha::Emitente, deOutro + "11444777000161."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The protocol takes its digVal from this very signature, so notes altered for a row still
    // agree with their protocol.
    const std::string xml = processada(assinar(c.nota, c.pfx));
    // The signature itself verifies in every case: only the certificate decides.
    ASSERT_TRUE(VerificarNotaAutorizada(xml).confere);
    const auto v = VerificarCertificadoDaNota(xml, c.loja, c.confianca);
    EXPECT_EQ(v.falha, c.falha);
    // The whole message is compared here, not just its start, since its end tells which CNPJ or
    // which reason was found.
    EXPECT_EQ(v.mensagem, c.mensagem);
  }
  // A file without a certificate in its signature proves nothing of its issuer.
  const std::string semCertificado = trocar(original, valor(original, "X509Certificate"), "");
  // The X509Certificate element stays in place but empty. The result is a refusal of the issuer,
  // not an exception.
  EXPECT_EQ(VerificarCertificadoDaNota(semCertificado, loja, {confiavel}).falha, Falha::Emitente);
  // A note with no signature at all ends in the same refusal.
  EXPECT_EQ(VerificarCertificadoDaNota("<NFe/>", loja, {confiavel}).falha, Falha::Emitente);
}

}  // namespace
