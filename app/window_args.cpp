/*
 * Reads the text fields as strings, integers and flags, each lookup leaving the map unchanged when
 * the name is absent.
 */
#include "app/window_args.h"

#include "platform/text.h"

std::string WindowArgs::text(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

long long WindowArgs::integer(const std::string& name, long long fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  auto v = platform::parseInt(platform::trim(it->second));
  return v ? *v : fallback;
}

bool WindowArgs::flag(const std::string& name, bool fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  const std::string& v = it->second;
  // The fallback no longer counts once the field is set: "0" or an empty text is false even with a
  // fallback of true.
  return v == "1" || platform::equalsIgnoreCase(v, "S") || platform::equalsIgnoreCase(v, "true");
}
