#pragma once
// The same XML document in the textual forms that other issuing programs produce, for the NF-e
// reader's tests. Each transformation keeps the document's meaning: only whitespace between tags,
// attribute quotes, namespace prefixes and the frame change.

#include <string>

namespace leituratest {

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
