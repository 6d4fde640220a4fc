#pragma once
// Draws prepared pages on any painter: a PDF writer, a printer or an image. Codes are drawn as
// filled modules without smoothing, so a reader sees sharp edges at any resolution.

#include "platform/report/font_table.h"
#include "platform/report/prepared_report.h"

#include <QPainter>
#include <QRawFont>

#include <map>
#include <utility>

namespace platform::report {

class ReportPainter {
 public:
  explicit ReportPainter(const FontTable& fonts) : fonts_(fonts) {}

  // Paints the page so that it fills `target` (device coordinates of the painter), at any scale.
  // `dotsPerInch` is the device's resolution, used when the painter has no device to ask.
  void paint(QPainter& painter, const PreparedPage& page, const QRectF& target, double dotsPerInch) const;

 private:
  void item(QPainter& painter, const DrawItem& it, double fontDpi, double unitsPer96) const;
  // Draws the text as a run of the face's own glyphs at their design advances, as the font table
  // measured it, without shaping it again; false when the face lacks a character, so the caller
  // draws it through the painter's font fallback.
  bool drawRun(QPainter& painter, const QFont& font, double emSize, double unitsPer96, QPointF origin,
               const QString& text) const;

  const FontTable& fonts_;
  // One raw face per font and size for the pages this painter draws.
  mutable std::map<std::pair<QString, double>, QRawFont> rawFonts_;
};

}  // namespace platform::report
