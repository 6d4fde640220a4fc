#pragma once
// What makes a supplier's note doubtful before it is stored as a purchase: a note addressed to
// another company, a consumer note, a layout other than 4.00, a signature that does not verify
// with the certificate the note carries (the file altered after signing) or none at all. Each
// doubt is one line of the question the import asks before anything is stored.

#include <string>
#include <vector>

class DmDb;
namespace fiscal {
class NotaFiscal;
}

namespace importacao {

inline constexpr const char* kInicioDuvidas = "Esta NF-e pede atenção antes de ser importada:";
inline constexpr const char* kFimDuvidas = "Importar mesmo assim?";

// The shop's issuers' documents (`emitente`.CPF_CNPJ), digits only, empty ones left out.
std::vector<std::string> documentosDaEmpresa(DmDb& db);

// The doubts about the loaded note, one line each ("- ..."), in the order recipient, model,
// version, signature; none for a purchase note addressed to one of `documentos`.
std::vector<std::string> duvidasDaNota(fiscal::NotaFiscal& nota, const std::vector<std::string>& documentos);

// The question: the opening line, one line per doubt, then "Importar mesmo assim?".
std::string perguntaDuvidas(const std::vector<std::string>& duvidas);

}  // namespace importacao
