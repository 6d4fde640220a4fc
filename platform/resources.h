#pragma once
// Files the program carries inside itself: every file of the project's resources/ folder is
// embedded at build time under its name without extension ("FyxoNFeServicos").

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The bytes of an embedded file. A name that is not embedded raises std::runtime_error
// "Recurso não encontrado: " + name.
std::string_view resource(std::string_view name);
bool hasResource(std::string_view name);
std::vector<std::string> resourceNames();

}  // namespace platform
