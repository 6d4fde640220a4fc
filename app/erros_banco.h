#pragma once
// The database server's refusals that the program can name (a key that already exists, a date or
// number the column cannot take, a value out of the column's range, text longer than the column,
// a required column left empty, a row that another row refers to), read from the server's own
// English text so that the clerk gets a sentence in Portuguese that names the field.

#include <string>

namespace erros_banco {

enum class Tipo { Outro, Duplicado, Data, Valor, ForaDaFaixa, TextoLongo, Nulo, SemReferencia, EmUso };

struct Erro {
  Tipo tipo = Tipo::Outro;
  std::string valor;   // the value the server quoted (duplicate key, bad date or number)
  std::string coluna;  // the column it names; empty when it names an index (duplicate key)
  std::string indice;  // the index of a duplicate key ("PRIMARY" for the key)
  std::string tabela;  // the table a foreign key names
};

// What the server's message says; Tipo::Outro for a message this module cannot name.
Erro ler(const std::string& textoDoServidor);

// The sentence for the clerk: `campo` is the field's caption (or, when no window named it, the
// column); `tamanho` the column's length in characters for text too long (0 when unknown).
// Empty for Tipo::Outro.
std::string frase(const Erro& erro, const std::string& campo, long long tamanho = 0);

}  // namespace erros_banco
