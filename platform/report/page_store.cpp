#include "platform/report/page_store.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>

#include <stdexcept>

namespace platform::report {

namespace {

constexpr QDataStream::Version kVersion = QDataStream::Qt_6_0;

void put(QDataStream& s, const std::string& t) { s << QByteArray::fromStdString(t); }

std::string take(QDataStream& s) {
  QByteArray b;
  s >> b;
  return b.toStdString();
}

void put(QDataStream& s, const FontSpec& f) {
  put(s, f.name);
  s << f.points << f.height << f.bold << f.italic;
}

FontSpec takeFont(QDataStream& s) {
  FontSpec f;
  f.name = take(s);
  s >> f.points >> f.height >> f.bold >> f.italic;
  return f;
}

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

void PageStore::add(PreparedPage&& page) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    s.setVersion(kVersion);
    s << page.report << page.number << static_cast<int>(page.units.kind) << page.units.dotsPerInch << page.width
      << page.height << static_cast<quint32>(page.items.size());
    for (const DrawItem& it : page.items) {
      s << static_cast<quint8>(it.kind);
      put(s, it.band);
      put(s, it.element);
      s << it.rect;
      if (it.kind == DrawItem::Kind::Band) continue;
      put(s, it.text);
      put(s, it.font);
      s << it.emSize << it.ascent << it.textWidth << static_cast<quint8>(it.align) << it.colour << it.clip
        << it.needsPageCount << it.penWidth << it.sides << it.clipRect << indexOf(it.image)
        << static_cast<quint8>(it.pictureMode) << indexOf(it.modules);
    }
  }
  const qint64 offset = file_.size();
  if (!file_.seek(offset) || file_.write(bytes) != bytes.size() || !file_.flush())
    throw std::runtime_error("Não foi possível gravar as páginas do relatório em " + file_.fileName().toStdString() +
                             ": " + file_.errorString().toStdString());
  places_.push_back({offset, bytes.size(), page.report});
  ++pagesOfReport_[page.report];
}

const PreparedPage& PageStore::at(int index) const {
  if (index < 0 || index >= pageCount()) throw std::out_of_range("page " + std::to_string(index) + " not in the store");
  if (index == current_) return page_;
  const Place& place = places_[static_cast<size_t>(index)];
  if (!file_.seek(place.offset))
    throw std::runtime_error("Não foi possível ler as páginas do relatório: " + file_.errorString().toStdString());
  const QByteArray bytes = file_.read(place.size);
  if (bytes.size() != place.size)
    throw std::runtime_error("Não foi possível ler as páginas do relatório: " + file_.errorString().toStdString());
  QDataStream s(bytes);
  s.setVersion(kVersion);
  PreparedPage p;
  int units = 0;
  quint32 count = 0;
  s >> p.report >> p.number >> units >> p.units.dotsPerInch >> p.width >> p.height >> count;
  p.units.kind = static_cast<Units::Kind>(units);
  p.lastNumber = pagesOfReport_.at(p.report);
  p.items.reserve(count);
  for (quint32 i = 0; i < count; ++i) {
    DrawItem& it = p.items.emplace_back();
    quint8 kind = 0;
    s >> kind;
    it.kind = static_cast<DrawItem::Kind>(kind);
    it.band = take(s);
    it.element = take(s);
    s >> it.rect;
    if (it.kind == DrawItem::Kind::Band) continue;
    it.text = take(s);
    it.font = takeFont(s);
    quint8 align = 0, mode = 0;
    int image = -1, modules = -1;
    s >> it.emSize >> it.ascent >> it.textWidth >> align >> it.colour >> it.clip >> it.needsPageCount >> it.penWidth >>
        it.sides >> it.clipRect >> image >> mode >> modules;
    it.align = static_cast<Align>(align);
    it.pictureMode = static_cast<PictureMode>(mode);
    if (image >= 0) it.image = images_.at(static_cast<size_t>(image));
    if (modules >= 0) it.modules = codes_.at(static_cast<size_t>(modules));
  }
  if (s.status() != QDataStream::Ok) throw std::runtime_error("Páginas do relatório ilegíveis no arquivo temporário");
  page_ = std::move(p);
  current_ = index;
  return page_;
}

}  // namespace platform::report
