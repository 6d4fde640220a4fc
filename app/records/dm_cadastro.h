#pragma once
// The people's data module: the queries and routines of the person records, shared by the people
// windows and the fiscal front-end (which checks documents and inserts people through it).

#include <optional>
#include <string>
#include <vector>

#include "app/records/registro.h"
#include "app/origem_lancamento.h"

class DmDb;

class DmCadastro {
 public:
  explicit DmCadastro(DmDb& db) : dmDb(db) {}
  DmDb& dmDb;

  struct PessoaDocumento {
    long long CADASTRO_ID = 0;
    std::string NOME;
    std::string CPF_CNPJ;
  };
  struct Cidade {
    long long CIDADE_ID = 0;
    std::string NOME_CIDADE, COD_IBGE_CIDADE, UF_SIGLA, COD_PAIS, PAIS, DESCRICAO_MUNICIPIO;
  };

  // Whether some person holds exactly this document (the database's text comparison: a document
  // typed with punctuation does not match one stored without).
  bool ConsultaCPFCNPJcadastrado(const std::string& documento);
  // The first person holding the document.
  std::optional<PessoaDocumento> qryConsultaCPFCNPJ(const std::string& documento);
  // Every city, by name, with "name-UF - IBGE code" as its description.
  std::vector<Cidade> qryLookCidade();
  // The edit set of the person editor (and of the front-end's new people).
  Registro qryEditCadastro() { return Registro(dmDb, "cadastro", "CADASTRO_ID"); }

  // The goods history of one person over a period: items of the person's sales notes and of the
  // fiscal documents issued to the person, the union of one read of each; the origin of the read's
  // stock movements (origensMercadorias), the person's id twice, the period's first and last day
  // bound for each read, in that order. `corte` (" limit N" or empty)
  // ends each read, taken in kOrdemMercadorias's order.
  static std::string mercadoriasDoPeriodo(const std::string& corte);
  // The origins of the two reads' movements: the sales notes', the fiscal documents' items'.
  static constexpr OrigemLancamento kOrigensMercadorias[] = {OrigemLancamento::NotaSaida, OrigemLancamento::ItemNota};
  // The history's order: date, then the sales notes by number before the fiscal documents by
  // number, each document's lines as they were recorded.
  static const char* const kOrdemMercadorias;
};
