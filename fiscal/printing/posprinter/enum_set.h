#pragma once
// A set of members of an unscoped enumeration with consecutive values from 0, as a bit mask.

#include <cstdint>
#include <initializer_list>

namespace fiscal::printing {

template <typename E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> members) {
    for (E m : members) include(m);
  }

  constexpr bool contains(E m) const { return (bits_ & bit(m)) != 0; }
  constexpr void include(E m) { bits_ |= bit(m); }
  constexpr void exclude(E m) { bits_ &= ~bit(m); }
  constexpr void set(E m, bool on) { on ? include(m) : exclude(m); }
  constexpr void clear() { bits_ = 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr uint32_t bits() const { return bits_; }

  friend constexpr bool operator==(EnumSet a, EnumSet b) { return a.bits_ == b.bits_; }

 private:
  static constexpr uint32_t bit(E m) { return uint32_t{1} << static_cast<unsigned>(m); }
  uint32_t bits_ = 0;
};

}  // namespace fiscal::printing
