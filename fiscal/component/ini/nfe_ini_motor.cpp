/*
 * Builds the INI text and looks up values in one section of it, beneath the table walks of the
 * header. Writing appends to one growing buffer, so a key belongs to the section opened last and
 * the order of calls is the order of the text. Reading hands back pointers into the parsed text,
 * and escapes are decoded when a value is taken out.
 */
#include "fiscal/component/ini/nfe_ini_motor.h"

#include "fiscal/vocabulary/fyxo_nfe_exception.h"

namespace fiscal::ini {

std::string NomeSecao(std::string_view prefixo, std::initializer_list<Contador> contadores) {
  std::string nome;
  nome.reserve(prefixo.size() + 9);
  nome.append(prefixo);
  for (const Contador& c : contadores) {
    char digitos[12];
    // A number too wide for its counter loses its leading digits, 1234 in three digits giving
    // "234", so lists are checked with verificarLimite first.
    int n = c.numero < 0 ? 0 : c.numero;
    for (int i = c.largura - 1; i >= 0; --i, n /= 10) digitos[i] = static_cast<char>('0' + n % 10);
    nome.append(digitos, static_cast<size_t>(c.largura));
  }
  return nome;
}

int LimiteContador(int largura) {
  int limite = 1;
  for (int i = 0; i < largura; ++i) limite *= 10;
  return limite - 1;
}

void EscritorIni::secao(std::string_view nome) {
  out_.push_back('[');
  out_.append(nome);
  out_.append("]\r\n");
}

void EscritorIni::chave(std::string_view chave, std::string_view valor) {
  out_.append(chave);
  out_.push_back('=');
  // A line break left in the value would end the key's line early, hence the escape.
  if (valor.find_first_of("\r\n\\") == std::string_view::npos) out_.append(valor);
  else out_.append(CodificarEscapes(valor));
  out_.append("\r\n");
}

void EscritorIni::verificarLimite(std::string_view lista, int quantidade, int largura) {
  const int limite = LimiteContador(largura);
  if (quantidade > limite)
    throw EFyxoNFeException("Não é possível gerar o INI: a lista " + std::string(lista) + " tem " +
                            std::to_string(quantidade) + " itens e o texto comporta no máximo " +
                            std::to_string(limite) + ".");
}

// A key that exists but is empty still wins over the later names.
const std::string* SecaoIni::primeiro(std::initializer_list<std::string_view> chaves) const {
  for (std::string_view k : chaves)
    if (const std::string* v = valor(k)) return v;
  return nullptr;
}

std::string SecaoIni::texto(std::initializer_list<std::string_view> chaves, std::string_view padrao) const {
  const std::string* v = primeiro(chaves);
  const std::string_view t = v ? std::string_view(*v) : padrao;
  return t.find('\\') == std::string_view::npos ? std::string(t) : DecodificarEscapes(t);
}

}  // namespace fiscal::ini
