#pragma once
// The indexes the program's statements name to the server (force index, ignore index), each
// written once here with its table. A statement that names an index takes it from here, never as
// text of its own: a migration that renames or drops one must change it here, and the plans tests
// check every name below against the schema as the migrations leave it (SHOW INDEX), so a wrong
// name fails a test, not a window at a shop ("Key '…' doesn't exist in table").
//
// Each index is named only where the server, left to itself on a busy shop's rows, reads worse;
// the comment at the statement says why.

#include <string>
#include <vector>

namespace indices_sql {

struct Indice {
  const char* tabela;
  const char* nome;
};

// The notes of a period with the columns the sales reports test and sum.
inline constexpr Indice kNotaDataNumero{"nota", "idx_nota_data_numero"};
// The fiscal documents of a period with the columns the sales reports test and sum.
inline constexpr Indice kNfeDadosDataSituacao{"nfe_dados", "idx_nfe_dados_data_situacao"};
// The NF-e and NFC-e browsers' lists of a kind in date and number order, read a slice at a time.
inline constexpr Indice kNfeDadosTipoDataNumero{"nfe_dados", "idx_nfe_dados_tipo_data_numero"};
// The people's list in name order.
inline constexpr Indice kCadastroNome{"cadastro", "idx_cadastro_nome"};
// The point of sale's product search by the start of a bar code.
inline constexpr Indice kProdutoCean{"produto", "idx_produto_cean"};

// Every index above, for the check against the schema.
inline const std::vector<Indice>& todos() {
  static const std::vector<Indice> lista = {kNotaDataNumero, kNfeDadosDataSituacao, kNfeDadosTipoDataNumero,
                                            kCadastroNome, kProdutoCean};
  return lista;
}

// "force index (<name>)": the server reads the table through that index alone.
inline std::string forcar(const Indice& i) { return std::string("force index (") + i.nome + ")"; }

}  // namespace indices_sql
