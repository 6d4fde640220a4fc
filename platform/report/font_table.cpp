/*
 * Maps a report's font names to Liberation families, and measures and wraps text with them. A
 * style goes through face, then faceOf, which resolves the name, has the family's files registered
 * with Qt and builds a Face. Advances are kept per em, so one Face serves every size and widths
 * come from multiplying by the em size. The table's own caches fill inside const calls without a
 * lock, so a table belongs to one thread at a time; the process-wide maps of families and file
 * paths have mutexes.
 */
#include "platform/report/font_table.h"

#include "platform/text.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <array>
#include <filesystem>
#include <mutex>

namespace platform::report {

namespace {

// Faces are measured at this pixel size, where hinting no longer rounds the advances, and scaled.
constexpr double kMeasureSize = 1000.0;

struct FamilyFiles {
  const char* family;
  const char* stem;
};
constexpr FamilyFiles kFamilies[] = {
    {"Liberation Sans", "LiberationSans"},
    {"Liberation Serif", "LiberationSerif"},
    {"Liberation Mono", "LiberationMono"},
    {"Liberation Sans Narrow", "LiberationSansNarrow"},
};

// The narrow face ships only in the first generation of the Liberation fonts, which Debian keeps
// in a folder of its own beside the table's.
std::filesystem::path fontFile(const std::filesystem::path& folder, const std::string& file) {
  auto path = folder / file;
  if (std::filesystem::exists(path)) return path;
  auto sibling = folder.parent_path() / "liberation" / file;
  return std::filesystem::exists(sibling) ? sibling : path;
}

// Decodes one code point of UTF-8; a byte that does not start a well-formed sequence reads as
// U+FFFD and moves one byte.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  // The index must be below the text's size; it moves forward on every path, which is what ends
  // the callers' loops.
  const auto b = static_cast<unsigned char>(s[i]);
  // The leading bits give the length: 110 is two bytes, 1110 three, 11110 four. Zero marks a
  // continuation byte or another that cannot start a character.
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each following byte adds six bits: C3 A7 gives 3, then 3 * 64 + 39 = 231, the letter ç.
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

// The family's files join the program's fonts once per process (Qt's font list is the process's
// own); the name Qt gives back is the one to ask for.
QString registeredFamily(const std::string& folder, const std::string& family) {
  static std::mutex mutex;
  static std::map<std::string, QString> registered;
  const std::lock_guard<std::mutex> lock(mutex);
  const std::string key = folder + "|" + family;
  auto it = registered.find(key);
  if (it != registered.end()) return it->second;
  // The family's own name stands when the folder is empty or no file loads, leaving the match to
  // Qt. That outcome is cached too, so files added later are not tried again in this process.
  QString qtFamily = QString::fromStdString(family);
  for (const auto& f : kFamilies) {
    if (family != f.family || folder.empty()) continue;
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
      const auto path = fontFile(folder, std::string(f.stem) + "-" + style + ".ttf");
      const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path.string()));
      if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
        qtFamily = QFontDatabase::applicationFontFamilies(id).front();
    }
  }
  return registered.emplace(key, qtFamily).first->second;
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

struct FontTable::Face {
  QFont font;
  std::unique_ptr<QFontMetricsF> metrics;
  double ascent = 0;      // per em
  double lineHeight = 0;  // per em
  std::array<double, 256> latin{};
  std::unordered_map<char32_t, double> others;

  double advance(char32_t cp) {
    if (cp < 256 && latin[cp] >= 0) return latin[cp];
    if (cp >= 256) {
      auto it = others.find(cp);
      if (it != others.end()) return it->second;
    }
    const char32_t one[1] = {cp};
    const double a = metrics->horizontalAdvance(QString::fromUcs4(one, 1)) / kMeasureSize;
    if (cp < 256)
      latin[cp] = a;
    else
      others.emplace(cp, a);
    return a;
  }
};

