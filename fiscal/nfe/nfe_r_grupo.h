#pragma once
// One group of a note being read by NFeR: an element of the parsed document (or the whole
// document, or nothing when the group is absent) with the readers of its fields. It follows the
// text reader's rules on the parsed index, without cutting text:
// - a field is the first element of its name in the group, the group's own element included, with
//   names compared without regard to letter case; its trimmed content is converted by kind, and an
//   absent field (or any field of an absent group) gives its kind's empty value. A field holds
//   text only: when elements were left open inside it (broken markup), its text ends where the
//   first of them begins;
// - a child group is the first element of its name (exact case) below the group; a list is every
//   such element, in document order, each entry ending where the next one begins (an entry whose
//   end tag is missing does not take in the entries after it).
// Inside an item, CR LF pairs are removed from every field's content (the lines are joined).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fiscal/nfe/indice_xml.h"
#include "fiscal/nfe/leitor_campo.h"
#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe::nfer {

// The entries of lists (items, references, declarations, volumes, payments...) a reading may still
// take: each costs the tree some hundreds of bytes, so a text of many small empty ones would
// otherwise take memory far beyond its size.
struct LimiteDeEntradas {
  uint32_t maximo;
  uint32_t lidas = 0;
  // Raises EFyxoException once more than `maximo` entries were counted.
  void contar();
};

class Grupo {
 public:
  // The whole document; its lists, and those of every group below it, count against `limite`
  // (none when null).
  static Grupo Documento(const IndiceXml& indice, LimiteDeEntradas* limite = nullptr);
  // Element `elemento` of the index; absent when it is IndiceXml::npos.
  Grupo(const IndiceXml& indice, uint32_t elemento, bool semCRLF = false);

  bool achado() const { return de_ < ate_; }
  uint32_t elemento() const { return elemento_; }
  // The same group with CR LF pairs removed from its fields (and those of its child groups).
  Grupo SemCRLF() const;

  Grupo filho(std::string_view nome) const;
  // Calls f(Grupo) for each element named `nome` below the group, in document order.
  template <typename F>
  void cada(std::string_view nome, F&& f) const {
    uint32_t i = indice_->Procurar(nome, de_ + deslocFilho_, ate_, false);
    while (i != IndiceXml::npos) {
      const uint32_t seguinte = indice_->Procurar(nome, i + 1, ate_, false);
      const uint32_t fim = std::min((*indice_)[i].fimSubarvore, seguinte);
      if (limite_) limite_->contar();
      f(Grupo(*indice_, i, i, fim, 1, semCRLF_, limite_));
      i = seguinte;
    }
  }

  std::string texto(std::string_view tag) const;  // tcStr
  std::string bruto(std::string_view tag) const;  // tcEsp
  int32_t inteiro(std::string_view tag) const;    // tcInt
  Currency decimal(std::string_view tag) const;   // a decimal kind, rounded to four places
  double real(std::string_view tag) const;        // a decimal kind, as read
  DateTime data(std::string_view tag) const;      // tcDat
  DataHoraFuso dataHora(std::string_view tag) const;  // tcDatHor, with the offset written after it
  DateTime hora(std::string_view tag) const;      // tcHor
  // The text of CNPJ, or of CPF when that is blank.
  std::string CNPJCPF() const;
  // True when the field (or group) `tag` is present with some content, text or elements.
  bool preenchido(std::string_view tag) const;
  // An attribute of the group's own start tag, its escaping undone; "" when absent.
  std::string atributo(std::string_view nome) const;
  // A code through its converter; the converter's success flag is not consulted.
  template <typename E>
  E codigo(E (*conversor)(bool&, std::string_view), std::string_view tag) const {
    bool ok = false;
    return conversor(ok, texto(tag));
  }
  // A code written as a number: read as an integer (0 when absent) and converted from its text.
  template <typename E>
  E codigoNumerico(E (*conversor)(bool&, std::string_view), std::string_view tag) const {
    bool ok = false;
    return conversor(ok, std::to_string(inteiro(tag)));
  }

 private:
  Grupo(const IndiceXml& indice, uint32_t elemento, uint32_t de, uint32_t ate, uint32_t deslocFilho, bool semCRLF,
        LimiteDeEntradas* limite);
  // The trimmed content of the field (a view into the document, or into `copia` when CR LF pairs
  // had to be removed).
  std::string_view conteudo(std::string_view tag, std::string& copia) const;

  const IndiceXml* indice_;
  uint32_t elemento_;
  uint32_t de_;           // fields are searched in [de_, ate_)
  uint32_t ate_;
  uint32_t deslocFilho_;  // 1 for an element (its children start after it), 0 for the document
  bool semCRLF_;
  LimiteDeEntradas* limite_;
};

// A decimal field of a tree group, for groups read as tables of amounts.
template <typename T>
struct CampoDecimal {
  std::string_view tag;
  Currency T::*campo;
};

template <typename T, size_t N>
void lerDecimais(const Grupo& g, T& destino, const CampoDecimal<T> (&campos)[N]) {
  for (const auto& c : campos) destino.*(c.campo) = g.decimal(c.tag);
}

}  // namespace fiscal::nfe::nfer
