/*
 * Turns pages of drawing items into PDF bytes that go to a sink as they are made. Document
 * translates a page's items into operators and notes the glyphs and pictures used, TtfFace cuts
 * font subsets, and ObjectStream numbers the objects, counts the bytes and builds the index.
 * PdfPageWriter drives them: add() as often as announced, then finish() once. Fonts are written in
 * finish(), because a subset needs the glyphs of the whole document, so pages refer to font
 * numbers reserved earlier. Parsed faces and their latest subsets are shared by the process;
 * compressors belong to a thread.
 */
#include "platform/report/pdf_writer.h"
#include "platform/report/pdf_pages.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <zlib.h>

namespace platform::report {

// ---- document information, shared with the painter's path ----

QByteArray pdfTextString(const std::string& utf8) {
  // Writes UTF-16 code units in hexadecimal, big end first, after the byte order mark FEFF: "Ab"
  // gives <FEFF00410062>. Hexadecimal needs no escaping of brackets or backslashes, and a
  // character above U+FFFF comes out as its two surrogates.
  QByteArray out = "<FEFF";
  for (QChar c : QString::fromStdString(utf8)) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c.unicode()));
    out += buf;
  }
  return out + ">";
}

namespace {

// Markup characters in a title or keyword would otherwise break the XML of the packet.
QString xmlEscaped(const std::string& utf8) { return QString::fromStdString(utf8).toHtmlEscaped(); }

}  // namespace

QByteArray xmpPacket(const PdfInfo& info) {
  // The four values go in through a single arg() call, so a "%2" typed in a title stays text and
  // is not taken for a placeholder.
  const QString xmp =
      QStringLiteral(
          "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
          " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
          "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
          "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
          "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
          "   <dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
          "   <pdf:Keywords>%3</pdf:Keywords>\n"
          "   <xmp:CreatorTool>%4</xmp:CreatorTool>\n"
          "  </rdf:Description>\n"
          " </rdf:RDF>\n"
          "</x:xmpmeta>\n"
          "<?xpacket end=\"w\"?>")
          .arg(xmlEscaped(info.title), xmlEscaped(info.author), xmlEscaped(info.keywords),
               xmlEscaped(info.creator));
  return xmp.toUtf8();
}

namespace {

// ---- TrueType faces, read once per process ----

uint16_t u16(const QByteArray& b, qsizetype at) {
  // TrueType numbers are stored big end first. A position outside the file reads as 0, so a
  // truncated font gives zeros, not a read past the buffer.
  if (at < 0 || at + 2 > b.size()) return 0;
  return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}
int16_t s16(const QByteArray& b, qsizetype at) { return static_cast<int16_t>(u16(b, at)); }
uint32_t u32(const QByteArray& b, qsizetype at) { return (uint32_t(u16(b, at)) << 16) | u16(b, at + 2); }
void put16(QByteArray& b, uint16_t v) {
  b += static_cast<char>(v >> 8);
  b += static_cast<char>(v & 0xFF);
}
void put32(QByteArray& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v >> 16));
  put16(b, static_cast<uint16_t>(v & 0xFFFF));
}
// Overwrites two bytes in place; both must already exist in the array.
void set16(QByteArray& b, qsizetype at, uint16_t v) {
  b[at] = static_cast<char>(v >> 8);
  b[at + 1] = static_cast<char>(v & 0xFF);
}

// The sum of the table's big-endian 32-bit words, modulo 2^32, with a short last word filled up
// with zeros: bytes 01 02 03 04 05 give 01020304 + 05000000 = 06020304.
uint32_t tableChecksum(const QByteArray& t) {
  uint32_t sum = 0;
  for (qsizetype i = 0; i < t.size(); i += 4) {
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w = (w << 8) | (i + k < t.size() ? static_cast<uint8_t>(t[i + k]) : 0);
    sum += w;
  }
  return sum;
}

// A zlib stream of the bytes. A list of thousands of pages compresses thousands of contents, so
// each thread keeps one compressor and resets it, instead of building and freeing its tables per
// stream. Level 2: page contents (numbers and glyph codes) come out a fifth larger than at the
// default level in a quarter of its time, which on a year's list is most of the writer's work.
constexpr size_t kRoomKept = 1 << 20;

