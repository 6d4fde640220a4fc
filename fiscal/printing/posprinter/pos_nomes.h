#pragma once
// The names of the receipt printer's enumeration members, as its log, its messages and the
// command-line tools write them.

#include <optional>
#include <string>
#include <string_view>

#include "fiscal/printing/posprinter/pos_printer_types.h"

namespace fiscal::printing {

std::string_view NomeStatus(FyxoPosTipoStatus status);
// The members of the set in declaration order, each followed by ", " ("stErro, stSemPapel, ").
std::string NomesStatus(FyxoPosPrinterStatus status);
std::string_view NomeModelo(FyxoPosPrinterModelo modelo);
// The model whose member name ("ppEscPosEpson") or display name ("EscPosEpson") this is, in any
// letter case.
std::optional<FyxoPosPrinterModelo> ModeloPorNome(std::string_view nome);
// The display name of the model's command set ("Texto", "EscPosEpson", ...); empty for ppExterno.
std::string_view ModeloStrDe(FyxoPosPrinterModelo modelo);

}  // namespace fiscal::printing
