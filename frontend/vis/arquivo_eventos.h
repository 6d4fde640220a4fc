#pragma once
// What the browsers' cancellations, correction letter and voiding keep in the shop's archive of
// documents (frontend/dados/arquivo_xml.h), and how they find the note they act on.
//
// An event or voiding the authority registered is the shop's legal record: its processed document
// is stored in the very transaction that records the outcome on the rows (the 'C', the letter's
// log row, the range's 'I'), whatever the settings file says about saving files, so the archive
// and the rows never tell two stories. The note an event is about is read from the archive first,
// so any station of the shop can cancel a note another station issued.

#include <optional>
#include <string>

#include "frontend/dados/arquivo_xml.h"

class DmDb;
class Ui;

namespace fiscal {
class FyxoNFe;
}
namespace fiscal::webservices {
class NFeInutilizacao;
}

namespace frontend::vis {

// Loads the note of key `chaveLinha` into the component (its notes cleared first): the archive's
// authorised document, else this station's processed file (<Docs>/<key>-nfe.xml), else, only when
// `comDialogo`, the file the operator picks, which must hold that key (carregarNotaDaLinha).
// A stored document that cannot be trusted is never loaded: its ArquivoCorrompido text is shown
// and the station's file (or the dialog) serves instead. False when no note was loaded (the reason
// shown when there is one to show); `doDialogo` tells whether the picked file was used.
bool carregarNotaArquivada(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chaveLinha,
                           const std::string& pastaDialogo, bool comDialogo, bool& doDialogo);

// The processed event (procEventoNFe) the last send of the component's event batch got for the
// event of `chave` of type `tpEvento` (its code, as 110111), when the authority registered it
// (135, 136 or 155), as the archive stores it for note row `nfeDadosId` (0: none); nothing when the
// reply holds no registered event of that key and type.
std::optional<arquivo::Documento> eventoProcessado(fiscal::FyxoNFe& nfe, const std::string& chave, int tpEvento,
                                                    long long nfeDadosId);

// The voiding's processed document (procInutNFe) of the last run of the voiding service, when the
// authority voided the range (102); nothing otherwise.
std::optional<arquivo::Documento> inutilizacaoProcessada(const fiscal::webservices::NFeInutilizacao& inut);

// The highest sequence of the correction letters of `chave` the archive holds; 0 when none.
int maiorSequenciaArquivada(DmDb& db, const std::string& chave);

}  // namespace frontend::vis
