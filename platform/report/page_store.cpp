#include "platform/report/page_store.h"

#include <QDir>

#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace platform::report {

namespace {

// Pages are read back by the process that wrote them, so each item is kept as its fields' own
// bytes: no byte order, no versions, one copy per field.
static_assert(std::is_trivially_copyable_v<QRectF> && std::is_trivially_copyable_v<QColor>);

// What every item has.
struct ItemHead {
  QRectF rect;
  uint32_t band;
  uint32_t element;
  uint8_t kind;
};

// What every item but a band has, beside its text.
struct ItemBody {
  QRectF clipRect;
  QColor colour;
  double points, height, emSize, ascent, textWidth, penWidth;
  uint32_t font;
  uint32_t sides;
  uint32_t textLength;
  int32_t image, modules;
  uint8_t bold, italic, align, clip, needsPageCount, pictureMode;
};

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

int PageStore::indexOf(const std::shared_ptr<const QImage>& image) {
  if (!image) return -1;
  auto [it, fresh] = known_.emplace(image.get(), static_cast<int>(images_.size()));
  if (fresh) images_.push_back(image);
  return it->second;
}

int PageStore::indexOf(const std::shared_ptr<const BarcodeModules>& modules) {
  if (!modules) return -1;
  auto [it, fresh] = known_.emplace(modules.get(), static_cast<int>(codes_.size()));
  if (fresh) codes_.push_back(modules);
  return it->second;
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
    put(bytes, ItemHead{it.rect, nameOf(it.band), nameOf(it.element), static_cast<uint8_t>(it.kind)});
    if (it.kind == DrawItem::Kind::Band) continue;
    ItemBody b{};
    b.clipRect = it.clipRect;
    b.colour = it.colour;
    b.points = it.font.points;
    b.height = it.font.height;
    b.emSize = it.emSize;
    b.ascent = it.ascent;
    b.textWidth = it.textWidth;
    b.penWidth = it.penWidth;
    b.font = nameOf(it.font.name);
    b.sides = it.sides;
    b.textLength = static_cast<uint32_t>(it.text.size());
    b.image = indexOf(it.image);
    b.modules = indexOf(it.modules);
    b.bold = it.font.bold;
    b.italic = it.font.italic;
    b.align = static_cast<uint8_t>(it.align);
    b.clip = it.clip;
    b.needsPageCount = it.needsPageCount;
    b.pictureMode = static_cast<uint8_t>(it.pictureMode);
    put(bytes, b);
    bytes += it.text;
  }
  const auto size = static_cast<qint64>(bytes.size());
  if (file_.write(bytes.data(), size) != size || !file_.flush())
    throw std::runtime_error("Não foi possível gravar as páginas do relatório em " + file_.fileName().toStdString() +
                             ": " + file_.errorString().toStdString());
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
  if (head.count > readBuffer_.size() / sizeof(ItemHead))
    throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
  p.items.resize(head.count);
  const auto name = [this](uint32_t i) -> const std::string& {
    if (i >= names_.size()) throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
    return names_[i];
  };
  for (DrawItem& it : p.items) {
    const auto h = r.take<ItemHead>();
    it.kind = static_cast<DrawItem::Kind>(h.kind);
    it.band = name(h.band);
    it.element = name(h.element);
    it.rect = h.rect;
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
    const auto b = r.take<ItemBody>();
    it.text.assign(r.need(b.textLength), b.textLength);
    it.font.name = name(b.font);
    it.font.points = b.points;
    it.font.height = b.height;
    it.font.bold = b.bold;
    it.font.italic = b.italic;
    it.emSize = b.emSize;
    it.ascent = b.ascent;
    it.textWidth = b.textWidth;
    it.align = static_cast<Align>(b.align);
    it.colour = b.colour;
    it.clip = b.clip;
    it.needsPageCount = b.needsPageCount;
    it.penWidth = b.penWidth;
    it.sides = b.sides;
    it.clipRect = b.clipRect;
    it.pictureMode = static_cast<PictureMode>(b.pictureMode);
    if (b.image >= 0)
      it.image = images_.at(static_cast<size_t>(b.image));
    else
      it.image.reset();
    if (b.modules >= 0)
      it.modules = codes_.at(static_cast<size_t>(b.modules));
    else
      it.modules.reset();
  }
  if (!r.done()) throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
  current_ = index;
  return page_;
}

}  // namespace platform::report
