#include "platform/report/page_flow.h"

#include <algorithm>
#include <limits>

namespace platform::report {

void PageFlow::openPage() {
  ++page_;
  cursor_ = frame_.top;
  reserved_ = 0;
  hasFlow_ = false;
}

double PageFlow::limit() const {
  if (frame_.continuous) return std::numeric_limits<double>::infinity();
  return std::max(frame_.top, frame_.bottom - reserved_);
}

BandSlot PageFlow::place(double height) {
  BandSlot slot{page_, cursor_, std::max(0.0, height), false};
  const double room = std::max(0.0, limit() - cursor_);
  if (slot.height > room) {
    slot.height = room;
    slot.cut = true;
  }
  cursor_ += slot.height;
  return slot;
}

BandSlot PageFlow::placeFixed(double height) { return place(height); }

bool PageFlow::needsNewPage(double height, bool newPageBefore) const {
  if (!pageOpen()) return true;
  if (!hasFlow_) return false;
  if (newPageBefore) return true;
  return cursor_ + height > limit() + 1e-9;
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
