/*
 * Copies the issuer of a received note into a plain Fornecedor and keeps it as a row of
 * `cadastro`. The lookup goes by the document exactly as the note writes it, and the insert stores
 * that same text, so a later note from the issuer finds the row. Only fornecedorOuNovo joins the
 * two steps; inserirFornecedor does not search for the document, so a caller that must not repeat
 * a person searches first.
 */
#include "frontend/importacao/fornecedor.h"

#include "app/dm_db.h"
#include "app/records/dm_cadastro.h"
#include "fiscal/nfe/nfe_partes.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace importacao {

using platform::db::toQ;

Fornecedor Fornecedor::doEmitente(const fiscal::nfe::Emit& e) {
  Fornecedor f;
  f.NOME = e.xNome;
  f.FANTASIA = e.xFant;
  f.CPF_CNPJ = e.CNPJCPF;
  f.INSCEST = e.IE;
  f.LOGRADOURO = e.EnderEmit.xLgr;
  f.NUMERO = e.EnderEmit.nro;
  f.BAIRRO = e.EnderEmit.xBairro;
  if (e.EnderEmit.CEP != 0) {
    // Eight digits: the postal codes of São Paulo start with 0.
    f.CEP = std::to_string(e.EnderEmit.CEP);
    // As a number the code has lost its leading zeros: 1310100 has seven digits, gets one zero and
    // becomes "01310100". A CEP of 0 is left as empty text.
    if (f.CEP.size() < 8) f.CEP.insert(0, 8 - f.CEP.size(), '0');
  }
  f.TELEFONE = e.EnderEmit.fone;
  f.cMun = e.EnderEmit.cMun == 0 ? std::string() : std::to_string(e.EnderEmit.cMun);
  return f;
}

// Punctuation is dropped before counting, so a CPF with dots and dash still gives 0; an empty
// document gives 1.
int tipoPessoaDoDocumento(const std::string& documento) {
  // A producer issuing with a CPF is a natural person; a CNPJ (or anything else) a company.
  return platform::onlyDigits(documento).size() == 11 ? 0 : 1;
}

std::optional<long long> fornecedorPorDocumento(DmDb& db, const std::string& documento) {
  DmCadastro cadastro(db);
  auto p = cadastro.qryConsultaCPFCNPJ(documento);
  if (!p) return std::nullopt;
  return p->CADASTRO_ID;
}

long long inserirFornecedor(DmDb& db, const Fornecedor& f) {
  return db.inserirRegistro("cadastro",
                            {{"NOME", toQ(f.NOME)},
                             {"CPF_CNPJ", toQ(f.CPF_CNPJ)},
                             {"CIDADE_ID", db.codIBGEtoIDcidade(f.cMun)},
                             {"ENDERECO", toQ(f.LOGRADOURO)},
                             {"LOGRADOURO", toQ(f.LOGRADOURO)},
                             {"NUMERO", toQ(f.NUMERO)},
                             {"BAIRRO", toQ(f.BAIRRO)},
                             {"CEP", toQ(f.CEP)},
                             {"TELEFONE", toQ(f.TELEFONE)},
                             {"FANTASIA", toQ(f.FANTASIA)},
                             {"INSCEST", toQ(f.INSCEST)},
                             {"TIPO_PESSOA", tipoPessoaDoDocumento(f.CPF_CNPJ)},
                             {"SOCPF", toQ("N")},
                             {"ATIVO", toQ("S")}},
                            "CADASTRO_ID");
}

long long fornecedorOuNovo(DmDb& db, const Fornecedor& f) {
  if (auto id = fornecedorPorDocumento(db, f.CPF_CNPJ)) return *id;
  return inserirFornecedor(db, f);
}

}  // namespace importacao
