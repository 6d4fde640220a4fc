#pragma once
// Files the NFC-e list writes: the processed note filed in the documents folder, where the
// reprints, the cancellation and the archives read it by key, and a reply shown to the operator.

#include <filesystem>
#include <string>

namespace fiscal {
class NotaFiscal;
}

namespace frontend {

// Writes `conteudo` to `arquivo` whole or not at all (a reader never sees half a file), its folder
// made when missing.
void gravarArquivoInteiro(const std::filesystem::path& arquivo, const std::string& conteudo);

// The text with a UTF-8 XML declaration in front, unless it already starts with one.
std::string comDeclaracaoUtf8(const std::string& xml);

// Files the note as "<root>/Docs/<key>-nfe.xml", replacing the copy there: after a resend the
// folder holds the note the authority authorised, with its protocol, instead of the one first
// written before sending.
void arquivarProcessada(const fiscal::NotaFiscal& nf);

}  // namespace frontend
