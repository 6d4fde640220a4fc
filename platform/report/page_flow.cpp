#include "platform/report/page_flow.h"

#include <algorithm>
#include <limits>

namespace platform::report {

namespace {
constexpr double kSlack = 1e-9;
}

void PageFlow::openPage() {
  ++page_;
  cursor_ = frame_.top;
  reserved_ = 0;
  hasFlow_ = false;
  hasTitle_ = false;
}

double PageFlow::limit() const {
  if (frame_.continuous) return std::numeric_limits<double>::infinity();
  return std::max(frame_.top, frame_.bottom - reserved_);
}

bool PageFlow::fits(double height) const { return cursor_ + std::max(0.0, height) <= limit() + kSlack; }

BandSlot PageFlow::place(double height) {
  BandSlot slot{page_, cursor_, std::max(0.0, height), false};
  const double room = std::max(0.0, limit() - cursor_);
  if (slot.height > room + kSlack) {
    slot.height = room;
    slot.cut = true;
  }
  cursor_ += slot.height;
  return slot;
}

BandSlot PageFlow::placeFixed(double height) { return place(height); }

BandSlot PageFlow::placeTitle(double height) {
  hasTitle_ = true;
  return place(height);
}

bool PageFlow::needsNewPage(double height, bool newPageBefore) const {
  if (!pageOpen()) return true;
  if (newPageBefore && hasFlow_) return true;
  if (fits(height)) return false;
  if (hasFlow_) return true;
  // A page without flowing bands yet: one that holds only its repeating headers is as fresh as
  // any, so the band is cut here; one whose titles left less than a fresh page's body moves it on.
  if (!hasTitle_) return false;
  const double room = std::max(0.0, limit() - cursor_);
  const double fresh = freshBody_ < 0 ? limit() - frame_.top : freshBody_;
  return room + kSlack < fresh;
}

BandSlot PageFlow::placeFlow(double height) {
  hasFlow_ = true;
  return place(height);
}

double PageFlow::footerTop(double footersHeight) const {
  if (frame_.continuous) return cursor_;
  return frame_.bottom - footersHeight;
}

}  // namespace platform::report
