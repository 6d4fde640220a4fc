/*
 * Applies the printer's font choice to the text elements of a report and measures memos by
 * wrapping them with the engine's fonts. Line counts and heights rest on an element's current
 * font, so aplicarFontes has to run before anything is measured. It shrinks Courier New on each
 * call, so a second run would shrink it again.
 */
#include "fiscal/printing/danfe/campos_relatorio.h"

#include "platform/text.h"

#include <algorithm>

namespace fiscal::printing {

using platform::report::Element;
using platform::report::ElementKind;

void CamposRelatorio::aplicarFontes(platform::report::BandReport& r, const Fonte& fonte, int tagValor) const {
  for (auto* lista : {&r.pageHeaders, &r.titles, &r.columnHeaders, &r.details, &r.summaries, &r.pageFooters})
    for (auto& band : *lista)
      for (Element& e : band.elements) {
        if (e.kind != ElementKind::Label && e.kind != ElementKind::Memo && e.kind != ElementKind::TurnedText) continue;
        e.font.name = nomeDaFonte(fonte.Nome);
        if (fonte.Nome == nfCourierNew) {
          // One point is 96/72, about 1.33, in units of height: 12 becomes 10.67. Neither size
          // goes below 1.
          if (e.font.height > 0)
            e.font.height = std::max(1.0, e.font.height - 96.0 / 72.0);
          else
            e.font.points = std::max(1.0, e.font.points - 1);
        }
        if (tag(e.name) == tagValor) e.font.bold = fonte.Negrito;
      }
}

double CamposRelatorio::alturaLinha(const Element& memo) const {
  return fonts_.lineHeight(memo.font, memo.font.sizeInUnits(units_));
}

size_t CamposRelatorio::linhas(const Element& memo) const {
  return std::max<size_t>(1, fonts_.wrap(memo.font, memo.font.sizeInUnits(units_), memo.text, memo.width).size());
}

std::string CamposRelatorio::cortarLinhas(const Element& memo, double altura) const {
  const auto partes = fonts_.wrap(memo.font, memo.font.sizeInUnits(units_), memo.text, memo.width);
  // The small addition keeps an exact fit from losing a line to rounding: 36 / 12 computed as
  // 2.9999999 still gives 3 lines. A negative height gives none.
  const size_t cabem = static_cast<size_t>(std::max(0.0, altura / alturaLinha(memo) + 1e-6));
  if (partes.size() <= cabem) return memo.text;
  std::string texto;
  for (size_t i = 0; i < cabem; ++i) texto += (i ? "\r\n" : "") + partes[i];
  return texto;
}

std::string quebrarLinhas(const std::string& texto, const std::string& marca) {
  return marca.empty() ? texto : platform::replaceAll(texto, marca, "\r\n");
}

}  // namespace fiscal::printing
