#pragma once
// What the event and voiding reports share: fields remembered with their role tag, so the font
// rules of the printer's Fonte reach every one of them alike, and memo heights measured with the
// engine's fonts.

#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"

#include <string>
#include <unordered_map>

namespace fiscal::printing {

class CamposRelatorio {
 public:
  CamposRelatorio(const platform::report::FontTable& fonts, const platform::report::Units& units)
      : fonts_(fonts), units_(units) {}

  platform::report::Element& add(platform::report::Band& band, platform::report::Element e, int tag) {
    tags_[e.name] = tag;
    return band.add(std::move(e));
  }
  int tag(const std::string& nome) const {
    auto it = tags_.find(nome);
    return it == tags_.end() ? 0 : it->second;
  }
  // The face of Fonte.Nome on every text of the bands (Courier New one point smaller); value
  // fields of `tagValor` bold only with Negrito.
  void aplicarFontes(platform::report::BandReport& r, const Fonte& fonte, int tagValor) const;
  // Lines the memo's text takes at its width, at least one.
  size_t linhas(const platform::report::Element& memo) const;
  double alturaLinha(const platform::report::Element& memo) const;
  double alturaMemo(const platform::report::Element& memo) const { return double(linhas(memo)) * alturaLinha(memo); }
  // The text cut to the whole lines that fit the height.
  std::string cortarLinhas(const platform::report::Element& memo, double altura) const;

 private:
  const platform::report::FontTable& fonts_;
  const platform::report::Units& units_;
  std::unordered_map<std::string, int> tags_;
};

// Each occurrence of the printer's line-break mark becomes CR LF.
std::string quebrarLinhas(const std::string& texto, const std::string& marca);

}  // namespace fiscal::printing
