#pragma once
// The NF-e XML reader: fills an NFe tree from the XML text of an NF-e or NFC-e, a bare NFe
// document or a processed note (nfeProc) with its authorization protocol, of layout 4.00 or
// earlier (tags chosen by the versao attribute of infNFe).
//
// It reads notes of any issuing program: pretty-printed or on one line, with CR LF line ends,
// attributes in single or double quotes, namespace prefixes on the tags, with or without the XML
// declaration. The text is parsed once into an index of its elements (indice_xml.h) and every group
// is read through that index, so reading takes time in proportion to the size of the note.
//
// Reading is tolerant: an absent group leaves its part of the tree untouched (except the defaults
// named in the group readers), an absent tag gives its kind's empty value, and a code without a
// row in its converter's table gives the table's fallback value. The tree is not reset first: a
// caller that wants a clean result reads into a new tree. Lists that are read are emptied first.
// Decimals are read as written, with "." or "," as separator (Leitor.FloatIsIntString plays no part).
// What reading never tolerates is a document cut short, or one past the limits below: a half
// note read as a whole one, or a text that takes memory far beyond any real note's.
//
// Usage, as the fiscal component does it:
//   NFeR r(nota);                 // the tree is not owned
//   r.Leitor.setArquivo(xml);
//   r.LerXml();                   // raises on a missing Id or versao, a document cut short or
//                                 // too large, and on unreadable values

#include <cstddef>
#include <cstdint>

#include "fiscal/nfe/leitor.h"
#include "fiscal/nfe/nfe.h"

namespace fiscal::nfe {

class NFeR {
 public:
  // The largest document read, in bytes of its UTF-8 text. A note is at most a few MB even with
  // the layout's 990 items written out in full; a larger text is refused before it is parsed, so a
  // hostile file cannot make the reader take memory far beyond any real note's.
  static constexpr size_t kTamanhoMaximo = 16 * 1024 * 1024;
  // The most items (det) read. Each item of the tree takes some kilobytes, so a small text of many
  // empty items would otherwise take memory hundreds of times its size; the layout allows 990.
  static constexpr int kMaximoItens = 10000;
  // The most entries of all the note's lists together (items, referenced documents, import
  // declarations, lots, volumes, seals, instalments, payments...), for the same reason.
  static constexpr uint32_t kMaximoEntradas = 100000;

  explicit NFeR(nfe::NFe& AOwner) : NFe(AOwner) {}
  NFeR(const NFeR&) = delete;
  NFeR& operator=(const NFeR&) = delete;

  nfe::Leitor Leitor;  // holds the document text (Leitor.Arquivo())
  nfe::NFe& NFe;       // the tree filled (not owned)

  // Reads Leitor.Arquivo() into the tree; true when the whole document was read. Raises
  // EFyxoException:
  // - with nothing read, for a text larger than kTamanhoMaximo;
  // - "Não encontrei o atributo: Id" when infNFe has no Id with digits (the value read is stored in
  //   infNFe.ID), "Não encontrei o atributo: versao" when its versao is missing or no number;
  // - for a document cut short: the note element (NFe, else infNFe), or the nfeProc around it, not
  //   closed by its own end tag; then nothing but the Id and versao was read;
  // - for more than kMaximoItens items or kMaximoEntradas list entries, and for unreadable values (an impossible date, an item
  //   number, a retTransp cMunFG or a forDia dia that is no integer, a guide type without a code,
  //   a decimal that is not a finite number or an amount beyond the fixed-point range); the groups
  //   read before stay in the tree.
  bool LerXml();
};

}  // namespace fiscal::nfe
