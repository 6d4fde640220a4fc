#pragma once
// Links between objects that neither owns: an object that others may point at (Linkable) tells
// each of them when it is destroyed, and a Link clears itself then, so no pointer is left dangling
// whichever side goes first.

#include <algorithm>
#include <functional>
#include <vector>

namespace platform {

class Linkable;

class RemovalListener {
 public:
  virtual void removed(Linkable& target) = 0;

 protected:
  // Never deleted through this base; virtual so a listener's own destructor is one too.
  virtual ~RemovalListener() = default;
};

class Linkable {
 public:
  Linkable() = default;
  Linkable(const Linkable&) = delete;
  Linkable& operator=(const Linkable&) = delete;
  virtual ~Linkable() {
    // A listener may drop itself (or others) while told; work on a copy and re-check membership.
    const auto listeners = listeners_;
    for (RemovalListener* l : listeners)
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->removed(*this);
  }

  void addRemovalListener(RemovalListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
  }
  void removeRemovalListener(RemovalListener* l) { std::erase(listeners_, l); }

 private:
  std::vector<RemovalListener*> listeners_;
};

// A pointer to a T (a Linkable) that becomes null when the T is destroyed; `onRemoved` then runs.
template <class T>
class Link : private RemovalListener {
 public:
  explicit Link(std::function<void()> onRemoved = {}) : onRemoved_(std::move(onRemoved)) {}
  ~Link() { set(nullptr); }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  T* get() const { return target_; }
  explicit operator bool() const { return target_ != nullptr; }
  T* operator->() const { return target_; }

  void set(T* target) {
    if (target == target_) return;
    if (target_) static_cast<Linkable*>(target_)->removeRemovalListener(this);
    target_ = target;
    if (target_) static_cast<Linkable*>(target_)->addRemovalListener(this);
  }

 private:
  void removed(Linkable& target) override {
    if (target_ && static_cast<Linkable*>(target_) == &target) {
      target.removeRemovalListener(this);
      target_ = nullptr;
      if (onRemoved_) onRemoved_();
    }
  }

  T* target_ = nullptr;
  std::function<void()> onRemoved_;
};

}  // namespace platform
