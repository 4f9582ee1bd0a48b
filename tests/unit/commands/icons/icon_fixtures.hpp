#pragma once
// Test images written with libvips, and the reading back of a data URL.
#include <vips/vips.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kv::test {

using Rgba = std::array<std::uint8_t, 4>;

// Writes a width × height image whose pixel (x, y) is paint(x, y); bands 3
// (RGB, alpha ignored) or 4. The format follows the extension (".png", ".jpg").
void write_image(const std::filesystem::path& path, int width, int height, int bands,
                 const std::function<Rgba(int x, int y)>& paint);

struct Decoded {
  int width = 0, height = 0, bands = 0;
  std::string pixels;  // 8-bit samples, row by row
  Rgba at(int x, int y) const;
  // Mean of each band over a rectangle.
  std::array<double, 4> mean(int x, int y, int w, int h) const;
};

// Decodes "data:image/png;base64,..." (fails the test otherwise).
Decoded decode_data_url(const std::string& url);

}  // namespace kv::test
