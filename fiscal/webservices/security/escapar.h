#pragma once
// Appends text with some characters replaced by references; `troca` gives the replacement of a
// character, or nullptr to keep it. The canonical form and the saved form of a document differ
// only in their tables.

#include <string>
#include <string_view>

namespace fiscal::webservices {

template <class Troca>
void Escapar(std::string& out, std::string_view texto, Troca troca) {
  size_t inicio = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char* r = troca(texto[i]);
    if (!r) continue;
    out.append(texto.data() + inicio, i - inicio);
    out += r;
    inicio = i + 1;
  }
  out.append(texto.data() + inicio, texto.size() - inicio);
}

}  // namespace fiscal::webservices
