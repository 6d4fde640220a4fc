#pragma once
// The table of embedded files; its definition is generated at build time from resources/.

#include <span>
#include <string_view>

namespace platform {

struct EmbeddedResource {
  std::string_view name;
  std::string_view bytes;
};

std::span<const EmbeddedResource> embeddedResources();

}  // namespace platform
