#pragma once
// The rows of many recorded notes read together, for a report that builds a period's documents
// from the database (the Sintegra file's notes without their XML): what lerLinhasDoDocumento reads
// for one note (its qryNfeEnvia rows, its freight row or its payments), read for a few hundred
// notes in one statement per table, so a month costs a handful of statements instead of several
// per note. Each note's rows are handed on as soon as they are read, to be built by the one
// builder (montarDoDocumento), so the document is the one montarDaNota makes from the same rows and
// only one note's rows are held at a time.

#include <functional>
#include <vector>

#include "frontend/nfe/documento_do_banco.h"

class DmNFE;

namespace frontend {

struct NotaDoLote {
  int idnfe = 0;
  int modelo = kModeloNFe;  // kModeloNFCe reads the payments, kModeloNFe the freight row
};

// How many notes one statement reads at most.
inline constexpr size_t kNotasPorLeitura = 300;

// Reads the rows of each note of `notas` and calls `montar` once per note with them: the same rows,
// in the same order, as lerLinhasDoDocumento reads for it alone (a note without items gets no rows,
// and neither freight nor payments). The notes of a statement come in the order of their ids, those
// without items after the others. Throws the database's error as the one-note read does, and what
// `montar` throws.
void lerDocumentosEmLote(DmNFE& dm, const std::vector<NotaDoLote>& notas,
                         const std::function<void(const NotaDoLote&, LinhasDoDocumento&&)>& montar);

}  // namespace frontend
