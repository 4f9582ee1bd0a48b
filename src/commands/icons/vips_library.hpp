#pragma once
// libvips pulls in some thirty format libraries (OpenEXR, HDF5, FITS, ...).
// Linking them into the program would cost every start tens of milliseconds
// for a feature used now and then, so the library is opened on the first icon
// command instead and its functions are called through this table. The
// headers still give every function its exact type.
#include <vips/vips.h>

namespace kv::icons {

struct VipsLibrary {
  decltype(&::vips_init) init;
  decltype(&::vips_cache_set_max) cache_set_max;
  decltype(&::vips_error_clear) error_clear;
  decltype(&::vips_error_buffer_copy) error_buffer_copy;
  decltype(&::vips_pngload) pngload;
  decltype(&::vips_jpegload) jpegload;
  decltype(&::vips_format_sizeof) format_sizeof;
  decltype(&::vips_extract_area) extract_area;
  decltype(&::vips_image_hasalpha) image_hasalpha;
  decltype(&::vips_resize) resize;
  decltype(&::vips_premultiply) premultiply;
  decltype(&::vips_unpremultiply) unpremultiply;
  decltype(&::vips_cast) cast;
  decltype(&::vips_image_remove) image_remove;
  decltype(&::vips_pngsave_buffer) pngsave_buffer;
  decltype(&::vips_image_write_to_memory) image_write_to_memory;
  decltype(&::vips_image_new_from_memory_copy) image_new_from_memory_copy;
  decltype(&::vips_copy) copy;
  decltype(&::vips_image_get_typeof) image_get_typeof;
  decltype(&::vips_image_get_blob) image_get_blob;
  decltype(&::vips_image_set_blob_copy) image_set_blob_copy;
};

// Opens and starts the library once; every later call returns the same
// table. Throws IconError when the library cannot be opened or started.
const VipsLibrary& vips();

}  // namespace kv::icons
