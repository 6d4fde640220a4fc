/*
 * Lookups scan the build-time table in order and match a name only exactly, letter case included.
 */
#include "platform/resources.h"

#include <stdexcept>

#include "platform/resources_data.h"

namespace platform {

namespace {

const EmbeddedResource* find(std::string_view name) {
  // The reference binds to the table's own element, not to the temporary span, so the returned
  // pointer stays good after the loop.
  for (const auto& r : embeddedResources())
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace

std::string_view resource(std::string_view name) {
  const EmbeddedResource* r = find(name);
  if (!r) throw std::runtime_error("Recurso não encontrado: " + std::string(name));
  return r->bytes;
}

bool hasResource(std::string_view name) { return find(name) != nullptr; }

std::vector<std::string> resourceNames() {
  std::vector<std::string> out;
  for (const auto& r : embeddedResources()) out.emplace_back(r.name);
  return out;
}

}  // namespace platform