FontTable::FontTable(std::string fontFolder) : folder_(std::move(fontFolder)) {
  alias("Arial", "Liberation Sans");
  alias("Helvetica", "Liberation Sans");
  alias("Times New Roman", "Liberation Serif");
  alias("Courier New", "Liberation Mono");
  alias("Lucida Console", "Liberation Mono");
  alias("Arial Narrow", "Liberation Sans Narrow");
  // The families' own names are aliases too, or familyOf would send them all to Liberation Sans.
  for (const auto& f : kFamilies) alias(f.family, f.family);
}

FontTable::~FontTable() = default;

void FontTable::alias(std::string name, std::string family) {
  aliases_[upperAscii(name)] = std::move(family);
  byStyle_.clear();  // a name may now resolve to another family
}

std::string FontTable::familyOf(std::string_view name) const {
  // Case and surrounding blanks do not matter; an unknown name gets Liberation Sans.
  auto it = aliases_.find(upperAscii(platform::trimmed(name)));
  return it == aliases_.end() ? "Liberation Sans" : it->second;
}

FontTable::Face& FontTable::face(const FontSpec& style) const {
  // Styles already asked are found without resolving names or building keys. The pointers stay
  // good because each face is its own allocation and nothing here removes one from faces_.
  for (const auto& [asked, f] : byStyle_)
    if (asked.sameFace(style)) return *f;
  Face& f = faceOf(style);
  byStyle_.emplace_back(style, &f);
  return f;
}

FontTable::Face& FontTable::faceOf(const FontSpec& style) const {
  const std::string family = familyOf(style.name);
  // Names sharing a family share a face: Arial and Helvetica in bold italic both give "Liberation
  // Sans|bi".
  const std::string key = family + (style.bold ? "|b" : "|") + (style.italic ? "i" : "");
  auto it = faces_.find(key);
  if (it != faces_.end()) return *it->second;

  auto loaded = loadedFamilies_.find(family);
  if (loaded == loadedFamilies_.end()) loaded = loadedFamilies_.emplace(family, registeredFamily(folder_, family)).first;

  auto f = std::make_unique<Face>();
  f->font = QFont(loaded->second);
  f->font.setBold(style.bold);
  f->font.setItalic(style.italic);
  // Widths are sums of single advances, so kerning would make drawn text differ from its measured
  // width.
  f->font.setKerning(false);
  f->font.setHintingPreference(QFont::PreferNoHinting);
  f->font.setPixelSize(static_cast<int>(kMeasureSize));
  f->metrics = std::make_unique<QFontMetricsF>(f->font);
  f->ascent = f->metrics->ascent() / kMeasureSize;
  f->lineHeight = f->metrics->height() / kMeasureSize;
  // A negative entry means not yet measured; zero would pass for a real advance and give text no
  // width.
  f->latin.fill(-1);
  return *faces_.emplace(key, std::move(f)).first->second;
}

std::string FontTable::fileOf(const FontSpec& style) const {
  if (folder_.empty()) return {};
  const std::string family = familyOf(style.name);
  const std::string key = family + (style.bold ? "|b" : "|") + (style.italic ? "i" : "");
  // Asked once per text written: the file system is asked once per face and folder.
  static std::mutex mutex;
  // One map serves all tables, hence the folder in the key; a missing file is remembered as an
  // empty path.
  static std::map<std::string, std::string> files;
  const std::lock_guard<std::mutex> lock(mutex);
  if (auto it = files.find(folder_ + "|" + key); it != files.end()) return it->second;
  std::string file;
  for (const auto& f : kFamilies) {
    if (family != f.family) continue;
    const char* suffix = style.bold ? (style.italic ? "BoldItalic" : "Bold") : (style.italic ? "Italic" : "Regular");
    const auto path = fontFile(folder_, std::string(f.stem) + "-" + suffix + ".ttf");
    if (std::filesystem::exists(path)) file = path.string();
  }
  return files.emplace(folder_ + "|" + key, file).first->second;
}

