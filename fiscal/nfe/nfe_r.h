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
//
// Usage, as the fiscal component does it:
//   NFeR r(nota);                 // the tree is not owned
//   r.Leitor.setArquivo(xml);
//   r.LerXml();                   // raises on a missing Id or versao and on unreadable values

#include "fiscal/nfe/leitor.h"
#include "fiscal/nfe/nfe.h"

namespace fiscal::nfe {

class NFeR {
 public:
  explicit NFeR(nfe::NFe& AOwner) : NFe(AOwner) {}
  NFeR(const NFeR&) = delete;
  NFeR& operator=(const NFeR&) = delete;

  nfe::Leitor Leitor;  // holds the document text (Leitor.Arquivo())
  nfe::NFe& NFe;       // the tree filled (not owned)

  // Reads Leitor.Arquivo() into the tree; true when the whole document was read. Raises
  // EFyxoException "Não encontrei o atributo: Id" when infNFe has no Id with digits (the value
  // read is stored in infNFe.ID), "Não encontrei o atributo: versao" when its versao is missing or
  // no number; then nothing else was read. Errors of unreadable values (an impossible date, an
  // item number, a retTransp cMunFG or a forDia dia that is no integer, a guide type without a
  // code) propagate; the groups read before stay in the tree.
  bool LerXml();
};

}  // namespace fiscal::nfe
