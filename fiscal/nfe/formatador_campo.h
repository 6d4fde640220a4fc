#pragma once
// Formatting a field value by its kind, shared by the text field writer (Gerador) and the tree
// writer (FyxoXmlWriter) so both write every kind the same way:
// - texts trimmed (tcStrOrig untrimmed); tcNumStr and the integers filled on the left with "0" up
//   to the minimum size; tcEsp must be digits only;
// - integers read back from the value's text; a value that is no integer writes "0";
// - decimals with exactly the kind's places, rounded half away from zero on the value's decimal
//   digits, their size bounds widened by one for the separator (unless SuprimirDecimais, which also
//   writes whole values without places); a value that is no number writes "0.00";
// - dates "yyyy-mm-dd", date-times "yyyy-mm-ddThh:nn:ss" (no zone), times "hh:nn:ss" and the
//   compact and day-first forms; the zero date (null, or 30/12/1899) and midnight count as empty;
// - yes/no as "true" / "false".

#include <cstddef>
#include <string>
#include <string_view>

#include "fiscal/nfe/valor_campo.h"
#include "fiscal/vocabulary/conversao.h"

namespace fiscal::nfe {

enum class FormaCampo {
  Str, StrOrig, NumStr, Esp, Int, Int64, Decimal, Dat, DatCFe, DatHor, DatHorCFe, Hor, HorCFe,
  DatVcto, DatBol, DatUSA, Bool, Nenhuma
};

struct TipoFormatado {
  FormaCampo forma = FormaCampo::Nenhuma;
  int casas = 0;  // places of a decimal kind
};

TipoFormatado FormaDoTipo(TpcnTipoCampo tipo);

struct CampoFormatado {
  bool vazio = false;           // the value counts as empty (for an optional field: not written)
  bool digitosInvalidos = false;  // a tcEsp text that is not digits only
};

// Formats `valor` into `out` (replacing its content). `min`/`max` come back as the bounds in force.
// Raises EFyxoException for a date kind whose value is no date, and a yes/no that is neither.
CampoFormatado FormatarCampo(TipoFormatado tipo, const ValorCampo& valor, int& min, int& max, int ocorrencias,
                             char decimalChar, bool suprimirDecimais, std::string& out);

// The size or presence alert of a formatted field, or "" when it has none.
std::string_view AlertaDoCampo(std::string_view texto, bool vazio, int min, int max, int ocorrencias);

}  // namespace fiscal::nfe
