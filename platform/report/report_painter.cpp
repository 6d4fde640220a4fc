/*
 * Draws the items of a prepared page in their stored order, so later items cover earlier ones. The
 * painter is first scaled from report units to the target rectangle, and after that positions are
 * used as the preparer computed them. Text goes out as glyph runs where the face has its
 * characters, and through the painter's own text drawing otherwise. Raw faces are cached in a
 * mutable map that const methods fill, so one ReportPainter must not paint on two threads at once.
 */
#include "platform/report/report_painter.h"

#include <QGlyphRun>
#include <QPen>
#include <QVarLengthArray>

#include <cmath>

namespace platform::report {

namespace {

void drawModules(QPainter& painter, const DrawItem& it) {
  const std::vector<QRectF> rects = codeRectangles(it);
  if (rects.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawRects(rects.data(), static_cast<int>(rects.size()));
  painter.restore();
}

// Stretch keeps the whole rectangle as target. Scale fits a 200 x 100 image into a 100 x 100 box
// as 100 x 50, with 25 left free above and below.
void drawPicture(QPainter& painter, const DrawItem& it, double unitsPer96) {
  const QImage& img = *it.image;
  QRectF target = it.rect;
  if (it.pictureMode == PictureMode::Scale) {
    QSizeF s = QSizeF(img.size()).scaled(it.rect.size(), Qt::KeepAspectRatio);
    target = QRectF(QPointF(0, 0), s);
    target.moveCenter(it.rect.center());
  } else if (it.pictureMode == PictureMode::Centre) {
    // One picture pixel per 1/96 inch, whatever the report's unit.
    target = QRectF(QPointF(0, 0), QSizeF(img.width() * unitsPer96, img.height() * unitsPer96));
    target.moveCenter(it.rect.center());
  }
  painter.save();
  // Intersecting keeps the clip of a cut band, which paint may have set already; replacing it
  // would let the picture run past the cut.
  painter.setClipRect(it.rect, Qt::IntersectClip);
  painter.drawImage(target, img);
  painter.restore();
}

}  // namespace

void ReportPainter::paint(QPainter& painter, const PreparedPage& page, const QRectF& target,
                          double dotsPerInch) const {
  painter.save();
  painter.translate(target.topLeft());
  // Page width and height must not be zero. A page 794 wide on a target 2382 wide scales by 3.
  painter.scale(target.width() / page.width, target.height() / page.height);
  // A font sizes itself by the device's own resolution before the scale applies: a point size of
  // em * 72 / dpi makes its em `em` report units after scaling.
  const QPaintDevice* device = painter.device();
  const double fontDpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : dotsPerInch;
  // Report units per 1/96 inch: 1 for a pixel report, 25.4 / 96 = 0.2646 for millimetres.
  const double unitsPer96 = page.units.perInch() / 96.0;
  const auto& items = page.items;
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    // A band item only records where the band lies; its elements follow as items of their own.
    if (it.kind == DrawItem::Kind::Band) continue;
    // Neighbouring lines of one pen go out as one call: a page of item rows holds hundreds of
    // column dividers, and each call of its own costs the PDF writer as much as a text.
    if (it.kind == DrawItem::Kind::Line && it.clipRect.isNull()) {
      QVarLengthArray<QLineF, 32> lines;
      // Item i passes its own test, so the run holds at least one line and j ends past i. For
      // lines at 4, 5 and 6, j stops at 7, i becomes 6 and the outer loop goes on with 7.
      size_t j = i;
      for (; j < items.size() && items[j].kind == DrawItem::Kind::Line && items[j].clipRect.isNull() &&
             items[j].colour == it.colour && items[j].penWidth == it.penWidth;
           ++j)
        lines.append(QLineF(items[j].rect.topLeft(), items[j].rect.bottomRight()));
      painter.setPen(QPen(it.colour, it.penWidth));
      painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
      i = j - 1;
      continue;
    }
    if (!it.clipRect.isNull()) {
      painter.save();
      painter.setClipRect(it.clipRect, Qt::IntersectClip);
      item(painter, it, fontDpi, unitsPer96);
      painter.restore();
    } else {
      item(painter, it, fontDpi, unitsPer96);
    }
  }
  painter.restore();
}

void ReportPainter::item(QPainter& painter, const DrawItem& it, double fontDpi, double unitsPer96) const {
  switch (it.kind) {
    case DrawItem::Kind::Band: return;
    case DrawItem::Kind::Text: {
      if (it.text.empty()) return;
      const QFont font = fonts_.qfont(it.font, it.emSize, fontDpi);
      painter.setFont(font);
      painter.setPen(it.colour);
      // The start is worked out from the width the preparer measured, not measured again: in a box
      // 100 wide, a text of 30 starts at 70 when right-aligned and at 35 when centred.
      double x = it.rect.left();
      if (it.align == Align::Right) x = it.rect.right() - it.textWidth;
      if (it.align == Align::Centre) x = it.rect.left() + (it.rect.width() - it.textWidth) / 2;
      if (it.clip) {
        painter.save();
        painter.setClipRect(it.rect, Qt::IntersectClip);
      }
      // Text is drawn from its baseline, so the ascent is added to the top of the box.
      const QPointF origin(x, it.rect.top() + it.ascent);
      const QString text = QString::fromStdString(it.text);
      if (!drawRun(painter, font, it.emSize, unitsPer96, origin, text)) painter.drawText(origin, text);
      if (it.clip) painter.restore();
      return;
    }
    case DrawItem::Kind::TurnedText: {
      painter.save();
      // The clip must be set before the translation and rotation, while the rectangle still has
      // page coordinates.
      if (it.clip) painter.setClipRect(it.rect, Qt::IntersectClip);
      painter.setFont(fonts_.qfont(it.font, it.emSize, fontDpi));
      painter.setPen(it.colour);
      double along = 0;  // from the bottom edge upward
      if (it.align == Align::Right) along = it.rect.height() - it.textWidth;
      if (it.align == Align::Centre) along = (it.rect.height() - it.textWidth) / 2;
      // The origin moves to the baseline at the start of the text. After the quarter turn x runs
      // up the page and the ascent reaches back to the left edge.
      painter.translate(it.rect.left() + it.ascent, it.rect.bottom() - along);
      painter.rotate(-90);
      painter.drawText(QPointF(0, 0), QString::fromStdString(it.text));
      painter.restore();
      return;
    }
    case DrawItem::Kind::Line:
      painter.setPen(QPen(it.colour, it.penWidth));
      painter.drawLine(it.rect.topLeft(), it.rect.bottomRight());
      return;
    case DrawItem::Kind::Frame: {
      painter.setPen(QPen(it.colour, it.penWidth));
      const QRectF& r = it.rect;
      // 15 is all four sides together. One rectangle joins its corners, and without NoBrush a
      // brush set earlier would fill it.
      if (it.sides == 15) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
      }
      if (it.sides & static_cast<unsigned>(Side::Left)) painter.drawLine(r.topLeft(), r.bottomLeft());
      if (it.sides & static_cast<unsigned>(Side::Top)) painter.drawLine(r.topLeft(), r.topRight());
      if (it.sides & static_cast<unsigned>(Side::Right)) painter.drawLine(r.topRight(), r.bottomRight());
      if (it.sides & static_cast<unsigned>(Side::Bottom)) painter.drawLine(r.bottomLeft(), r.bottomRight());
      return;
    }
    case DrawItem::Kind::Fill:
      painter.fillRect(it.rect, it.colour);
      return;
    case DrawItem::Kind::Picture:
      if (it.image) drawPicture(painter, it, unitsPer96);
      return;
    case DrawItem::Kind::Modules:
      if (it.modules) drawModules(painter, it);
      return;
  }
}

