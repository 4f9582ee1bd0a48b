#include "src/commands/icons/vips_library.hpp"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

#include "src/commands/icons/icon_error.hpp"

namespace kv::icons {
namespace {

// The shared-object version is the library's ABI version; opening it by that
// name is the same check the library's own start-up macro makes.
const std::string kSoname = "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);

[[noreturn]] void unavailable(const std::string& why) {
  throw IconError::read_failed("the image library could not be loaded: " + why);
}

template <typename Function>
void bind(void* handle, const char* name, Function& slot) {
  void* symbol = dlsym(handle, name);
  if (!symbol) unavailable(std::string("missing ") + name);
  slot = reinterpret_cast<Function>(symbol);
}

VipsLibrary open_library() {
  // Kept open for the rest of the run: libvips cannot be shut down and
  // started again in one process.
  void* handle = dlopen(kSoname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) unavailable(dlerror());
  VipsLibrary lib{};
  bind(handle, "vips_init", lib.init);
  bind(handle, "vips_cache_set_max", lib.cache_set_max);
  bind(handle, "vips_error_clear", lib.error_clear);
  bind(handle, "vips_error_buffer_copy", lib.error_buffer_copy);
  bind(handle, "vips_pngload", lib.pngload);
  bind(handle, "vips_jpegload", lib.jpegload);
  bind(handle, "vips_format_sizeof", lib.format_sizeof);
  bind(handle, "vips_extract_area", lib.extract_area);
  bind(handle, "vips_image_hasalpha", lib.image_hasalpha);
  bind(handle, "vips_resize", lib.resize);
  bind(handle, "vips_premultiply", lib.premultiply);
  bind(handle, "vips_unpremultiply", lib.unpremultiply);
  bind(handle, "vips_cast", lib.cast);
  bind(handle, "vips_image_remove", lib.image_remove);
  bind(handle, "vips_pngsave_buffer", lib.pngsave_buffer);
  if (lib.init("kelvarion") != 0) unavailable("it failed to start");
  return lib;
}

}  // namespace

const VipsLibrary& vips() {
  // A failed load is tried again on the next command rather than remembered.
  static std::mutex mutex;
  static std::optional<VipsLibrary> library;
  std::lock_guard lock(mutex);
  if (!library) library = open_library();
  return *library;
}

}  // namespace kv::icons
