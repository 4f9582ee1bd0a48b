#pragma once
// The image codec and resizer behind the icon commands, on libvips. Every
// failure is an IconError carrying the codec's own message.
#include <vips/vips.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace kv::icons {

struct ImageUnref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

// Opens and decodes the file, the format chosen by its extension: ".png", or
// ".jpg" / ".jpeg" (any letter case). An image whose pixels would take more
// than 512 MiB is refused before decoding.
Image read_image(const std::filesystem::path& path);

std::uint32_t width(const Image& image);
std::uint32_t height(const Image& image);

// The rectangle (inside the image) as an image of its own.
Image extract(const Image& image, std::uint32_t left, std::uint32_t top, std::uint32_t w,
              std::uint32_t h);

// Resized to exactly w × h with the Lanczos3 kernel, stretching when the
// aspect changes; the pixel format (bands, depth) stays the same.
Image resize(const Image& image, std::uint32_t w, std::uint32_t h);

// "data:image/png;base64,..." of the image in its own pixel format.
std::string png_data_url(const Image& image);

}  // namespace kv::icons
