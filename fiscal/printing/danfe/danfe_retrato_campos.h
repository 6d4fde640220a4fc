#pragma once
// What the pieces of the portrait layout share: the role tags of its fields with their design
// fonts, the fixed sizes of its boxes and the small text helpers.

#include "fiscal/nfe/nfe.h"
#include "platform/report/report_element.h"
#include "platform/text.h"

#include <QColor>

#include <string>

namespace fiscal::printing::retrato {

// Role tags of the fields; the font rules apply by tag.
inline constexpr int kTagCanhoto = 1, kTagNome = 4, kTagLegenda = 10, kTagObservacoes = 20, kTagTitulo = 30,
                     kTagValor = 703, kTagAutenticidade = 704, kTagItem = 705;

inline constexpr double kAlturaEmitente = 121;  // issuer, DANFE and key boxes
inline constexpr double kTopoQuadro = 10;       // frames under a block title
inline constexpr double kAlturaValor = 12;      // a value label; extra volume rows are this much apart
inline constexpr double kMenorFonteValor = 5;   // points a long value may shrink to before it wraps
inline constexpr double kAlturaObservacoes = 120;
// The tallest the complementary memo grows to when it expands with its text: past it the footer
// would crowd the items off page 1.
inline constexpr double kAlturaObservacoesExpandida = 480;
// Bounds of the row height and the code column the settings may ask for: a row holds its caption
// and its value, and the code column leaves the description some room.
inline constexpr int kAlturaLinhaMinima = 14, kAlturaLinhaMaxima = 120;
inline constexpr int kLarguraCodigoMinima = 20, kLarguraCodigoMaxima = 200;
inline const QColor kCinzaBarra(221, 221, 221);
inline const QColor kCinzaDestaque(229, 229, 229);

// The design font of a tag: captions Arial 7 units high, complementary memos Times New Roman 9,
// block titles Arial bold 8, values Arial bold 11, items Arial 8.
inline platform::report::FontSpec fontePorTag(int tag) {
  switch (tag) {
    case kTagCanhoto: return {"Arial", 0, 7};
    case kTagLegenda: return {"Arial", 0, 7};
    case kTagObservacoes: return {"Times New Roman", 0, 9};
    case kTagTitulo: return {"Arial", 0, 8, true};
    case kTagValor: return {"Arial", 0, 11, true};
    case kTagAutenticidade: return {"Arial", 0, 8};
    case kTagItem: return {"Arial", 0, 8};
    case kTagNome: return {"Times New Roman", 8, 0, true};
    default: return {"Arial", 0, 8};
  }
}

// The street and its number; a number "0" (or none) is left out.
inline std::string enderecoComNumero(const std::string& lgr, const std::string& nro) {
  return std::string(platform::trimmed(lgr)) + (nro.empty() || nro == "0" ? std::string() : ", " + nro);
}

}  // namespace fiscal::printing::retrato
