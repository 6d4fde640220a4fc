#pragma once
// The issuer of a note received as XML, as a person of the system: found by its exact document,
// created only when absent. The supplier import and the redirect of a received note share it.

#include <optional>
#include <string>

class DmDb;

namespace fiscal::nfe {
struct Emit;
}

namespace importacao {

// The person columns taken from a note's issuer.
struct Fornecedor {
  std::string NOME, FANTASIA, CPF_CNPJ, INSCEST;
  std::string LOGRADOURO, NUMERO, BAIRRO, CEP, TELEFONE;
  std::string cMun;  // the IBGE city code, matched against `cidades`

  // The issuer of a note as read from its XML.
  static Fornecedor doEmitente(const fiscal::nfe::Emit& e);
};

// TIPO_PESSOA for a document: 0 (natural person) for an 11-digit CPF, 1 (company) otherwise.
int tipoPessoaDoDocumento(const std::string& documento);

// The person whose CPF_CNPJ is exactly `documento` (no punctuation is stripped: a person stored
// with "12.345.678/0001-95" is not the note's "12345678000195"); nothing when none is.
std::optional<long long> fornecedorPorDocumento(DmDb& db, const std::string& documento);
// Inserts the supplier as a new active person (SOCPF 'N') and returns its CADASTRO_ID. Runs inside the caller's transaction when one is open.
long long inserirFornecedor(DmDb& db, const Fornecedor& f);
// The person holding the supplier's document, created when there is none.
long long fornecedorOuNovo(DmDb& db, const Fornecedor& f);

}  // namespace importacao
