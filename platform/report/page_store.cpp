/*
 * Writes finished pages one after another into a temporary file as flat binary records and decodes
 * them back one at a time. add() builds a record, appends it at end_ and notes its place; at()
 * reads that record into the single page it reuses. Names, looks, pictures and codes stay in
 * memory and a record carries their numbers, so the file means nothing without the store that
 * wrote it. Both functions must agree on the order of the bytes. A writer's spool borrows the room
 * behind the last page by moving the same end_.
 */
#include "platform/report/page_store.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace platform::report {

namespace {

// Pages are read back by the process that wrote them, so each item is kept as its fields' own
// bytes: no byte order, no versions, one copy per field.
static_assert(std::is_trivially_copyable_v<QRectF> && std::is_trivially_copyable_v<QColor>);

// What an item's flags byte says it carries beyond its look and text.
enum : uint8_t { kClip = 1, kNeedsPageCount = 2, kClipRect = 4, kImage = 8, kModules = 16 };

// A band item: its rectangle, two names and its kind.
constexpr size_t kSmallestItem = sizeof(QRectF) + 2 * sizeof(uint32_t) + 1;

struct PageHead {
  int32_t report, number, units;
  uint32_t count;
  double dotsPerInch, width, height;
};

template <typename T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Reads the page's bytes in order; a page that ends early is refused rather than read past.
class Reader {
 public:
  Reader(const char* data, size_t size) : at_(data), end_(data + size) {}
  template <typename T>
  T take() {
    T v;
    // Copied out rather than read through a cast pointer: after a text of odd length the next
    // value sits at an unaligned address.
    std::memcpy(&v, need(sizeof v), sizeof v);
    return v;
  }
  const char* need(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
    const char* p = at_;
    at_ += n;
    return p;
  }
  bool done() const { return at_ == end_; }

 private:
  const char* at_;
  const char* end_;
};

}  // namespace

PageStore::PageStore(std::string title) : title_(std::move(title)) {
  file_.setFileTemplate(QDir::tempPath() + QStringLiteral("/vondrel-paginas-XXXXXX"));
  if (!file_.open())
    throw std::runtime_error("Não foi possível criar o arquivo temporário das páginas do relatório em " +
                             QDir::tempPath().toStdString() + ": " + file_.errorString().toStdString());
}

// Pictures are told apart by address, not content. images_ keeps each one alive, so its address
// cannot pass to another object while known_ still holds it. A null picture gives -1, and add()
// then leaves its flag unset.
int PageStore::indexOf(const std::shared_ptr<const QImage>& image) {
  if (!image) return -1;
  auto [it, fresh] = known_.emplace(image.get(), static_cast<int>(images_.size()));
  if (fresh) images_.push_back(image);
  return it->second;
}

// Shares known_ with the pictures: objects alive at the same time have different addresses, and
// each number counts within its own list.
int PageStore::indexOf(const std::shared_ptr<const BarcodeModules>& modules) {
  if (!modules) return -1;
  auto [it, fresh] = known_.emplace(modules.get(), static_cast<int>(codes_.size()));
  if (fresh) codes_.push_back(modules);
  return it->second;
}

size_t PageStore::LookHash::operator()(const Look& l) const {
  size_t h = std::hash<std::string>()(l.font.name);
  const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  for (double d : {l.font.points, l.font.height, l.emSize, l.ascent, l.penWidth}) mix(std::hash<double>()(d));
  mix(l.colour.rgba64());
  // Packs the small fields into separate bits: italic in bit 0, bold in bit 1, picture mode from
  // bit 8, alignment from 16 and sides from 24. Bold italic with sides 15 and zeros elsewhere
  // gives 0x0F000003.
  mix((static_cast<size_t>(l.align) << 16) ^ (static_cast<size_t>(l.pictureMode) << 8) ^ (l.font.bold << 1) ^ l.font.italic ^
      (static_cast<size_t>(l.sides) << 24));
  return h;
}

// The number is the look's position in looks_, taken before the push, so the first look gets 0.
// emplace copies the key, which leaves l whole to be moved into the list afterwards.
uint32_t PageStore::lookOf(const DrawItem& it) {
  Look l{it.font, it.emSize, it.ascent, it.colour, it.align, it.penWidth, it.sides, it.pictureMode};
  auto [found, fresh] = lookIndex_.emplace(l, static_cast<uint32_t>(looks_.size()));
  if (fresh) looks_.push_back(std::move(l));
  return found->second;
}

