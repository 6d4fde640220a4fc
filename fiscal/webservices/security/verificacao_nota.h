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

namespace fiscal::webservices {

// The operator's text for a note that fails the check.
inline constexpr const char* kMsgAssinaturaNaoConfere =
    "A assinatura do XML não confere: o arquivo foi alterado depois de assinado.";

struct VerificacaoNota {
  bool confere = false;
  // Why it does not, in plain words, for the log and the tests; empty when it does.
  std::string motivo;
};

// Checks the note in `xml` (an `nfeProc`, or an `NFe` with `digValProtocolo` given). `digValProtocolo`:
// the protocol's digVal (Base64) when the caller has it from elsewhere; empty: the file's own
// `protNFe/infProt/digVal` is used, and a file without one does not verify. When both exist, both
// must equal the note's DigestValue. Never throws.
VerificacaoNota VerificarNotaAutorizada(std::string_view xml, std::string_view digValProtocolo = {});

}  // namespace fiscal::webservices
