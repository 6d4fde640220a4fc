#pragma once
// What an opener hands to the window it opens (the window's public fields set before showing it)
// and what it reads back when the window closes (its modal result and output fields). Values are
// text, as they would be typed into the fields; the helpers read them as numbers and flags.

#include <map>
#include <string>

class WindowArgs {
 public:
  WindowArgs() = default;
  WindowArgs(std::initializer_list<std::pair<const std::string, std::string>> values) : values_(values) {}

  void set(const std::string& name, const std::string& value) { values_[name] = value; }
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  // The value; `fallback` when the field was not set.
  std::string text(const std::string& name, const std::string& fallback = {}) const;
  // The value as an integer; `fallback` when not set or not a number.
  long long integer(const std::string& name, long long fallback = 0) const;
  // "1", "S" and "True" (any case) are true, any other value false; `fallback` when not set.
  bool flag(const std::string& name, bool fallback = false) const;

  const std::map<std::string, std::string>& values() const { return values_; }
  bool operator==(const WindowArgs&) const = default;

 private:
  std::map<std::string, std::string> values_;
};

// How a modal window ended, with the fields its opener reads back.
struct WindowResult {
  bool accepted = false;  // modal result OK
  WindowArgs fields;
};
