/*
 * Loads libvips at run time and hands out a table of its functions. The first call to vips() opens
 * the library, binds the symbols and starts it, all under a mutex; later calls get the same table.
 * A std::runtime_error while opening or binding, or a failed start, becomes an IconError that
 * carries the reason.
 */
#include "src/commands/icons/vips_library.hpp"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "src/commands/icons/icon_error.hpp"
#include "src/core/runtime_library.hpp"

namespace kv::icons {
namespace {

// The shared-object version is the library's ABI version; opening it by that
// name is the same check the library's own start-up macro makes.
const std::string kSoname = "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);

[[noreturn]] void unavailable(const std::string& why) {
  throw IconError::read_failed("the image library could not be loaded: " + why);
}

VipsLibrary open_library() {
  VipsLibrary lib{};
  try {
    // The table's pointers are used long after this local is gone, so they stay valid only while
    // its destruction leaves the library loaded.
    const RuntimeLibrary library(kSoname.c_str());
    library.bind("vips_init", lib.init);
    library.bind("vips_cache_set_max", lib.cache_set_max);
    library.bind("vips_error_clear", lib.error_clear);
    library.bind("vips_error_buffer_copy", lib.error_buffer_copy);
    library.bind("vips_pngload", lib.pngload);
    library.bind("vips_jpegload", lib.jpegload);
    library.bind("vips_format_sizeof", lib.format_sizeof);
    library.bind("vips_extract_area", lib.extract_area);
    library.bind("vips_image_hasalpha", lib.image_hasalpha);
    library.bind("vips_resize", lib.resize);
    library.bind("vips_premultiply", lib.premultiply);
    library.bind("vips_unpremultiply", lib.unpremultiply);
    library.bind("vips_cast", lib.cast);
    library.bind("vips_image_remove", lib.image_remove);
    library.bind("vips_pngsave_buffer", lib.pngsave_buffer);
    library.bind("vips_image_write_to_memory", lib.image_write_to_memory);
    library.bind("vips_image_new_from_memory_copy", lib.image_new_from_memory_copy);
    library.bind("vips_copy", lib.copy);
    library.bind("vips_image_get_typeof", lib.image_get_typeof);
    library.bind("vips_image_get_blob", lib.image_get_blob);
    library.bind("vips_image_set_blob_copy", lib.image_set_blob_copy);
  } catch (const std::runtime_error& e) {
    unavailable(e.what());
  }
  // libvips must be started before its other functions are used, so the table is returned only
  // once this has succeeded.
  if (lib.init("kelvarion") != 0) unavailable("it failed to start");
  return lib;
}

}  // namespace

const VipsLibrary& vips() {
  // A failed load is tried again on the next command rather than remembered.
  static std::mutex mutex;
  static std::optional<VipsLibrary> library;
  std::lock_guard lock(mutex);
  // When open_library throws, the optional stays empty and the next call loads again. Once filled
  // it is not written again, so the returned reference can be used without the lock.
  if (!library) library = open_library();
  return *library;
}

}  // namespace kv::icons
