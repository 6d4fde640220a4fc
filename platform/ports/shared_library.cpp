#include "platform/ports/shared_library.h"

#include <dlfcn.h>

namespace platform::ports {

bool SharedLibrary::load(const std::filesystem::path& file) {
  if (handle_) return true;
  // Functions resolved at once, so a library missing one of its own dependencies fails here.
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = ::dlerror();
    error_ = e ? e : file.string();
  }
  return handle_ != nullptr;
}

void SharedLibrary::unload() {
  if (!handle_) return;
  ::dlclose(handle_);
  handle_ = nullptr;
}

void* SharedLibrary::symbol(const std::string& name) {
  if (!handle_) return nullptr;
  ::dlerror();
  void* f = ::dlsym(handle_, name.c_str());
  if (!f) {
    const char* e = ::dlerror();
    error_ = e ? e : name;
  }
  return f;
}

}  // namespace platform::ports