uint32_t PageStore::nameOf(const std::string& name) {
  auto [it, fresh] = nameIndex_.emplace(name, static_cast<uint32_t>(names_.size()));
  if (fresh) names_.push_back(name);
  return it->second;
}

void PageStore::add(PreparedPage&& page) {
  std::string& bytes = writeBuffer_;
  bytes.clear();
  put(bytes, PageHead{page.report, page.number, static_cast<int32_t>(page.units.kind),
                      static_cast<uint32_t>(page.items.size()), page.units.dotsPerInch, page.width, page.height});
  for (const DrawItem& it : page.items) {
    put(bytes, it.rect);
    put(bytes, nameOf(it.band));
    put(bytes, nameOf(it.element));
    put(bytes, static_cast<uint8_t>(it.kind));
    // A band's record ends here, after 32 + 4 + 4 + 1 = 41 bytes, the size kSmallestItem counts
    // on; at() resets the remaining fields itself.
    if (it.kind == DrawItem::Kind::Band) continue;
    const int image = indexOf(it.image), modules = indexOf(it.modules);
    // Tells at() which optional fields follow: a clipped item with a clip rectangle and a picture
    // gets 1 + 4 + 8 = 13.
    const uint8_t flags = (it.clip ? kClip : 0) | (it.needsPageCount ? kNeedsPageCount : 0) |
                          (it.clipRect.isNull() ? 0 : kClipRect) | (image >= 0 ? kImage : 0) |
                          (modules >= 0 ? kModules : 0);
    put(bytes, lookOf(it));
    put(bytes, flags);
    put(bytes, it.textWidth);
    if (flags & kClipRect) put(bytes, it.clipRect);
    if (flags & kImage) put(bytes, static_cast<int32_t>(image));
    if (flags & kModules) put(bytes, static_cast<int32_t>(modules));
    put(bytes, static_cast<uint32_t>(it.text.size()));
    bytes += it.text;
  }
  const auto size = static_cast<qint64>(bytes.size());
  // A page read back or a writer's spool may have moved the file's position.
  if ((file_.pos() != end_ && !file_.seek(end_)) || file_.write(bytes.data(), size) != size || !file_.flush())
    throw std::runtime_error("Não foi possível gravar as páginas do relatório em " + file_.fileName().toStdString() +
                             ": " + file_.errorString().toStdString());
  // Reached after the flush succeeded. A refused page leaves end_ and places_ as they were, so the
  // next page is written over whatever part of it got to the disk.
  places_.push_back({end_, size, page.report});
  end_ += size;
  ++pagesOfReport_[page.report];
}

