#pragma once
// Fonts by the names the layouts use, resolved by the engine itself from one table of font files
// instead of whatever the system's font configuration prefers, and measured here once per face:
// each face keeps the advance of every character it has measured, so the width of a text costs one
// look-up per character. Texts are drawn without kerning, so a drawn text is exactly as wide as
// measured.

#include "platform/report/report_element.h"

#include <QFont>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::report {

class FontTable {
 public:
  // The folder of the Liberation font files; empty for the system's own.
  explicit FontTable(std::string fontFolder = "/usr/share/fonts/truetype/liberation2");
  ~FontTable();
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;

  // Adds or replaces a name: the layouts' name maps to a family of the table ("Liberation Sans",
  // "Liberation Serif", "Liberation Mono").
  void alias(std::string name, std::string family);
  // The family a name resolves to; an unknown name gives Liberation Sans.
  std::string familyOf(std::string_view name) const;

  // The TrueType file of the face a style resolves to; empty when the table uses the system's
  // fonts or the file is missing.
  std::string fileOf(const FontSpec& style) const;

  // A font to draw with, its em `emSize` units of a device of `dotsPerInch` (the painter is
  // expected to scale report units to device dots).
  QFont qfont(const FontSpec& style, double emSize, double dotsPerInch) const;

  // The width of a text in a report's units: what layouts fit their texts with.
  double width(const FontSpec& style, const Units& units, std::string_view text) const {
    return width(style, style.sizeInUnits(units), text);
  }

  // Measures in the units of the em size given.
  double width(const FontSpec& style, double emSize, std::string_view text) const;
  double width(const FontSpec& style, double emSize, const QString& text) const;
  double ascent(const FontSpec& style, double emSize) const;
  double lineHeight(const FontSpec& style, double emSize) const;

  // Splits a text into lines no wider than `width`: at line breaks (CR LF, CR or LF), and at
  // blanks when a line would be wider. A word wider than the whole width is broken between
  // characters.
  std::vector<std::string> wrap(const FontSpec& style, double emSize, std::string_view text,
                                double width) const;

 private:
  struct Face;
  Face& face(const FontSpec& style) const;
  Face& faceOf(const FontSpec& style) const;

  std::string folder_;
  std::map<std::string, std::string> aliases_;  // upper-case name -> family
  mutable std::map<std::string, QString> loadedFamilies_;
  mutable std::unordered_map<std::string, std::unique_ptr<Face>> faces_;
  // The faces already asked for by style: a layout uses a handful, and each text measured asks
  // again, so the names are compared here before any family or key is built.
  mutable std::vector<std::pair<FontSpec, Face*>> byStyle_;
};

}  // namespace platform::report