bool ReportPainter::drawRun(QPainter& painter, const QFont& font, double emSize, double unitsPer96, QPointF origin,
                            const QString& text) const {
  // The face is sized in pixels of 1/96 inch, whatever the report's unit: a face of a few pixels
  // (a millimetre report) would reach the PDF writer as outlines instead of text.
  const double pixels = emSize / unitsPer96;
  auto key = std::make_pair(font.key(), pixels);
  auto found = rawFonts_.find(key);
  if (found == rawFonts_.end()) {
    QFont sized = font;
    // QFont takes whole pixels of at least 1, so the face is found at 15 and the raw font is then
    // set to the exact 15.12.
    sized.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    QRawFont raw = QRawFont::fromFont(sized);
    if (raw.isValid()) raw.setPixelSize(pixels);
    // Invalid faces are kept as well, so a failed lookup is not tried again for each text.
    found = rawFonts_.emplace(std::move(key), raw).first;
  }
  const QRawFont& raw = found->second;
  if (!raw.isValid()) return false;
  const QList<quint32> glyphs = raw.glyphIndexesForString(text);
  // Positions and checks below pair glyph i with character i, so the counts must match.
  if (glyphs.size() != text.size()) return false;
  // Glyph 0 means the face lacks the character. Surrogates and combining marks need more than
  // glyphs set side by side.
  for (qsizetype i = 0; i < glyphs.size(); ++i)
    if (glyphs[i] == 0 || text[i].isSurrogate() || text[i].category() == QChar::Mark_NonSpacing) return false;
  const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
  QList<QPointF> positions(glyphs.size());
  QPointF at(0, 0);
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    // Each glyph starts at the sum of the advances before it: advances of 5, 6 and 7 give 0, 5 and
    // 11.
    positions[i] = at;
    at += advances[i];
  }
  QGlyphRun run;
  run.setRawFont(raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  if (unitsPer96 == 1) {
    painter.drawGlyphRun(origin, run);
    return true;
  }
  painter.save();
  // The run was laid out in 1/96 inch, so it is scaled back to report units around the text's
  // origin.
  painter.translate(origin);
  painter.scale(unitsPer96, unitsPer96);
  painter.drawGlyphRun(QPointF(0, 0), run);
  painter.restore();
  return true;
}

}  // namespace platform::report
