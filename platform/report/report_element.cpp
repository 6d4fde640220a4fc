/*
 * Builds the elements of a layout, one factory per kind, each going through a helper that stores
 * the name, the kind and the rectangle. A factory then adds what its kind uses, and the other
 * fields keep the defaults declared in Element. The result is a plain value that a layout can
 * still change before the report is prepared. Arguments are stored without being checked.
 */
#include "platform/report/report_element.h"

#include <utility>

namespace platform::report {

namespace {
// Leaves `fields` false, so a text holding {page} prints those very characters until the layout
// sets the flag.
Element base(std::string name, ElementKind kind, double left, double top, double width, double height) {
  Element e;
  e.name = std::move(name);
  e.kind = kind;
  e.left = left;
  e.top = top;
  e.width = width;
  e.height = height;
  return e;
}
}  // namespace

Element Element::label(std::string name, double left, double top, double width, double height,
                       std::string text, FontSpec font, Align align) {
  Element e = base(std::move(name), ElementKind::Label, left, top, width, height);
  e.text = std::move(text);
  e.font = std::move(font);
  e.align = align;
  return e;
}

Element Element::memo(std::string name, double left, double top, double width, double height,
                      std::string text, FontSpec font) {
  // The height is a minimum: the preparer raises it when the wrapped lines need more.
  Element e = base(std::move(name), ElementKind::Memo, left, top, width, height);
  e.text = std::move(text);
  e.font = std::move(font);
  return e;
}

Element Element::turnedText(std::string name, double left, double top, double width, double height,
                            std::string text, FontSpec font) {
  Element e = base(std::move(name), ElementKind::TurnedText, left, top, width, height);
  e.text = std::move(text);
  e.font = std::move(font);
  return e;
}

Element Element::line(std::string name, double x1, double y1, double x2, double y2, double penWidth) {
  // Width and height carry the direction and may be negative: from (100, 50) to (20, 50) gives
  // left 100 and width -80, so the rectangle's right edge is x = 20 again.
  Element e = base(std::move(name), ElementKind::Line, x1, y1, x2 - x1, y2 - y1);
  e.penWidth = penWidth;
  return e;
}

Element Element::frame(std::string name, double left, double top, double width, double height,
                       unsigned sides, double penWidth) {
  Element e = base(std::move(name), ElementKind::Frame, left, top, width, height);
  e.sides = sides;
  e.penWidth = penWidth;
  return e;
}

Element Element::filledRect(std::string name, double left, double top, double width, double height,
                            QColor colour) {
  Element e = base(std::move(name), ElementKind::FilledRect, left, top, width, height);
  e.colour = colour;
  return e;
}

Element Element::picture(std::string name, double left, double top, double width, double height,
                         std::shared_ptr<const QImage> image, PictureMode mode) {
  Element e = base(std::move(name), ElementKind::Picture, left, top, width, height);
  // With a null image the preparer turns to `file` or `bytes`, which the layout may set
  // afterwards.
  e.image = std::move(image);
  e.pictureMode = mode;
  return e;
}

Element Element::code128(std::string name, double left, double top, double width, double height,
                         std::string digits) {
  Element e = base(std::move(name), ElementKind::Code128, left, top, width, height);
  e.text = std::move(digits);
  return e;
}

Element Element::qrCode(std::string name, double left, double top, double size, std::string text) {
  Element e = base(std::move(name), ElementKind::QrCode, left, top, size, size);
  e.text = std::move(text);
  return e;
}

}  // namespace platform::report
