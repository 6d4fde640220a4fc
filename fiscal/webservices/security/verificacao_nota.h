#pragma once
// The check of a filed note before it is recorded as authorised: the note must be the one its issuer
// signed and the one the authority authorised. Three things must hold:
//   - the digest of the canonical `infNFe` equals the signature's DigestValue (nothing in the note
//     was changed after signing), and the signature's Reference points at that `infNFe` by its Id;
//   - the SignatureValue over the canonical SignedInfo verifies with the certificate the signature
//     carries (X509Certificate);
//   - the protocol's `digVal` equals that DigestValue (the authority authorised this signed note, not
//     another one signed again later, even with a valid certificate).
// A file that holds more than one note, more than one signature in its note or more than one
// protocol is refused: what is checked must be what the readers record.
//
// Plain C++ over OpenSSL and libxml2; needs no certificate of the company, no settings, no network.
//
//   #include "fiscal/webservices/security/verificacao_nota.h"
//   const auto v = fiscal::webservices::VerificarNotaAutorizada(textoDoArquivo);
//   if (!v.confere) ui.message(fiscal::webservices::kMsgAssinaturaNaoConfere);  // nothing recorded
//
// With a bare signed note (`<NFe>`, no `protNFe`) and the protocol obtained elsewhere (a status
// query), pass that protocol's digVal as the second argument.

#include <string>
#include <string_view>

struct _xmlDoc;

namespace fiscal::webservices {

// The operator's text for a note that fails the check.
inline constexpr const char* kMsgAssinaturaNaoConfere =
    "A assinatura do XML não confere: o arquivo foi alterado depois de assinado.";

struct VerificacaoNota {
  bool confere = false;
  // Why it does not, in plain words, for the log and the tests; empty when it does.
  std::string motivo;
  // When it does: the note's digest (the DigestValue's bytes), for asking the authority about it.
  std::string digest;
};

// Checks the note in `xml` (an `nfeProc`, or an `NFe` with `digValProtocolo` given). `digValProtocolo`:
// the protocol's digVal (Base64) when the caller has it from elsewhere; empty: the file's own
// `protNFe/infProt/digVal` is used, and a file without one does not verify. When both exist, both
// must equal the note's DigestValue. Never throws.
VerificacaoNota VerificarNotaAutorizada(std::string_view xml, std::string_view digValProtocolo = {});
// The same on the tree the caller read the note's text into already (without entity expansion, DTD
// loading or network access, in the encoding the text declares), so a note of hundreds of items is
// parsed once; the tree is only read.
VerificacaoNota VerificarNotaAutorizada(_xmlDoc* lido, std::string_view digValProtocolo = {});

// A signature that verifies proves only that the note is as the holder of the certificate in the
// file signed it; anyone can make a certificate. Before a filed note is recorded as the shop's own,
// the certificate must also be the issuer's and come from an authority the program trusts.

// The operator's texts of the certificate check.
std::string MensagemCertificadoDeOutroEmitente(const std::string& cnpj);
std::string MensagemAutoridadeNaoConfiavel(const std::string& motivo);

// The trust store the fiscal component uses for the authority's servers: the system's store and,
// besides it, an extra CA file (PEM) when one is given.
struct ConfiancaCertificado {
  std::string arquivoCA;
  bool lojaDoSistema = true;
};

// Loads `confianca`'s store into the process's cache, as the first certificate check would: a
// caller that will check a certificate soon may do it on another thread meanwhile (reading the
// system's store takes a while). Safe from any thread; a store that cannot be read is left for
// the check itself to report. Never throws.
void PrepararConfianca(const ConfiancaCertificado& confianca) noexcept;

struct VerificacaoCertificado {
  enum class Falha { Nenhuma, Emitente, Autoridade } falha = Falha::Nenhuma;
  // The operator's text (one of the two above); empty when the certificate is trusted.
  std::string mensagem;
  bool confere() const { return falha == Falha::Nenhuma; }
};

// The CNPJ of the holder of a certificate (DER): the ICP-Brasil otherName 2.16.76.1.3.3 of its
// alternative names, else the digits after the colon of its common name when they make a valid
// CNPJ. A person's certificate (otherName 2.16.76.1.3.1 without the CNPJ's) has none: empty.
std::string CNPJDoCertificado(std::string_view der);

// Checks the certificate of the signature of the one note in `xml` (run VerificarNotaAutorizada
// first: this does not check the signature itself):
//   - its CNPJ equals the note's emit/CNPJ and `cnpjEmitente` (the shop's issuer), else
//     Falha::Emitente with the issuer's CNPJ in the text;
//   - it chains to `confianca`'s store (other certificates of the signature may serve as
//     intermediates, never as anchors), each certificate valid at the note's dhEmi, else
//     Falha::Autoridade with OpenSSL's reason, in Portuguese for the common ones.
// Never throws.
VerificacaoCertificado VerificarCertificadoDaNota(std::string_view xml, std::string_view cnpjEmitente,
                                                  const ConfiancaCertificado& confianca);

// The same for an event or a voiding: the certificate of the signature of the one element named
// `assinado` in `xml` ("evento", "inutNFe") must be `cnpjEmitente`'s and chain to `confianca`'s
// store at `quando` (a date-time of the document: the event's dhEvento, the voiding's dhRecbto).
// Never throws.
VerificacaoCertificado VerificarCertificadoDoDocumento(std::string_view xml, const char* assinado,
                                                       std::string_view cnpjEmitente, std::string_view quando,
                                                       const ConfiancaCertificado& confianca);

}  // namespace fiscal::webservices
