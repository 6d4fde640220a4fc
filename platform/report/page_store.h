#pragma once
// Prepared pages on their way out of the preparer. A report of a few pages is held whole
// (PreparedReport); a list of thousands of pages goes page by page into a sink as each page is
// finished, so no more than the page being filled lives in memory. A page store keeps the
// finished pages in a temporary file and reads one back when the preview, the printer or the PDF
// writer asks for it.

#include "platform/report/prepared_report.h"

#include <QTemporaryFile>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::report {

// Takes each finished page, in order. Pages handed on while their report is still being prepared
// carry lastNumber 0: the sink learns the count when the report ends.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void add(PreparedPage&& page) = 0;
};

// Bytes a writer sets aside while it reads the pages and reads back once, in order, at its end
// (the PDF writer's index of the pages' objects).
class ByteSpool {
 public:
  virtual ~ByteSpool() = default;
  // Throws std::runtime_error, saying why, when the bytes cannot be kept.
  virtual void append(const char* data, size_t size) = 0;
  // Hands what was appended since the last clear() to `take`, in pieces of at most a few dozen
  // kilobytes, and empties the spool.
  virtual void drain(const std::function<void(const char*, size_t)>& take) = 0;
  virtual void clear() = 0;
};

// Prepared pages read by their index, from 0. The page returned stays valid until the next call.
class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual std::string title() const = 0;
  virtual int pageCount() const = 0;
  virtual const PreparedPage& at(int index) const = 0;
  // Where a writer of these pages sets aside what grows with their number; none when the pages are
  // held in memory anyway (the writer then keeps it itself).
  virtual ByteSpool* spool() const { return nullptr; }
};

// A report held whole, read as a source.
class ReportPages final : public PageSource {
 public:
  explicit ReportPages(const PreparedReport& report) : report_(report) {}
  std::string title() const override { return report_.title; }
  int pageCount() const override { return static_cast<int>(report_.pages.size()); }
  const PreparedPage& at(int index) const override { return report_.pages.at(static_cast<size_t>(index)); }

 private:
  const PreparedReport& report_;
};

// Finished pages written to a temporary file (removed with the store); memory keeps each page's
// place in the file and the pictures, codes and names the pages share. Reading a page decodes it alone and
// fills its page count from the pages of its report in the store.
class PageStore final : public PageSink, public PageSource {
 public:
  explicit PageStore(std::string title = {});
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  // Throws std::runtime_error, saying why, when the disk refuses the page (full, gone).
  void add(PreparedPage&& page) override;

  std::string title() const override { return title_; }
  int pageCount() const override { return static_cast<int>(places_.size()); }
  // Throws std::runtime_error when the page cannot be read back.
  const PreparedPage& at(int index) const override;

  // The store's temporary file, after the pages.
  ByteSpool* spool() const override { return &spool_; }

  // The most pages decoded in memory at once (the one last read): what a reader costs.
  int pagesHeld() const { return current_ < 0 ? 0 : 1; }

 private:
  class FileSpool final : public ByteSpool {
   public:
    explicit FileSpool(PageStore& store) : store_(store) {}
    void append(const char* data, size_t size) override;
    void drain(const std::function<void(const char*, size_t)>& take) override;
    void clear() override;

   private:
    PageStore& store_;
    qint64 start_ = 0, size_ = 0;
  };

  struct Place {
    qint64 offset;
    qint64 size;
    int report;
  };
  int indexOf(const std::shared_ptr<const QImage>& image);
  int indexOf(const std::shared_ptr<const BarcodeModules>& modules);
  // Band, element and font names come from the layout, a few dozen in all: each is kept once here
  // and its number written with the items.
  uint32_t nameOf(const std::string& name);
  // What items share by their element rather than their row: font, colour, alignment, pen. A
  // layout has a few of them; each item carries its number.
  struct Look {
    FontSpec font;
    double emSize, ascent;
    QColor colour;
    Align align;
    double penWidth;
    unsigned sides;
    PictureMode pictureMode;
    bool operator==(const Look&) const = default;
  };
  struct LookHash {
    size_t operator()(const Look& l) const;
  };
  uint32_t lookOf(const DrawItem& it);

  std::string title_;
  mutable QTemporaryFile file_;
  std::vector<Place> places_;
  std::map<int, int> pagesOfReport_;
  std::vector<std::shared_ptr<const QImage>> images_;
  std::vector<std::shared_ptr<const BarcodeModules>> codes_;
  std::map<const void*, int> known_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> nameIndex_;
  std::vector<Look> looks_;
  std::unordered_map<Look, uint32_t, LookHash> lookIndex_;
  qint64 end_ = 0;
  std::string writeBuffer_;
  mutable std::vector<char> readBuffer_;
  mutable PreparedPage page_;
  mutable int current_ = -1;
  mutable FileSpool spool_{*this};
};

}  // namespace platform::report
