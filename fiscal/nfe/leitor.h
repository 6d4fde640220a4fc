#pragma once
// The text-search field reader of the fiscal XML messages. It holds one document as plain text and
// reads it without a parser: it cuts a group (an element from its start tag through its end tag)
// out of the text by tag name and occurrence, reads the content of one tag of the current group
// converted by field kind, and reads attribute values. It knows nothing of namespaces, comments or
// entity declarations: tags are found by their literal text.
//
// Usage: setArquivo (or CarregarArquivo), then rExtrai down the group levels, reading fields with
// rCampo after each group that was found. A group at level n is searched inside the text of level
// n-1 (level 0 is the whole document), so a path of nested groups is walked by increasing levels;
// after cutting a sibling group at the same level, re-cut a group before reading from it again.
//
// Levels and the current group are positions in the document, never copies of it: a view returned
// by rExtrai or Grupo lives until the document is replaced. Reading never reports a missing tag or
// group: an absent group is the empty text, an absent field its kind's empty value.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "fiscal/nfe/leitor_campo.h"
#include "fiscal/nfe/valor_lido.h"
#include "fiscal/vocabulary/conversao.h"

namespace fiscal::nfe {

class Leitor {
 public:
  // The number of level texts (levels 0 to 10).
  static constexpr int kNiveis = 11;

  const std::string& Arquivo() const { return arquivo_; }
  // Replaces the document; every level above 0 and the current group become empty.
  void setArquivo(std::string texto);

  // The text that rCampo, rCampoCNPJCPF and rAtributo search.
  std::string_view Grupo() const;
  // Sets the current group; a view into the document (the whole of it, a level, any part) is kept
  // as a position, any other text as a copy. setGrupo(Arquivo()) searches the whole document.
  void setGrupo(std::string_view texto);

  // The text of level `nivel` (0: the document); empty before anything was cut at that level.
  std::string_view Nivel(int nivel) const;

  // Decimal kinds read as digit strings with implied places. Nothing in the system sets it.
  bool FloatIsIntString = false;

  // Loads a file: its encoding taken from a byte-order mark, else as CarregarArquivoTexto decides;
  // the document is the file's lines, each followed by CR LF. Raises EFyxoException when the file
  // cannot be read.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  // Stores the stream's whole data as the document.
  bool CarregarArquivo(std::istream& Stream);

  // Cuts the item-th (from 1) group whose start tag is "<" + TagInicio followed by ">", " " or ":"
  // out of the text of level nivel-1, through the next end tag "</" + TagFim + ">" (or "</" +
  // TagFim + ":"); TagFim blank means TagInicio. TagInicio may carry attribute text after the name
  // ("det nItem=\"3\""). Occurrences are counted by end tags. The group becomes level `nivel` and
  // the current group, and is returned; when it is not found the result and the current group are
  // empty and level `nivel` keeps its text. Tag names are trimmed; the search is case-sensitive.
  // Raises std::out_of_range for a level below 1, or above 10 when the group is found.
  std::string_view rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {}, int item = 1);

  // The content of the first "<TAG>" of the current group (tag names compared without regard to
  // letter case), trimmed and converted by kind (leitor_campo.h). With a stop tag, a TAG that comes
  // after "<TAGparada>" reads as absent. A start tag with attributes is read from the last ">"
  // before its end tag.
  ValorLido rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = {}) const;
  // The text of tag CNPJ, or of tag CPF when that is blank.
  std::string rCampoCNPJCPF(std::string_view TAGparada = {}) const;
  // The value of attribute `Atributo` (searched as `Atributo` + "=", else `Atributo` + " "; an
  // `Atributo` ending with "=" as it is) in the current group, in double or single quotes, with
  // its escaping undone; "" when absent, empty or unclosed. When `Tag` occurs in the group after
  // the first hit (or there is none), the search starts again at `Tag`.
  std::string rAtributo(std::string_view Atributo, std::string_view Tag = {}) const;

  // Position (from 1) of the last occurrence of SubStr in S; 0 when there is none.
  static int PosLast(std::string_view SubStr, std::string_view S);

 private:
  struct Trecho {
    size_t ini = 0;
    size_t tam = 0;
  };
  std::string_view trecho(Trecho t) const { return std::string_view(arquivo_).substr(t.ini, t.tam); }

  std::string arquivo_;
  std::array<Trecho, kNiveis> niveis_{};  // [0] unused: level 0 is the whole document
  Trecho grupo_{};
  bool grupoProprio_ = false;  // the current group is grupoTexto_, not a part of the document
  std::string grupoTexto_;
};

}  // namespace fiscal::nfe
