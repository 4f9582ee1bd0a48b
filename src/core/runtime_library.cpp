/*
 * Opens a shared library and looks up its symbols, turning loader failures into exceptions.
 */
#include "src/core/runtime_library.hpp"

#include <dlfcn.h>

#include <string>

namespace kv {

// RTLD_NOW makes unresolved functions fail here instead of at a later call.
RuntimeLibrary::RuntimeLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) {
    const char* why = dlerror();
    throw std::runtime_error(why ? why : std::string(soname) + " could not be opened");
  }
}

void* RuntimeLibrary::symbol(const char* name) const {
  void* found = dlsym(handle_, name);
  if (!found) throw std::runtime_error(std::string("missing ") + name);
  return found;
}

}  // namespace kv
