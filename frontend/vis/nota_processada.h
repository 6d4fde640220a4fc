#pragma once
// The processed note filed in the documents folder, where the reprints, the cancellation and the
// archives read it by key.

namespace fiscal {
class NotaFiscal;
}

namespace frontend {

// Files the note as "<root>/Docs/<key>-nfe.xml", whole or not at all, replacing the copy there
// (found in any letter case): after a resend the folder holds the note the authority authorised,
// with its protocol, instead of the one first written before sending.
void arquivarProcessada(const fiscal::NotaFiscal& nf);

}  // namespace frontend
