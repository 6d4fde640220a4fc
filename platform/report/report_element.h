#pragma once
// What a layout places in a band: texts, shapes, pictures and codes, in the report's units.

#include "platform/barcode.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

namespace platform::report {

// The unit of every position and size of one report: pixels of 1/96 inch (A4 portrait is
// 794 x 1123 of them), millimetres, or the dots of a printer at a stated resolution.
struct Units {
  enum class Kind { Pixels, Millimetres, Dots };
  Kind kind = Kind::Pixels;
  double dotsPerInch = 203;

  static Units pixels() { return {}; }
  static Units millimetres() { return {Kind::Millimetres, 0}; }
  static Units dots(double dpi) { return {Kind::Dots, dpi}; }

  double perInch() const {
    switch (kind) {
      case Kind::Millimetres: return 25.4;
      case Kind::Dots: return dotsPerInch;
      default: return 96.0;
    }
  }
  double fromMillimetres(double mm) const { return mm / 25.4 * perInch(); }
  double fromPoints(double pt) const { return pt / 72.0 * perInch(); }
  double toPoints(double v) const { return v * 72.0 / perInch(); }
};

// A font by the name the layouts use ("Arial", "Times New Roman", "Courier New"); the font table
// resolves the name. The size is in points, or, when `height` is above zero, the height of the
// characters (the em) in report units.
struct FontSpec {
  std::string name = "Arial";
  double points = 9;
  double height = 0;
  bool bold = false;
  bool italic = false;

  double sizeInUnits(const Units& u) const { return height > 0 ? height : u.fromPoints(points); }
  bool operator==(const FontSpec&) const = default;
  // Whether `o` is drawn with the same face (a size of its own, the same file of glyphs).
  bool sameFace(const FontSpec& o) const { return name == o.name && bold == o.bold && italic == o.italic; }
};

enum class Align { Left, Centre, Right };

enum class Side : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
constexpr unsigned operator|(Side a, Side b) { return static_cast<unsigned>(a) | static_cast<unsigned>(b); }

enum class PictureMode {
  Scale,    // as large as fits, proportions kept, centred
  Stretch,  // fills the rectangle
  Centre,   // at its own size (one pixel per 1/96 inch), centred and clipped
};

// The blank modules a Code 128 keeps on each side inside its box: its modules are as narrow as the
// box needs to hold the bars and both quiet zones.
inline constexpr int kCode128QuietModules = 10;

enum class ElementKind {
  Label,       // one line of text, clipped to its rectangle
  Memo,        // text wrapped at blanks; grows its band downward
  TurnedText,  // one line turned 90 degrees, read from bottom to top
  Line,        // from the top-left corner to the bottom-right corner of its rectangle
  Frame,       // the chosen sides of its rectangle
  FilledRect,  // its rectangle filled with its colour
  Picture,
  Code128,     // bars centred in the box between quiet zones of kCode128QuietModules
  QrCode,
};

struct Element {
  std::string name;
  ElementKind kind = ElementKind::Label;
  double left = 0, top = 0, width = 0, height = 0;
  bool visible = true;

  // Texts, drawn as written. Only a text of the layout itself that sets `fields` has its {page},
  // {lastpage} and {now} replaced: a text that comes from data (a name, an address) may hold the
  // same characters and must print them.
  std::string text;
  bool fields = false;
  FontSpec font;
  Align align = Align::Left;
  bool autoSize = false;  // a label as wide as its text
  // A label that must show its whole value: when its text is wider than the label, its font
  // shrinks a point at a time down to `fitMinPoints`; still too wide, the text takes a second
  // line when `fitRoomAbove` (room over the label, inside its cell) and the label's height hold
  // two lines, the label's bottom kept; only a text that still does not fit is cut after its last
  // whole word with "…". Zero leaves the label as it is (clipped at its edge).
  double fitMinPoints = 0;
  double fitRoomAbove = 0;
  QColor colour = Qt::black;

  // Shapes.
  double penWidth = 1;
  unsigned sides = static_cast<unsigned>(Side::All);

  // Pictures: the image, or else the file, or else the bytes of an image file.
  std::shared_ptr<const QImage> image;
  std::string file;
  std::string bytes;
  PictureMode pictureMode = PictureMode::Scale;

  // QR codes: how the text's bytes are declared, and the quiet zone in modules.
  QrCharset qrCharset = QrCharset::Auto;
  int qrMargin = 0;

  static Element label(std::string name, double left, double top, double width, double height,
                       std::string text, FontSpec font = {}, Align align = Align::Left);
  static Element memo(std::string name, double left, double top, double width, double height,
                      std::string text, FontSpec font = {});
  static Element turnedText(std::string name, double left, double top, double width, double height,
                            std::string text, FontSpec font = {});
  static Element line(std::string name, double x1, double y1, double x2, double y2, double penWidth = 1);
  static Element frame(std::string name, double left, double top, double width, double height,
                       unsigned sides = static_cast<unsigned>(Side::All), double penWidth = 1);
  static Element filledRect(std::string name, double left, double top, double width, double height,
                            QColor colour);
  static Element picture(std::string name, double left, double top, double width, double height,
                         std::shared_ptr<const QImage> image, PictureMode mode = PictureMode::Scale);
  static Element code128(std::string name, double left, double top, double width, double height,
                         std::string digits);
  static Element qrCode(std::string name, double left, double top, double size, std::string text);
};

}  // namespace platform::report