const PreparedPage& PageStore::at(int index) const {
  if (index < 0 || index >= pageCount()) throw std::out_of_range("page " + std::to_string(index) + " not in the store");
  if (index == current_) return page_;
  // The page held is overwritten in place (its items' strings keep their room); until it is
  // whole again it is no page.
  current_ = -1;
  const Place& place = places_[static_cast<size_t>(index)];
  readBuffer_.resize(static_cast<size_t>(place.size));
  if (!file_.seek(place.offset) || file_.read(readBuffer_.data(), place.size) != place.size)
    throw std::runtime_error("Não foi possível ler as páginas do relatório: " + file_.errorString().toStdString());
  Reader r(readBuffer_.data(), readBuffer_.size());
  const auto head = r.take<PageHead>();
  PreparedPage& p = page_;
  p.report = head.report;
  p.number = head.number;
  p.units.kind = static_cast<Units::Kind>(head.units);
  p.units.dotsPerInch = head.dotsPerInch;
  p.width = head.width;
  p.height = head.height;
  p.lastNumber = pagesOfReport_.at(p.report);
  // Every item is at least its head: a count past what the bytes hold is refused before it is
  // given room.
  if (head.count > readBuffer_.size() / kSmallestItem)
    throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
  // Items left from the page before keep their old values as well as their memory, so the loop
  // must set or reset every field, or a picture or clip of that page would show up here.
  p.items.resize(head.count);
  const auto name = [this](uint32_t i) -> const std::string& {
    if (i >= names_.size()) throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
    return names_[i];
  };
  for (DrawItem& it : p.items) {
    it.rect = r.take<QRectF>();
    it.band = name(r.take<uint32_t>());
    it.element = name(r.take<uint32_t>());
    it.kind = static_cast<DrawItem::Kind>(r.take<uint8_t>());
    if (it.kind == DrawItem::Kind::Band) {
      // As a band item is made: nothing but its name and place.
      it.text.clear();
      it.font = FontSpec{};
      it.emSize = it.ascent = it.textWidth = 0;
      it.align = Align::Left;
      it.colour = Qt::black;
      it.clip = it.needsPageCount = false;
      it.penWidth = 1;
      it.sides = 15;
      it.clipRect = QRectF();
      it.image.reset();
      it.pictureMode = PictureMode::Scale;
      it.modules.reset();
      continue;
    }
    const auto look = r.take<uint32_t>();
    if (look >= looks_.size()) throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
    const Look& l = looks_[look];
    it.font = l.font;
    it.emSize = l.emSize;
    it.ascent = l.ascent;
    it.colour = l.colour;
    it.align = l.align;
    it.penWidth = l.penWidth;
    it.sides = l.sides;
    it.pictureMode = l.pictureMode;
    const auto flags = r.take<uint8_t>();
    it.clip = flags & kClip;
    it.needsPageCount = flags & kNeedsPageCount;
    it.textWidth = r.take<double>();
    it.clipRect = (flags & kClipRect) ? r.take<QRectF>() : QRectF();
    if (flags & kImage)
      it.image = images_.at(static_cast<size_t>(r.take<int32_t>()));
    else
      it.image.reset();
    if (flags & kModules)
      it.modules = codes_.at(static_cast<size_t>(r.take<int32_t>()));
    else
      it.modules.reset();
    const auto length = r.take<uint32_t>();
    it.text.assign(r.need(length), length);
  }
  // Bytes left over mean the record and the decoding disagree, so the page is refused. Setting
  // current_ comes last: after a throw it stays -1 and the next call reads the file again.
  if (!r.done()) throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
  current_ = index;
  return page_;
}

// The spool's bytes follow the pages in the file; once read back (or given up) their room is the
// next pages' or the next writer's.
void PageStore::FileSpool::append(const char* data, size_t size) {
  if (size == 0) return;
  if (size_ == 0) start_ = store_.end_;
  // The spool must stay the last thing in the file. With pages ending at 5000 and 300 bytes
  // spooled, end_ is 5300; a page of 200 added then makes it 5500, and the next append throws
  // instead of overwriting that page.
  if (store_.end_ != start_ + size_) throw std::logic_error("pages added to a store while a writer spools");
  const auto n = static_cast<qint64>(size);
  QTemporaryFile& file = store_.file_;
  // Seeks each time because at() moves the shared file's position when pages are read between
  // appends.
  if (!file.seek(start_ + size_) || file.write(data, n) != n)
    throw std::runtime_error("Não foi possível gravar o PDF em " + file.fileName().toStdString() + ": " +
                             file.errorString().toStdString());
  size_ += n;
  store_.end_ = start_ + size_;
}

// Hands the bytes over in pieces of up to 64 KiB: 150000 bytes go as 65536, 65536 and 18928. If
// take throws, the spool keeps its bytes, as clearing comes last.
void PageStore::FileSpool::drain(const std::function<void(const char*, size_t)>& take) {
  QTemporaryFile& file = store_.file_;
  if (size_ > 0 && !file.flush())
    throw std::runtime_error("Não foi possível gravar o PDF em " + file.fileName().toStdString() + ": " +
                             file.errorString().toStdString());
  std::vector<char> piece(static_cast<size_t>(std::min<qint64>(size_, 64 * 1024)));
  for (qint64 done = 0; done < size_;) {
    const qint64 n = std::min<qint64>(size_ - done, static_cast<qint64>(piece.size()));
    if (!file.seek(start_ + done) || file.read(piece.data(), n) != n)
      throw std::runtime_error("Não foi possível ler o PDF de " + file.fileName().toStdString() + ": " +
                               file.errorString().toStdString());
    take(piece.data(), static_cast<size_t>(n));
    done += n;
  }
  clear();
}

void PageStore::FileSpool::clear() {
  // Gives the room back by moving end_ to where the spool began, provided nothing was written
  // behind it; the file itself is not shortened. If a page follows, end_ stays and the spool's
  // bytes remain as a gap.
  if (size_ > 0 && store_.end_ == start_ + size_) store_.end_ = start_;
  start_ = store_.end_;
  size_ = 0;
}

}  // namespace platform::report