QFont FontTable::qfont(const FontSpec& style, double emSize, double dotsPerInch) const {
  // A copy, so the cached font keeps its measuring size. The em size becomes points: 50 dots at
  // 300 dpi is 12. The floor keeps out zero, which Qt refuses as a size.
  QFont font = face(style).font;
  font.setPointSizeF(std::max(0.01, emSize * 72.0 / dotsPerInch));
  return font;
}

double FontTable::width(const FontSpec& style, double emSize, std::string_view text) const {
  Face& f = face(style);
  double w = 0;
  for (size_t i = 0; i < text.size();) w += f.advance(nextCodePoint(text, i));
  return w * emSize;
}

double FontTable::width(const FontSpec& style, double emSize, const QString& text) const {
  return width(style, emSize, std::string_view(text.toStdString()));
}

double FontTable::ascent(const FontSpec& style, double emSize) const { return face(style).ascent * emSize; }

double FontTable::lineHeight(const FontSpec& style, double emSize) const {
  return face(style).lineHeight * emSize;
}

std::vector<std::string> FontTable::wrap(const FontSpec& style, double emSize, std::string_view text,
                                         double maxWidth) const {
  Face& f = face(style);
  // The width in ems: 100 at an em size of 10 is 10. The tiny addition lets text exactly as wide
  // as the line fit despite rounding.
  const double limit = maxWidth / (emSize > 0 ? emSize : 1) + 1e-9;
  const double blank = f.advance(U' ');
  std::vector<std::string> lines;

  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view paragraph = text.substr(start, end - start);

    std::string line;
    double lineWidth = 0;
    bool lineHasWord = false;
    size_t i = 0;
    while (i < paragraph.size()) {
      // Runs of blanks become one, and those at the start or end of a line vanish.
      if (paragraph[i] == ' ') {
        ++i;
        continue;
      }
      const size_t wordStart = i;
      double wordWidth = 0;
      while (i < paragraph.size() && paragraph[i] != ' ') wordWidth += f.advance(nextCodePoint(paragraph, i));
      std::string_view word = paragraph.substr(wordStart, i - wordStart);

      // With a limit of 10, a line of 6 and a blank of 0.25, a word of 3.5 joins (9.75) and one of
      // 4 starts the next line.
      if (lineHasWord && lineWidth + blank + wordWidth <= limit) {
        line += ' ';
        line += word;
        lineWidth += blank + wordWidth;
        continue;
      }
      if (lineHasWord) {
        lines.push_back(std::move(line));
        line.clear();
        lineWidth = 0;
        lineHasWord = false;
      }
      if (wordWidth <= limit) {
        line.assign(word);
        lineWidth = wordWidth;
        lineHasWord = true;
        continue;
      }
      // A word wider than the whole width: as many characters per line as fit, at least one.
      size_t k = 0;
      while (k < word.size()) {
        const size_t pieceStart = k;
        double w = 0;
        while (k < word.size()) {
          size_t next = k;
          const double a = f.advance(nextCodePoint(word, next));
          // The first character is taken even when wider than the limit, or the loop would never
          // advance.
          if (k > pieceStart && w + a > limit) break;
          w += a;
          k = next;
        }
        line.assign(word.substr(pieceStart, k - pieceStart));
        lineWidth = w;
        lineHasWord = true;
        // The last piece stays open so that following words may join it: at 1 em a character and a
        // limit of 3, "abcdefgh" pushes "abc" and "def" and leaves "gh".
        if (k < word.size()) {
          lines.push_back(std::move(line));
          line.clear();
          lineHasWord = false;
        }
      }
    }
    // Pushed even when empty: a blank paragraph, or an empty text, gives one empty line.
    lines.push_back(std::move(line));

    if (end >= text.size()) break;
    // A CR LF pair is one break, so "a\r\n\nb" gives "a", an empty line and "b".
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

}  // namespace platform::report