// Compresses into `room` (grown as needed) and gives the stream's length there.
size_t deflateInto(std::vector<char>& room, const char* data, size_t size) {
  // Built once per thread on first use and released when the thread ends.
  struct Compressor {
    z_stream z{};
    bool ready = false;
    Compressor() { ready = deflateInit(&z, 2) == Z_OK; }
    ~Compressor() {
      if (ready) deflateEnd(&z);
    }
  };
  thread_local Compressor c;
  // The constructor runs once per thread, so after a failed start each later call on that thread
  // throws here too.
  if (!c.ready) throw std::runtime_error("Não foi possível comprimir as páginas do PDF: sem memória para o compressor.");
  // Starts a new, independent stream with the tables already allocated. It also sets total_out
  // back to zero, which the length returned below depends on.
  deflateReset(&c.z);
  // With room for zlib's worst case, a single deflate call can finish the stream. The vector is
  // not shrunk to the result, so callers must use the returned length and not room.size().
  const size_t bound = deflateBound(&c.z, static_cast<uLong>(size));
  if (room.size() < bound) room.resize(bound);
  c.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  c.z.avail_in = static_cast<uInt>(size);
  c.z.next_out = reinterpret_cast<Bytef*>(room.data());
  c.z.avail_out = static_cast<uInt>(room.size());
  if (deflate(&c.z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("Não foi possível comprimir uma página do PDF.");
  return static_cast<size_t>(c.z.total_out);
}

QByteArray deflated(const char* data, qsizetype size) {
  // The stream is written into room kept for the thread and copied out at its own size.
  thread_local std::vector<char> room;
  const size_t n = deflateInto(room, data, static_cast<size_t>(size));
  QByteArray out(room.data(), static_cast<qsizetype>(n));
  // A picture's pixels need megabytes once; the room kept is a page's.
  if (room.capacity() > kRoomKept) std::vector<char>().swap(room);
  return out;
}

QByteArray deflated(const QByteArray& data) { return deflated(data.constData(), data.size()); }

// What one document embeds of a face: the subset program, its widths and its character map, built
// for the glyphs the process has needed so far.
struct FaceBlob {
  int version = 0;
  // The glyphs asked for, glyph 0 included. Parts of composite glyphs that subset() adds are
  // embedded but not listed here, so a text that later needs such a part directly causes a
  // rebuild.
  std::set<uint16_t> glyphs;
  QByteArray program;  // deflated
  // The size before compression, which the PDF font stream must state as Length1.
  qsizetype programLength = 0;
  QByteArray widths;   // the W array
  QByteArray toUnicode;  // deflated
  // Six letters, a plus sign and the base name: the font name used throughout the PDF objects.
  std::string tag;
};

// One TrueType file held in memory, with the tables needed to map characters, measure glyphs and
// cut subsets. Nothing else may be called unless load() returned true, since the lookups assume
// that the required tables exist.
class TtfFace {
 public:
  // Fails when the file cannot be opened, a required table is missing or no usable character map
  // is found. Fonts whose outlines are not in a glyf table are refused as well.
  bool load(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    data_ = f.readAll();
    const uint16_t tables = u16(data_, 4);
    for (uint16_t i = 0; i < tables; ++i) {
      // The directory starts at byte 12 with 16 bytes per table: tag, checksum, offset, length.
      // The third record, i = 2, is at byte 44, its offset at 52 and its length at 56.
      const qsizetype r = 12 + 16 * i;
      tables_[data_.mid(r, 4).toStdString()] = {u32(data_, r + 8), u32(data_, r + 12)};
    }
    for (const char* t : {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap"})
      if (!tables_.count(t)) return false;
    const auto head = tables_["head"].first;
    upem_ = u16(data_, head + 18);
    bbox_[0] = s16(data_, head + 36);
    bbox_[1] = s16(data_, head + 38);
    bbox_[2] = s16(data_, head + 40);
    bbox_[3] = s16(data_, head + 42);
    // This field tells how loca is stored: as 32-bit offsets, or as 16-bit values holding half the
    // offset, which are doubled below.
    const bool longLoca = s16(data_, head + 50) == 1;
    glyphCount_ = u16(data_, tables_["maxp"].first + 4);
    const auto hhea = tables_["hhea"].first;
    ascent_ = s16(data_, hhea + 4);
    descent_ = s16(data_, hhea + 6);
    hMetrics_ = u16(data_, hhea + 34);
    const auto loca = tables_["loca"].first;
    // There is one entry more than there are glyphs, so that the length of glyph g is loca_[g + 1]
    // - loca_[g] for the last glyph too.
    loca_.resize(glyphCount_ + 1);
    for (int g = 0; g <= glyphCount_; ++g)
      loca_[g] = longLoca ? u32(data_, loca + 4 * g) : 2u * u16(data_, loca + 2 * g);
    readCmap();
    // The units per em divide widths and metrics later, so zero is refused here.
    return upem_ > 0 && glyphCount_ > 0 && !segments_.empty();
  }

  // Gives 0 when the face lacks the character, and for anything above U+FFFF, which a format 4 map
  // cannot hold. The binary search finds the first segment ending at or after the character; it
  // needs the segments in ascending order of their ends, as the format lays them down.
  uint16_t glyph(char32_t cp) const {
    if (cp > 0xFFFF) return 0;
    auto it = std::lower_bound(segments_.begin(), segments_.end(), cp,
                               [](const Segment& s, char32_t c) { return s.end < c; });
    if (it == segments_.end() || it->start > cp) return 0;
    // Without a range offset the glyph is the character plus delta, modulo 65536: U+0041 with a
    // delta of -29 gives 65 - 29 = 36.
    if (it->rangeOffset == 0) return static_cast<uint16_t>((cp + it->delta) & 0xFFFF);
    // The range offset counts bytes from its own place in the file, which is why each segment
    // remembers rangeAt. The value found there gets the delta added, except 0, which goes on
    // meaning that the glyph is missing.
    const qsizetype at = it->rangeAt + it->rangeOffset + 2 * qsizetype(cp - it->start);
    const uint16_t g = u16(data_, at);
    return g == 0 ? 0 : static_cast<uint16_t>((g + it->delta) & 0xFFFF);
  }

  // In font units. Glyphs past the last full metric share its advance: with 3 metrics, glyph 10
  // reads entry 2. An entry is 4 bytes, the advance and then the side bearing.
  int advance(uint16_t g) const {
    const auto hmtx = tables_.at("hmtx").first;
    const int i = std::min<int>(g, hMetrics_ - 1);
    return u16(data_, hmtx + 4 * i);
  }

  // The blob for at least these glyphs: the cached one when it holds them all, else one rebuilt
  // for the union with what earlier documents needed.
  std::shared_ptr<const FaceBlob> blob(const std::set<uint16_t>& need, const std::string& baseName) {
    // Both sets are sorted, as std::includes requires. A blob is replaced and not altered once
    // published, so a document still holding the earlier pointer keeps a program, widths and tag
    // that belong together. The caller holds facesMutex.
    if (blob_ && std::includes(blob_->glyphs.begin(), blob_->glyphs.end(), need.begin(), need.end())) return blob_;
    auto b = std::make_shared<FaceBlob>();
    b->version = blob_ ? blob_->version + 1 : 1;
    // The first blob starts from the common Latin glyphs, later ones from what the previous blob
    // held, so the set only grows.
    b->glyphs = blob_ ? blob_->glyphs : seed();
    b->glyphs.insert(need.begin(), need.end());
    // Glyph 0 is the font's own mark for a missing character, which a TrueType program must have
    // even though no text refers to it here.
    b->glyphs.insert(0);
    const QByteArray program = subset(b->glyphs);
    b->programLength = program.size();
    b->program = deflated(program);
    // Six letters that change with the glyphs the subset holds.
    uint32_t h = 2166136261u;
    // The set is walked in ascending order, so equal sets give equal tags whatever order the texts
    // asked in.
    for (uint16_t g : b->glyphs) h = (h ^ g) * 16777619u;
    // The assignment yields the string itself, whose six letters are then overwritten with base 26
    // digits, lowest first: h = 27 gives "BBAAAA".
    for (char& c : b->tag = "AAAAAA") {
      c = static_cast<char>('A' + h % 26);
      h /= 26;
    }
    b->tag += "+" + baseName;
    // Each glyph is followed by its width in thousandths of an em: glyph 36 with an advance of
    // 1229 in a face of 2048 units gives "36 [600] ".
    b->widths = "[";
    for (uint16_t g : b->glyphs)
      b->widths += QByteArray::number(g) + " [" + QByteArray::number(std::lround(advance(g) * 1000.0 / upem_)) + "] ";
    b->widths += "]";
    b->toUnicode = deflated(cmapFor(b->glyphs));
    blob_ = b;
    return blob_;
  }

  int upem() const { return upem_; }
  const int* bbox() const { return bbox_; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }

 private:
  // A run of consecutive characters from the format 4 map, both ends included.
  struct Segment {
    uint16_t start, end;
    int16_t delta;
    uint16_t rangeOffset;
    // Where rangeOffset itself stands in the file; glyph() counts from there.
    qsizetype rangeAt;
  };

  // Chooses a character map, loads its segments and then builds the reverse map. When there is no
  // format 4 map, segments_ stays empty and load() fails.
  void readCmap() {
    const auto cmap = tables_["cmap"].first;
    const uint16_t n = u16(data_, cmap + 2);
    qsizetype best = -1;
    for (uint16_t i = 0; i < n; ++i) {
      const qsizetype r = cmap + 4 + 8 * i;
      const uint16_t platform = u16(data_, r), encoding = u16(data_, r + 2);
      const qsizetype sub = cmap + u32(data_, r + 4);
      if (u16(data_, sub) != 4) continue;
      // The Windows Unicode map wins wherever it stands in the list; a platform 0 map is taken
      // when nothing has been chosen before it, and a Windows one found later replaces it.
      if ((platform == 3 && encoding == 1) || (platform == 0 && best < 0)) best = sub;
    }
    if (best < 0) return;
    const uint16_t segX2 = u16(data_, best + 6);
    // Four parallel arrays of 16-bit values, with two spare bytes after the first. For 4 segments
    // segX2 is 8, which puts the ends at best + 14, the starts at + 24, the deltas at + 32 and the
    // offsets at + 40.
    const qsizetype ends = best + 14, starts = ends + segX2 + 2, deltas = starts + segX2, offsets = deltas + segX2;
    for (uint16_t i = 0; i < segX2 / 2; ++i)
      segments_.push_back({u16(data_, starts + 2 * i), u16(data_, ends + 2 * i), s16(data_, deltas + 2 * i),
                           u16(data_, offsets + 2 * i), offsets + 2 * i});
    // Needs the complete segment list, since glyph() searches it. The first character found for a
    // glyph is kept, so a glyph shared by space and no-break space is copied out of the PDF as a
    // space. The counter is wider than 16 bits so that a segment ending at 0xFFFF cannot make it
    // wrap round.
    for (const Segment& s : segments_)
      for (uint32_t c = s.start; c <= s.end && c < 0xFFFF; ++c)
        if (const uint16_t g = glyph(c); g != 0 && !unicodeOf_.count(g)) unicodeOf_[g] = static_cast<char32_t>(c);
  }

  // The glyphs of the Latin texts every document of this program prints, so most documents find
  // them all in the first subset built.
  std::set<uint16_t> seed() const {
    std::set<uint16_t> s;
    for (char32_t c = 0x20; c < 0x7F; ++c) s.insert(glyph(c));
    for (char32_t c = 0xA0; c <= 0xFF; ++c) s.insert(glyph(c));
    for (char32_t c : {0x2026, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x20AC}) s.insert(glyph(c));
    // Characters the face lacks all came back as 0, which is no glyph for a text.
    s.erase(0);
    return s;
  }

  // Adds the parts a composite glyph is built from, and their parts in turn; without them an
  // accented letter could lose its accent or its base.
  void addComponents(uint16_t g, std::set<uint16_t>& all) const {
    if (g >= glyphCount_) return;
    const qsizetype at = tables_.at("glyf").first + loca_[g];
    // Equal offsets mean a glyph without an outline, such as a space. A contour count of zero or
    // more means a simple glyph; a negative one marks a composite.
    if (loca_[g + 1] <= loca_[g] || s16(data_, at) >= 0) return;
    qsizetype p = at + 10;
    // The bound ends the walk in a damaged font whose records always announce another one.
    for (int guard = 0; guard < 64; ++guard) {
      const uint16_t flags = u16(data_, p), part = u16(data_, p + 2);
      // Recursing only for a newly inserted part keeps glyphs that refer to each other from
      // looping. Parts that were in the set from the start are walked by subset().
      if (all.insert(part).second) addComponents(part, all);
      // Steps over one record: flags and part number, two arguments of a byte or a word each, then
      // a scale of 2, 4 or 8 bytes if there is one. Flags 0x21 mean word arguments and another
      // record, which follows 8 bytes on.
      p += 4 + ((flags & 0x1) ? 4 : 2);
      if (flags & 0x8)
        p += 2;
      else if (flags & 0x40)
        p += 4;
      else if (flags & 0x80)
        p += 8;
      if (!(flags & 0x20)) break;
    }
  }

  // The face with only these glyphs' outlines, every glyph keeping its number.
  QByteArray subset(std::set<uint16_t> glyphs) const {
    // Walks a copy, because addComponents inserts into the set itself.
    for (uint16_t g : std::set<uint16_t>(glyphs)) addComponents(g, glyphs);
    QByteArray glyf, loca;
    const auto glyfAt = tables_.at("glyf").first;
    // A glyph left out gets its loca entry but no bytes, so its start equals the next one's and
    // its length is zero. As numbers do not shift, hmtx can be copied unchanged and the PDF can
    // use glyph numbers as character codes.
    for (int g = 0; g < glyphCount_; ++g) {
      put32(loca, static_cast<uint32_t>(glyf.size()));
      if (!glyphs.count(static_cast<uint16_t>(g))) continue;
      glyf += data_.mid(glyfAt + loca_[g], loca_[g + 1] - loca_[g]);
      while (glyf.size() % 4) glyf += '\0';
    }
    put32(loca, static_cast<uint32_t>(glyf.size()));
    // The map sorts by tag, the order a font directory must have. No cmap goes in: texts are
    // written as glyph numbers, and the way back to characters is the separate ToUnicode stream.
    std::map<std::string, QByteArray> out;
    for (const char* t : {"head", "hhea", "hmtx", "maxp", "cvt ", "fpgm", "prep", "OS/2"})
      if (auto it = tables_.find(t); it != tables_.end()) out[t] = data_.mid(it->second.first, it->second.second);
    // loca was just written with 32-bit entries, whatever the source face used, and a reader
    // learns the entry size from this field.
    set16(out["head"], 50, 1);  // long offsets in loca
    // This field holds a checksum over the whole original file, which does not fit the subset. It
    // must also count as zero in the table's own checksum, so it is cleared before the directory
    // is made.
    std::memset(out["head"].data() + 8, 0, 4);
    out["glyf"] = glyf;
    out["loca"] = loca;
    QByteArray font;
    const auto n = static_cast<uint16_t>(out.size());
    uint16_t power = 1, log2 = 0;
    // Finds the largest power of two within the table count for the directory's search fields: 10
    // tables give power 8 and log2 3, hence 128, 3 and 32.
    while (power * 2 <= n) {
      power *= 2;
      ++log2;
    }
    put32(font, 0x00010000);
    put16(font, n);
    put16(font, power * 16);
    put16(font, log2);
    put16(font, n * 16 - power * 16);
    // Table data starts right after the directory, at byte 172 for 10 tables.
    uint32_t offset = 12 + 16 * n;
    for (const auto& [tag, t] : out) {
      font += QByteArray::fromStdString(tag);
      put32(font, tableChecksum(t));
      put32(font, offset);
      put32(font, static_cast<uint32_t>(t.size()));
      // Offsets advance by the padded size while the directory records the true one: a 54-byte
      // table moves the next by 56. The loop below must write its tables in the same order and
      // with the same padding.
      offset += (static_cast<uint32_t>(t.size()) + 3) & ~3u;
    }
    for (const auto& [tag, t] : out) {
      font += t;
      while (font.size() % 4) font += '\0';
    }
    return font;
  }

  QByteArray cmapFor(const std::set<uint16_t>& glyphs) const {
    std::vector<std::pair<uint16_t, char32_t>> pairs;
    // Glyphs that no character leads to are left out: they can be shown but have no text to copy.
    for (uint16_t g : glyphs)
      if (auto it = unicodeOf_.find(g); it != unicodeOf_.end()) pairs.emplace_back(g, it->second);
    QByteArray c =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so 250 pairs become blocks of 100, 100 and 50.
    for (size_t i = 0; i < pairs.size(); i += 100) {
      const size_t n = std::min<size_t>(100, pairs.size() - i);
      c += QByteArray::number(static_cast<qulonglong>(n)) + " beginbfchar\n";
      for (size_t k = i; k < i + n; ++k) {
        char line[32];
        // Four digits are enough, as readCmap records no character above 0xFFFE.
        std::snprintf(line, sizeof line, "<%04X> <%04X>\n", pairs[k].first, static_cast<unsigned>(pairs[k].second));
        c += line;
      }
      c += "endbfchar\n";
    }
    c += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return c;
  }

  // The file's bytes stay in memory because later subsets are cut from them.
  QByteArray data_;
  // Offset and length in data_, by tag.
  std::map<std::string, std::pair<uint32_t, uint32_t>> tables_;
  int upem_ = 0, glyphCount_ = 0, hMetrics_ = 0, ascent_ = 0, descent_ = 0;
  int bbox_[4] = {};
  std::vector<uint32_t> loca_;
  std::vector<Segment> segments_;
  std::unordered_map<uint16_t, char32_t> unicodeOf_;
  // The latest subset, which covers every glyph asked of this face so far.
  std::shared_ptr<const FaceBlob> blob_;
};

std::mutex facesMutex;

// A file that is no usable face is remembered as null, so it is not read again for the next text.
// Faces are not removed from the map, so documents may keep the plain pointer.
TtfFace* faceOf(const std::string& path) {
  static std::map<std::string, std::unique_ptr<TtfFace>> faces;
  auto it = faces.find(path);
  if (it != faces.end()) return it->second.get();
  auto f = std::make_unique<TtfFace>();
  if (!f->load(path)) f.reset();
  return faces.emplace(path, std::move(f)).first->second.get();
}

// ---- page contents ----

// A page's operators as they are written: a page of a list holds thousands of short pieces, each
// appended in place.
using Content = std::string;

// A number with at most three decimals and a blank after it; written by hand, as a page holds
// thousands of them.
void num(Content& out, double v) {
  // Works in whole thousandths: 12.3456 becomes 12346 and prints as "12.346 ". The sign is taken
  // after rounding, so -0.0001 prints "0 " and not "-0 ".
  long long m = std::llround(v * 1000);
  char buf[32];
  int n = 0;
  if (m < 0) {
    out += '-';
    m = -m;
  }
  long long whole = m / 1000;
  int frac = static_cast<int>(m % 1000);
  // Digits come out lowest first and are reversed below. The loop runs at least once, so that 0.5
  // gets its leading zero.
  do {
    buf[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  std::reverse(buf, buf + n);
  // With a nonzero fraction, stripping trailing zeros must stop at a digit and cannot reach the
  // point: 500 thousandths print as ".5".
  if (frac > 0) {
    buf[n++] = '.';
    buf[n++] = static_cast<char>('0' + frac / 100);
    buf[n++] = static_cast<char>('0' + frac / 10 % 10);
    buf[n++] = static_cast<char>('0' + frac % 10);
    while (buf[n - 1] == '0') --n;
  }
  buf[n++] = ' ';
  out.append(buf, n);
}

// The operator decides the use: RG sets the colour of strokes, rg that of fills and text.
void colour(Content& out, const QColor& c, const char* op) {
  num(out, c.redF());
  num(out, c.greenF());
  num(out, c.blueF());
  out += op;
  out += '\n';
}

// A face as one document uses it: the glyphs its texts need (a flag per glyph number, as a page
// of a list sets thousands of them) and the glyphs of the Latin-1 characters, looked up once.
struct UsedFace {
  UsedFace(TtfFace* f, std::string base, int i) : face(f), baseName(std::move(base)), index(i) {
    latin.fill(-1);
  }
  // Not owned; it points into the process's table of faces.
  TtfFace* face;
  std::string baseName;
  std::vector<bool> glyphs = std::vector<bool>(0x10000);
  // -1 means not looked up yet. 0 is an answer too, that the face lacks the character, and is kept
  // as well.
  std::array<int32_t, 256> latin;
  // The number in the resource name, so that index 1 is written as /F1 on every page using the
  // face.
  int index;

  uint16_t glyph(char32_t cp) {
    if (cp >= 256) return face->glyph(cp);
    if (latin[cp] < 0) latin[cp] = face->glyph(cp);
    return static_cast<uint16_t>(latin[cp]);
  }
  std::set<uint16_t> glyphSet() const {
    std::set<uint16_t> out;
    // Glyphs are met in ascending order, so inserting at the end needs no search.
    for (uint32_t g = 0; g < glyphs.size(); ++g)
      if (glyphs[g]) out.insert(out.end(), static_cast<uint16_t>(g));
    return out;
  }
};

// Translates pages into operators and gathers what they share: the faces with their glyphs, and
// the pictures. It writes no objects itself; PdfPageWriter reads faces and pictures to do that.
class Document {
 public:
  explicit Document(const FontTable& fonts) : fonts_(fonts) {}

  // `facesOnPage` gets the index of each face the page uses, in the order of first use.
  bool pageContent(const PreparedPage& page, Content& out, std::vector<int>& facesOnPage,
                   std::set<QByteArray>& picturesOnPage) {
    // Points per report unit, and the page's height in points, which Y() needs; both must be set
    // before an item is drawn.
    s_ = 72.0 / page.units.perInch();
    h_ = page.height * s_;
    // Square line caps reach half a pen's width past the ends, so frame sides drawn as separate
    // lines meet at their corners.
    out.assign("2 J\n");  // keeps its room for the next page
    for (const DrawItem& it : page.items) {
      if (it.kind == DrawItem::Kind::Band) continue;
      // A PDF clip can only be narrowed, so it is wrapped in q and Q, which save and restore the
      // state for the next item.
      const bool clipped = !it.clipRect.isNull();
      if (clipped) {
        out += "q ";
        rect(out, it.clipRect);
        out += "re W n\n";
      }
      // Leaves a half-written page in the buffer, perhaps with a q still open, so the caller must
      // discard it.
      if (!item(out, it, facesOnPage, picturesOnPage)) return false;
      if (clipped) out += "Q\n";
    }
    return true;
  }

  // styles_ points at these entries, which a std::map does not move when others are added.
  std::map<std::string, UsedFace> faces;  // by file
  // An image is known by its address and is not owned here. One QImage shown on many pages is a
  // single entry, while equal pictures in two QImage objects are two.
  std::vector<std::pair<const QImage*, QByteArray>> pictures;  // image, resource name

  size_t heldBytes() const {
    size_t n = styles_.capacity() * sizeof(styles_[0]) + pictures.capacity() * sizeof(pictures[0]);
    for (const auto& [path, used] : faces) n += sizeof(used) + path.capacity() + used.glyphs.size() / 8;
    return n;
  }

 private:
  double X(double x) const { return x * s_; }
  // Report coordinates run down from the top, PDF ones up from the bottom. At 100 units per inch
  // s_ is 0.72, so y = 100 on a page 1100 units high lands at 792 - 72 = 720.
  double Y(double y) const { return h_ - y * s_; }
  // PDF wants the lower left corner and the size; the lower edge on the page is r.bottom(), as y
  // grows downwards.
  void rect(Content& out, const QRectF& r) {
    num(out, X(r.left()));
    num(out, Y(r.bottom()));
    num(out, r.width() * s_);
    num(out, r.height() * s_);
  }
  void line(Content& out, QPointF a, QPointF b) {
    num(out, X(a.x()));
    num(out, Y(a.y()));
    out += "m ";
    num(out, X(b.x()));
    num(out, Y(b.y()));
    out += "l S\n";
  }
  void pen(Content& out, const DrawItem& it) {
    num(out, it.penWidth * s_);
    out += "w ";
    colour(out, it.colour, "RG");
  }

  // The face of a style, asked of the font table once per style of the document rather than once
  // per text; null when the table has no file for it or the file is no face.
  UsedFace* faceFor(const FontSpec& font) {
    for (const auto& [asked, used] : styles_)
      if (asked.sameFace(font)) return used;
    UsedFace* used = nullptr;
    const std::string path = fonts_.fileOf(font);
    if (!path.empty()) {
      if (auto f = faces.find(path); f != faces.end()) {
        used = &f->second;
      } else if (TtfFace* face = faceOf(path)) {
        std::string base = std::filesystem::path(path).stem().string();
        // Numbers start at 1 in order of first use. Styles that lead to the same file share one
        // entry, and so one embedded font.
        used = &faces.emplace(path, UsedFace(face, base, static_cast<int>(faces.size()) + 1)).first->second;
      }
    }
    // A null is recorded as well, so a style without a face is not asked of the table again.
    styles_.emplace_back(font, used);
    return used;
  }

  // The text as a hexadecimal string of glyph numbers; false when the face lacks a character.
  static bool glyphs(Content& out, UsedFace& used, const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto put = [&](char32_t cp) {
      // Control characters such as tabs are set as spaces, since a face has no glyph worth showing
      // for them.
      const uint16_t g = used.glyph(cp < 0x20 ? U' ' : cp);
      // Glyph 0 would print as an empty box, so the whole document is refused instead.
      if (g == 0) return false;
      used.glyphs[g] = true;
      // Four digits per glyph, as the font's Identity-H encoding reads two-byte codes: glyph 36 is
      // written 0024.
      const char h[4] = {kHex[g >> 12], kHex[(g >> 8) & 15], kHex[(g >> 4) & 15], kHex[g & 15]};
      out.append(h, 4);
      return true;
    };
    out += '<';
    // Plain ASCII has one byte per character and can skip the conversion through QString.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      for (char c : text)
        if (!put(static_cast<unsigned char>(c))) return false;
    } else {
      for (char32_t cp : QString::fromStdString(text).toUcs4())
        if (!put(cp)) return false;
    }
    out += '>';
    return true;
  }

  bool text(Content& out, const DrawItem& it, bool turned, std::vector<int>& facesOnPage) {
    // An empty text needs no face, so it succeeds even where the style has none.
    if (it.text.empty()) return true;
    UsedFace* used = faceFor(it.font);
    if (!used) return false;
    if (std::find(facesOnPage.begin(), facesOnPage.end(), used->index) == facesOnPage.end())
      facesOnPage.push_back(used->index);
    // Turned text is clipped by item() around this call.
    if (it.clip && !turned) {
      out += "q ";
      rect(out, it.rect);
      out += "re W n\n";
    }
    out += "BT /F";
    out += std::to_string(used->index);
    out += ' ';
    num(out, it.emSize * s_);
    out += "Tf ";
    colour(out, it.colour, "rg");
    // The matrix turns the text a quarter counter-clockwise, so it reads upwards. Alignment is
    // then measured from the bottom edge up: a 40 wide text centred in a height of 100 starts 30
    // above the bottom, with its baseline one ascent in from the left edge.
    if (turned) {
      double along = 0;
      if (it.align == Align::Right) along = it.rect.height() - it.textWidth;
      if (it.align == Align::Centre) along = (it.rect.height() - it.textWidth) / 2;
      out += "0 1 -1 0 ";
      num(out, X(it.rect.left() + it.ascent));
      num(out, Y(it.rect.bottom() - along));
    } else {
      // The origin is the start of the baseline. For a 40 wide text in a rectangle from 10 to 110,
      // right alignment starts at 70 and centring at 40.
      double x = it.rect.left();
      if (it.align == Align::Right) x = it.rect.right() - it.textWidth;
      if (it.align == Align::Centre) x = it.rect.left() + (it.rect.width() - it.textWidth) / 2;
      out += "1 0 0 1 ";
      num(out, X(x));
      num(out, Y(it.rect.top() + it.ascent));
    }
    out += "Tm ";
    if (!glyphs(out, *used, it.text)) return false;
    out += " Tj ET\n";
    if (it.clip && !turned) out += "Q\n";
    return true;
  }

  // Only text can fail, for want of a face or a character; an item with nothing to show counts as
  // drawn.
  bool item(Content& out, const DrawItem& it, std::vector<int>& facesOnPage,
            std::set<QByteArray>& picturesOnPage) {
    switch (it.kind) {
      case DrawItem::Kind::Band: return true;
      case DrawItem::Kind::Text: return text(out, it, false, facesOnPage);
      case DrawItem::Kind::TurnedText: {
        if (it.clip) {
          out += "q ";
          rect(out, it.rect);
          out += "re W n\n";
        }
        const bool ok = text(out, it, true, facesOnPage);
        if (it.clip) out += "Q\n";
        return ok;
      }
      case DrawItem::Kind::Line:
        pen(out, it);
        line(out, it.rect.topLeft(), it.rect.bottomRight());
        return true;
      case DrawItem::Kind::Frame: {
        pen(out, it);
        const QRectF& r = it.rect;
        // All four sides make one closed path with joined corners; fewer are stroked one by one.
        if (it.sides == 15) {
          rect(out, r);
          out += "re S\n";
          return true;
        }
        if (it.sides & static_cast<unsigned>(Side::Left)) line(out, r.topLeft(), r.bottomLeft());
        if (it.sides & static_cast<unsigned>(Side::Top)) line(out, r.topLeft(), r.topRight());
        if (it.sides & static_cast<unsigned>(Side::Right)) line(out, r.topRight(), r.bottomRight());
        if (it.sides & static_cast<unsigned>(Side::Bottom)) line(out, r.bottomLeft(), r.bottomRight());
        return true;
      }
      case DrawItem::Kind::Fill:
        colour(out, it.colour, "rg");
        rect(out, it.rect);
        out += "re f\n";
        return true;
      case DrawItem::Kind::Modules: {
        // The rectangles are gathered into one path and filled by a single operator.
        const auto rects = codeRectangles(it);
        if (rects.empty()) return true;
        out += "0 0 0 rg\n";
        for (const QRectF& r : rects) {
          rect(out, r);
          out += "re\n";
        }
        out += "f\n";
        return true;
      }
      case DrawItem::Kind::Picture: {
        // A picture that is absent draws nothing and does not stop the document.
        if (!it.image || it.image->isNull()) return true;
        const QImage& img = *it.image;
        QRectF target = it.rect;
        // Keeps the proportions and centres the result: a 200 x 100 image in a 50 x 50 rectangle
        // becomes 50 x 25. A mode that is neither Scale nor Centre stretches the image over the
        // whole rectangle.
        if (it.pictureMode == PictureMode::Scale) {
          QSizeF sz = QSizeF(img.size()).scaled(it.rect.size(), Qt::KeepAspectRatio);
          target = QRectF(QPointF(0, 0), sz);
          target.moveCenter(it.rect.center());
        } else if (it.pictureMode == PictureMode::Centre) {
          // 72 / s_ is the number of report units per inch, so a pixel counts as 1/96 inch: at 254
          // units per inch a 96 pixel image is 254 units wide. What exceeds the rectangle is cut
          // by the clip below.
          const double per96 = 72.0 / s_ / 96.0;  // report units per 1/96 inch
          target = QRectF(QPointF(0, 0), QSizeF(img.width() * per96, img.height() * per96));
          target.moveCenter(it.rect.center());
        }
        QByteArray name;
        for (const auto& [p, n] : pictures)
          if (p == &img) name = n;
        if (name.isEmpty()) {
          name = "Im" + QByteArray::number(static_cast<qulonglong>(pictures.size()) + 1);
          pictures.emplace_back(&img, name);
        }
        picturesOnPage.insert(name);
        out += "q ";
        rect(out, it.rect);
        out += "re W n ";
        // A PDF image fills a square of side 1, which this matrix stretches to the target's size
        // and moves to its lower left corner.
        num(out, target.width() * s_);
        out += "0 0 ";
        num(out, target.height() * s_);
        num(out, X(target.left()));
        num(out, Y(target.bottom()));
        out += "cm /";
        out.append(name.constData(), static_cast<size_t>(name.size()));
        out += " Do Q\n";
        return true;
      }
    }
    return true;
  }

  const FontTable& fonts_;
  // The face found for each style asked so far, null where there is none.
  std::vector<std::pair<FontSpec, UsedFace*>> styles_;
  double s_ = 1, h_ = 0;
};

// The places of a document's objects, written as they come: a page's two objects as soon as it is
// drawn, under numbers fixed by its rank (the catalog 1, the pages tree 2, then each page's contents
// and page, copies included), so the lines of the index for them follow each other and can be set
// aside as they are made; every other object (faces, pictures, information) takes the next number
// after the pages' and has its place kept here, a few dozen at most.
class ObjectStream {
 public:
  // The first number after the pages' objects: 3 pages take 3 to 8, and next_ starts at 9. The
  // spool is cleared first because it may hold lines of an earlier document.
  ObjectStream(PdfSink& out, int pages, ByteSpool& spool) : out_(out), pages_(pages), next_(3 + 2 * pages), spool_(spool) {
    spool_.clear();
    lines_.reserve(kLinesKept);
    // The four bytes above 127 in the comment line tell transfer programs that the file is binary.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  }

  int contentsOf(int rank) const { return 3 + 2 * rank; }
  int pageOf(int rank) const { return 4 + 2 * rank; }
  // A number for an object written later (a face referred to before its subset is known).
  int reserve() { return next_++; }

  void begin(int number) {
    if (number >= 3 && number < 3 + 2 * pages_) {
      // The spooled lines carry no number; their position in the index says which object they
      // belong to, so page objects must come strictly in order.
      if (number != 3 + pageObjects_) throw std::logic_error("PDF page objects out of order");
      char e[24];
      // An index line is exactly 20 bytes, by which readers find an entry: offset 1234 gives
      // "0000001234 00000 n " and a line end.
      std::snprintf(e, sizeof e, "%010lld 00000 n \n", static_cast<long long>(at_));
      lines_.append(e, 20);
      if (lines_.size() >= kLinesKept) {
        spool_.append(lines_.data(), lines_.size());
        lines_.clear();
      }
      ++pageObjects_;
    } else {
      // at_ still points at the object's first byte, so its place must be noted before the header
      // is written.
      placed_[number] = at_;
    }
    write(std::to_string(number));
    write(" 0 obj\n");
  }
  void end() { write("\nendobj\n"); }

  void object(int number, const QByteArray& body) {
    begin(number);
    writeBytes(body);
    end();
  }
  int object(const QByteArray& body) {
    const int n = reserve();
    object(n, body);
    return n;
  }
  // The dictionary comes without its angle brackets, as the length is added to it. The line end
  // before endstream is not counted in that length.
  void stream(int number, const QByteArray& dict, const char* data, size_t size) {
    begin(number);
    write("<<");
    writeBytes(dict);
    write(" /Length ");
    write(std::to_string(size));
    write(" >>\nstream\n");
    write(data, size);
    write("\nendstream");
    end();
  }
  int stream(const QByteArray& dict, const QByteArray& data) {
    const int n = reserve();
    stream(n, dict, data.constData(), static_cast<size_t>(data.size()));
    return n;
  }

  // Every byte of the file must pass through here: the index is made of at_, and bytes sent to the
  // sink directly would shift all later offsets.
  void write(const char* data, size_t size) {
    out_.write(data, size);
    at_ += static_cast<qint64>(size);
  }
  void write(std::string_view s) { write(s.data(), s.size()); }
  void writeBytes(const QByteArray& b) { write(b.constData(), static_cast<size_t>(b.size())); }

  // The index and the trailer; every number handed out must have been written.
  void finish(int root, int info) {
    if (pageObjects_ != 2 * pages_) throw std::logic_error("PDF ended before its pages");
    // Taken before the table is written, since startxref must give the offset where the table
    // begins.
    const qint64 xref = at_;
    write("xref\n0 " + std::to_string(next_) + "\n0000000000 65535 f \n");
    const auto line = [this](int number) {
      const auto it = placed_.find(number);
      if (it == placed_.end()) throw std::logic_error("PDF object " + std::to_string(number) + " never written");
      char e[24];
      std::snprintf(e, sizeof e, "%010lld 00000 n \n", static_cast<long long>(it->second));
      write(e, 20);
    };
    line(1);
    line(2);
    // The last lines join those set aside earlier, so that draining gives them back in page order.
    if (!lines_.empty()) spool_.append(lines_.data(), lines_.size());
    lines_.clear();
    spool_.drain([this](const char* data, size_t size) { write(data, size); });
    for (int n = 3 + 2 * pages_; n < next_; ++n) line(n);
    write("trailer\n<< /Size " + std::to_string(next_) + " /Root " + std::to_string(root) + " 0 R /Info " +
          std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  }

  // An estimate: 48 bytes stand for a map entry with its node.
  size_t heldBytes() const { return lines_.capacity() + placed_.size() * 48; }

 private:
  static constexpr size_t kLinesKept = 20 * 1024;  // the index's lines of a thousand objects

  PdfSink& out_;
  const int pages_;
  int next_;
  int pageObjects_ = 0;
  // Bytes written so far, hence the offset of the next one.
  qint64 at_ = 0;
  ByteSpool& spool_;
  std::string lines_;
  std::map<int, qint64> placed_;
};

// The index's lines kept in memory, for pages that are in memory themselves.
class MemorySpool final : public ByteSpool {
 public:
  void append(const char* data, size_t size) override { bytes_.append(data, size); }
  void drain(const std::function<void(const char*, size_t)>& take) override {
    if (!bytes_.empty()) take(bytes_.data(), bytes_.size());
    clear();
  }
  // Swapping with an empty string gives the memory back, which clear() alone would not have to do.
  void clear() override { std::string().swap(bytes_); }
  size_t size() const { return bytes_.capacity(); }

 private:
  std::string bytes_;
};

class ByteArraySink final : public PdfSink {
 public:
  explicit ByteArraySink(QByteArray& out) : out_(out) {}
  void write(const char* data, size_t size) override { out_.append(data, static_cast<qsizetype>(size)); }

 private:
  QByteArray& out_;
};

// A picture's objects (its pixels, and its transparency as a mask); the reference to them.
QByteArray imageObjects(ObjectStream& o, const QImage& source) {
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  QByteArray pixels;
  pixels.reserve(rgb.width() * rgb.height() * 3);
  // Copied row by row because QImage pads rows to a multiple of 4 bytes: 5 pixels are 15 bytes in
  // a row of 16, and PDF expects no padding.
  for (int y = 0; y < rgb.height(); ++y)
    pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
  QByteArray mask;
  // The mask is written first, as the picture's dictionary needs its number.
  if (source.hasAlphaChannel()) {
    const QImage a = source.convertToFormat(QImage::Format_ARGB32);
    QByteArray alpha;
    alpha.reserve(a.width() * a.height());
    for (int y = 0; y < a.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
      for (int x = 0; x < a.width(); ++x) alpha += static_cast<char>(qAlpha(line[x]));
    }
    const int m = o.stream(" /Type /XObject /Subtype /Image /Width " + QByteArray::number(a.width()) + " /Height " +
                               QByteArray::number(a.height()) +
                               " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                           deflated(alpha));
    mask = " /SMask " + QByteArray::number(m) + " 0 R";
  }
  const int n = o.stream(" /Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) + " /Height " +
                             QByteArray::number(rgb.height()) +
                             " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode" + mask,
                         deflated(pixels));
  return QByteArray::number(n) + " 0 R";
}

}  // namespace

struct PdfPageWriter::State {
  State(const FontTable& fonts, PdfSink& out, int paginas, ByteSpool* spool)
      : doc(fonts), objects(out, paginas, spool ? *spool : memory), pages(paginas) {}

  Document doc;
  MemorySpool memory;  // before `objects`, which clears the spool it is given
  ObjectStream objects;
  const int pages;
  // Also the rank of the next page, from which its two object numbers follow.
  int added = 0;
  // Set once a page could not be drawn; add() then goes on returning false and finish() throws.
  bool failed = false;
  // The page being written: its operators, their compressed stream, the faces and pictures it uses.
  Content content;
  std::vector<char> compressed;
  std::vector<int> facesOnPage;
  std::set<QByteArray> picturesOnPage;
  std::string pageObject;
  std::map<int, int> fontObjects;                 // the Type0 font's number, by the face's index
  std::map<QByteArray, QByteArray> pictureObjects;  // the reference, by the picture's name
};

PdfPageWriter::PdfPageWriter(const FontTable& fonts, PdfSink& out, int pages, ByteSpool* spool)
    : s_(std::make_unique<State>(fonts, out, pages, spool)) {}

PdfPageWriter::~PdfPageWriter() = default;

// Draws the page, writes pictures not yet in the file, then the page's contents and the page
// object.
bool PdfPageWriter::add(const PreparedPage& p) {
  State& s = *s_;
  if (s.failed) return false;
  if (s.added >= s.pages) throw std::logic_error("more PDF pages than announced");
  s.facesOnPage.clear();
  s.picturesOnPage.clear();
  if (!s.doc.pageContent(p, s.content, s.facesOnPage, s.picturesOnPage)) {
    s.failed = true;
    return false;
  }
  ObjectStream& o = s.objects;
  // The pictures this page shows first, each written once for the document.
  for (const QByteArray& name : s.picturesOnPage) {
    if (s.pictureObjects.count(name)) continue;
    // Pictures must be written here, between objects, since nothing may be opened inside another
    // object.
    for (const auto& [img, n] : s.doc.pictures)
      if (n == name) s.pictureObjects[name] = imageObjects(o, *img);
  }
  const int rank = s.added++;
  // Shrinks back when a picture's page needed far more room than a list's page.
  if (s.compressed.capacity() > kRoomKept) std::vector<char>().swap(s.compressed);
  // The buffer may be longer than the stream, so the length returned is what goes into the file.
  const size_t length = deflateInto(s.compressed, s.content.data(), s.content.size());
  o.stream(o.contentsOf(rank), " /Filter /FlateDecode", s.compressed.data(), length);

  std::string& page = s.pageObject;
  page.assign("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
  // Whole points, as paper sizes are known by (A4 is 595 x 842).
  page += std::to_string(std::lround(p.width * 72.0 / p.units.perInch()));
  page += ' ';
  page += std::to_string(std::lround(p.height * 72.0 / p.units.perInch()));
  page += "] /Resources << /Font <<";
  for (int face : s.facesOnPage) {
    // The first page using a face reserves its number; later pages find it here. The font object
    // itself follows in finish(), when its glyphs are known.
    auto [it, fresh] = s.fontObjects.emplace(face, 0);
    if (fresh) it->second = o.reserve();
    page += " /F" + std::to_string(face) + " " + std::to_string(it->second) + " 0 R";
  }
  page += " >> /XObject <<";
  for (const QByteArray& name : s.picturesOnPage) {
    page += " /";
    page.append(name.constData(), static_cast<size_t>(name.size()));
    page += ' ';
    const QByteArray& ref = s.pictureObjects.at(name);
    page.append(ref.constData(), static_cast<size_t>(ref.size()));
  }
  page += " >> >> /Contents " + std::to_string(o.contentsOf(rank)) + " 0 R >>";
  // Must follow the contents object directly, as ObjectStream checks the order of page objects.
  o.begin(o.pageOf(rank));
  o.write(page);
  o.end();
  return true;
}

void PdfPageWriter::finish(const PdfInfo& info) {
  State& s = *s_;
  if (s.failed) throw std::logic_error("a PDF whose page could not be written has no end");
  if (s.added != s.pages) throw std::logic_error("PDF ended before its pages");
  ObjectStream& o = s.objects;
  // Faces: the process's cached subsets, one set of objects per face in this document.
  for (auto& [path, used] : s.doc.faces) {
    const auto number = s.fontObjects.find(used.index);
    if (number == s.fontObjects.end()) continue;  // looked up for a text that was never written
    std::shared_ptr<const FaceBlob> blob;
    {
      // The face and its cached blob are shared by the process. The lock ends with this block, and
      // the shared pointer keeps the blob alive should another document replace it meanwhile.
      const std::lock_guard<std::mutex> lock(facesMutex);
      blob = used.face->blob(used.glyphSet(), used.baseName);
    }
    const TtfFace& f = *used.face;
    // PDF font metrics are in thousandths of an em: 1434 in a face of 2048 units becomes 700.
    const auto scaled = [&f](int v) { return QByteArray::number(std::lround(v * 1000.0 / f.upem())); };
    const int program = o.stream(" /Filter /FlateDecode /Length1 " + QByteArray::number(blob->programLength), blob->program);
    const QByteArray name = "/" + QByteArray::fromStdString(blob->tag);
    const int descriptor =
        o.object("<< /Type /FontDescriptor /FontName " + name + " /Flags 32 /FontBBox [" + scaled(f.bbox()[0]) + " " +
                 scaled(f.bbox()[1]) + " " + scaled(f.bbox()[2]) + " " + scaled(f.bbox()[3]) + "] /ItalicAngle 0 /Ascent " +
                 scaled(f.ascent()) + " /Descent " + scaled(f.descent()) + " /CapHeight " + scaled(f.ascent()) +
                 " /StemV 80 /FontFile2 " + QByteArray::number(program) + " 0 R >>");
    // The identity map works because the subset keeps the face's glyph numbers. A glyph without an
    // entry in W would have width 0.
    const int cid = o.object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                             QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 0 /W " + blob->widths + " >>");
    const int unicode = o.stream(" /Filter /FlateDecode", blob->toUnicode);
    // Written under the number that the pages already refer to.
    o.object(number->second, "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                                 " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cid) +
                                 " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R >>");
  }
  // The pages tree names every page, written a few at a time.
  o.begin(2);
  o.write("<< /Type /Pages /Kids [");
  std::string kids;
  for (int rank = 0; rank < s.pages; ++rank) {
    kids += std::to_string(o.pageOf(rank));
    kids += " 0 R ";
    if (kids.size() > 4096 || rank + 1 == s.pages) {
      o.write(kids);
      kids.clear();
    }
  }
  o.write("] /Count " + std::to_string(s.pages) + " >>");
  o.end();
  const int metadata = o.stream(" /Type /Metadata /Subtype /XML", xmpPacket(info));
  o.object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata " + QByteArray::number(metadata) + " 0 R >>");
  // Taken in UTC, which the Z after it in the information object declares.
  const QByteArray created = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
  const int infoObject =
      o.object("<< /Title " + pdfTextString(info.title) + " /Author " + pdfTextString(info.author) + " /Keywords " +
               pdfTextString(info.keywords) + " /Creator " + pdfTextString(info.creator) + " /Producer " +
               pdfTextString(info.creator) + " /CreationDate (D:" + created + "Z) >>");
  o.finish(1, infoObject);
}

// Buffers count with their real capacity, entries of sets and maps with a rough size each. A spool
// handed in by the caller is not included.
size_t PdfPageWriter::heldBytes() const {
  const State& s = *s_;
  size_t n = s.content.capacity() + s.compressed.capacity() + s.pageObject.capacity() +
             s.facesOnPage.capacity() * sizeof(int) + s.picturesOnPage.size() * 64 + s.fontObjects.size() * 48 +
             s.pictureObjects.size() * 96 + s.objects.heldBytes() + s.memory.size();
  n += s.doc.heldBytes();
  return n;
}

std::optional<QByteArray> PdfWriter::write(const PreparedReport& report, const PdfInfo& info, int copies) const {
  // Wraps the report as a page source, so reports in memory and stored pages take the same path.
  return writePdf(fonts_, ReportPages(report), info, copies);
}

bool writePdf(const FontTable& fonts, const PageSource& source, const PdfInfo& info, PdfSink& out, int copies) {
  // Zero or negative copies count as one.
  copies = std::max(1, copies);
  const int count = source.pageCount();
  // The total must be known now, because it fixes the object numbers: 3 pages in 2 copies announce
  // 6.
  PdfPageWriter writer(fonts, out, count * copies, source.spool());
  // Copies come out collated, 1 2 3 1 2 3, with each page read and drawn again for each copy.
  for (int copy = 0; copy < copies; ++copy)
    for (int i = 0; i < count; ++i)
      if (!writer.add(source.at(i))) return false;
  writer.finish(info);
  return true;
}

std::optional<QByteArray> writePdf(const FontTable& fonts, const PageSource& source, const PdfInfo& info, int copies) {
  QByteArray bytes;
  ByteArraySink sink(bytes);
  // On failure the partial bytes are dropped here, so a caller gets a complete document or
  // nothing.
  if (!writePdf(fonts, source, info, sink, copies)) return std::nullopt;
  return bytes;
}

}  // namespace platform::report
