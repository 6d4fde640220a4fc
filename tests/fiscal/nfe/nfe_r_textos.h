#pragma once
// The same XML document in the textual forms that other issuing programs produce, for the NF-e
// reader's tests. Each transformation keeps the document's meaning: only whitespace between tags,
// attribute quotes, namespace prefixes and the frame change.

#include <string>

#include "fiscal/nfe/nfe.h"

namespace leituratest {

inline constexpr const char* kId = "NFe35240511222333000181550010000012341123456780";

// A bare NFe document of layout `versao` whose infNFe holds `conteudo`.
std::string Nota(const std::string& conteudo, const std::string& versao = "4.00");
// Reads `xml` into `n` (the tree is not reset first).
void Ler(const std::string& xml, fiscal::nfe::NFe& n);
fiscal::nfe::NFe Ler(const std::string& xml);
// The message of the error reading `xml` raises ("" when it raises none).
std::string ErroAoLer(const std::string& xml, fiscal::nfe::NFe& n);

// A line break (`quebra`) and two blanks per level before every tag that follows another tag.
std::string Identar(const std::string& xml, const std::string& quebra);
// Attribute values in single quotes.
std::string AspasSimples(const std::string& xml);
// Every element with a namespace prefix: "ds:" inside the signature, "nfe:" elsewhere, and the
// default namespace declarations turned into prefixed ones.
std::string ComPrefixos(const std::string& xml);
// The note wrapped as a processed note (nfeProc) with an authorization protocol for its key.
std::string Processada(const std::string& nota, const std::string& nProt, int cStat, const std::string& dhRecbto);

}  // namespace leituratest
