#pragma once
// The import data module: the import tables of received supplier notes and the writes through
// which the imports of XML files reach the business tables. Every value travels bound; a write
// that spans rows runs inside the caller's transaction (or its own).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QVariant>

#include "frontend/importacao/linha_importada.h"
#include "platform/datetime.h"

class DmDb;

namespace fiscal::nfe {
class NFe;
}

class DmImportNFe {
 public:
  explicit DmImportNFe(DmDb& db) : dmDb(db) {}
  DmImportNFe(const DmImportNFe&) = delete;
  DmImportNFe& operator=(const DmImportNFe&) = delete;

  DmDb& dmDb;

  // Whether a note with this key is stored already (its key in `import_nfe_dados`.infNFe_Id).
  bool notaImportada(const std::string& chave);
  // Stores a note read from its XML: the header, its instalments and its items, in one
  // transaction (stored whole or not at all; a conflict with another station's lock is retried
  // once, then DmDb::kMsgOutroTerminal).
  void gravarNota(const std::string& chave, const fiscal::nfe::NFe& nfe);

  // The stored items of a note, in item order: with `naoSelecionados` only those not yet taken
  // in (`selecionado` 'N').
  std::vector<importacao::Linha> qryPesImportNfeProduto(const std::string& chave, bool naoSelecionados);
  // The stored header of a note; nothing when the note is not stored.
  std::optional<importacao::Linha> qryPesImportNfe(const std::string& chave);
  // The stored instalments of a note, in their order.
  std::vector<importacao::Linha> qryPesImportNfeDuplicata(const std::string& chave);
  // Writes back the operator's choices of items (tick, short name, sale price) by their ids.
  void gravarEscolhas(const std::vector<importacao::Linha>& itens);
  // Records `dia` as the day the note's goods were taken in, unless a day is recorded already
  // (a later "Salvar" of the remaining items keeps the first).
  void registrarEntrada(const std::string& chave, const platform::Date& dia);
  // Whether payables were posted for the note with this key.
  bool notaNoFinanceiro(const std::string& chave);
  // Posts the note's payables through the finance rows' one writer (app/gravacao_financeiro.h):
  // one per stored instalment (`import_nfe_dup`, in order) owed to the supplier `fornecedor`,
  // posted by `usuario`, under the company the note was addressed to. Once per note: none when
  // the note has no instalment or was posted before. Returns how many were posted.
  int gravarContasAPagar(const std::string& chave, long long fornecedor, int usuario);

  // Appends rows to a table, many to a statement, through the database module's row writer
  // (DmDb::inserirLinhas: text longer than its column refused when captioned, else cut). The
  // columns are those of `colunas`, each row's values in that order.
  void inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                     const std::vector<std::vector<QVariant>>& linhas);
  // The same for import rows, whose columns are named by the first row.
  void inserirLinhas(const std::string& tabela, const std::vector<importacao::Linha>& linhas);
  // Appends new products, many to a statement, each numbered by the server at its insert (no id
  // is read ahead: another station may be inserting products at the same moment), and returns
  // their ids in the rows' order. The rows hold the values of `colunas`, which name neither
  // produto_id nor cProd: each product's code is its own id. Runs inside the caller's
  // transaction (or its own).
  std::vector<long long> inserirProdutos(const std::vector<std::string>& colunas,
                                         std::vector<std::vector<QVariant>> linhas);

 private:
  // Runs a write; the server's refusal becomes the clerk's sentence (DmDb::mensagemDoErro), the
  // server's text after the program's words for one it cannot name. `repetido`: a statement run
  // again and again, kept prepared on the connection.
  void executar(const std::string& tabela, const std::string& sql, const std::vector<QVariant>& valores,
                bool repetido = true);
  std::vector<importacao::Linha> consultar(const std::string& sql, const std::vector<QVariant>& valores);
};
