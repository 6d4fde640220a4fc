#pragma once
// One pass over an XML text that records where every element lies, so a reader can walk a large
// document group by group without cutting or copying it: each element is a name and four offsets
// into the text, listed in document order with the extent of its subtree.
//
// The pass is lenient, as readers of documents from any issuing program must be: a namespace
// prefix is dropped from element names; attribute values may be in double or single quotes (a ">"
// inside them does not end the tag); the XML declaration, processing instructions, comments,
// CDATA sections and a DOCTYPE (never read, so nothing is expanded or loaded) are skipped. An
// element written in the short empty form ("<x/>") is not listed: it has no content. An end tag
// that matches no open element is ignored, one that matches an outer element also closes the
// elements left open inside it, and elements still open at the end close there. The pass takes
// time in proportion to the text, however the tags are mismatched.
//
// The index holds views into the text: the text must outlive it and stay unchanged.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fiscal::nfe {

class IndiceXml {
 public:
  static constexpr uint32_t npos = UINT32_MAX;

  struct Elemento {
    std::string_view nome;    // local name (namespace prefix dropped)
    uint32_t idNome = 0;      // the same number for names equal without regard to letter case
    uint32_t inicio = 0;      // offset of the start tag's "<"
    uint32_t inicioConteudo = 0;  // offset just past the start tag
    uint32_t fimConteudo = 0;     // offset of the end tag's "<"
    uint32_t fimSubarvore = 0;    // index of the first element after this one's descendants
  };

  // Raises EFyxoException for a text of 4 GiB or more.
  explicit IndiceXml(std::string_view texto);

  std::string_view Texto() const { return texto_; }
  uint32_t Quantidade() const { return static_cast<uint32_t>(elementos_.size()); }
  const Elemento& operator[](uint32_t i) const { return elementos_[i]; }

  // The start tag of element i, from "<" through ">".
  std::string_view TagInicio(uint32_t i) const;
  // What stands between the start and end tags of element i, as written.
  std::string_view Conteudo(uint32_t i) const;

  // True when element i ends at an end tag of its own name; false when an outer element's end tag
  // or the end of the text closed it (a document cut short, or an end tag missing).
  bool Fechado(uint32_t i) const;

  // The first element in [de, ate) named `nome` (exactly, or without regard to letter case);
  // npos when there is none.
  uint32_t Procurar(std::string_view nome, uint32_t de, uint32_t ate, bool ignorarCaixa) const;
  // The value of attribute `nome` (exact name) of element i, as written between its quotes;
  // nothing when the start tag does not carry it.
  std::optional<std::string_view> Atributo(uint32_t i, std::string_view nome) const;

 private:
  struct HashSemCaixa {
    size_t operator()(std::string_view s) const;
  };
  struct IgualSemCaixa {
    bool operator()(std::string_view a, std::string_view b) const;
  };

  void indexar();
  const std::vector<uint32_t>* ocorrencias(std::string_view nome) const;

  std::string_view texto_;
  std::vector<Elemento> elementos_;
  // Keyed by the first spelling met of each name.
  std::unordered_map<std::string_view, uint32_t, HashSemCaixa, IgualSemCaixa> ids_;
  std::vector<std::vector<uint32_t>> porNome_;  // elements of each name id, in document order
};

}  // namespace fiscal::nfe
