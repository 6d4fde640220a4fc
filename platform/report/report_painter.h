#pragma once
// Draws prepared pages on any painter: a PDF writer, a printer or an image. Codes are drawn as
// filled modules without smoothing, so a reader sees sharp edges at any resolution.

#include "platform/report/font_table.h"
#include "platform/report/prepared_report.h"

#include <QPainter>

namespace platform::report {

class ReportPainter {
 public:
  explicit ReportPainter(const FontTable& fonts) : fonts_(fonts) {}

  // Paints the page so that it fills `target` (device coordinates of the painter), at any scale.
  // `dotsPerInch` is the device's resolution, used when the painter has no device to ask.
  void paint(QPainter& painter, const PreparedPage& page, const QRectF& target, double dotsPerInch) const;

 private:
  void item(QPainter& painter, const DrawItem& it, double fontDpi, double unitsPer96) const;

  const FontTable& fonts_;
};

}  // namespace platform::report
