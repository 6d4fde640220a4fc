#pragma once
// Applying an authorisation protocol to one of the component's notes, shared by
// the batch service, the receipt polling and the protocol query: the digest
// check, the processed note (nfeProc) built from the signed note and the
// protocol element, and its saving.

#include <functional>
#include <string>
#include <vector>

#include "fiscal/nfe/gerador_opcoes.h"

namespace fiscal {
class FyxoNFe;
class NotaFiscal;
class NotasFiscais;
} // namespace fiscal

namespace fiscal::webservices::protocolo {

// The writer options every generated document takes from the settings.
void AjustarOpcoes(FyxoNFe &componente, nfe::GeradorOpcoes &opcoes);

// With ValidarDigest set, a non-empty digVal that differs from the note's
// signature digest raises EFyxoNFeException "DigestValue do documento <chave>
// não confere.". `maiusculas` compares both upper-cased (the protocol query
// does).
void VerificarDigest(FyxoNFe &componente, const NotaFiscal &nota,
                     const std::string &digVal, const std::string &chave,
                     bool maiusculas = false);

// The note's XML `xmlNota` (its declaration dropped) and the protocol element
// as an nfeProc document, which becomes the note's XMLOriginal. A document that
// cannot be built leaves the note's XML as it was and is reported in the
// component's log: the protocol stays in the note's fields.
void MontarNFeProc(FyxoNFe &componente, NotaFiscal &nota,
                   const std::string &xmlNota, const std::string &xmlProtocolo,
                   const std::string &versao);

// Saving the processed note as the file settings ask: over the file it was
// loaded from, when that still exists, and under its standard name and folder.
// These are copies: one that cannot be written is told by the component and
// the authorisation stands whether or not its copy on disk does.
void SalvarNotaProcessada(FyxoNFe &componente, NotaFiscal &nota);

// The first note whose key is the digits of `chave`; null when none.
NotaFiscal *NotaDaChave(NotasFiscais &notas, const std::string &chave);

} // namespace fiscal::webservices::protocolo
