#pragma once
// A shared library loaded at run time by its file name, and its functions found by name.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::ports {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary() { unload(); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the file (nothing when already loaded); false when it cannot be loaded (see error()).
  bool load(const std::filesystem::path& file);
  void unload();
  bool loaded() const { return handle_ != nullptr; }
  // The function's address, or null when the library is not loaded or lacks it.
  void* symbol(const std::string& name);
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform::ports
