/*
 * Writes test images to disk and turns the data URLs returned by the icon code back into pixels.
 * write_image asks a callback for each pixel and encodes the result with libvips; decode_data_url
 * undoes the base64 and the PNG and fills a Decoded, whose interleaved bytes at and mean then
 * read. Problems are recorded as gtest failures and not thrown, so a caller carries on after one.
 */
#include "tests/unit/commands/icons/icon_fixtures.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <vector>

namespace kv::test {

void write_image(const std::filesystem::path& path, int width, int height, int bands,
                 const std::function<Rgba(int x, int y)>& paint) {
  ASSERT_EQ(VIPS_INIT("icons_tests"), 0);
  std::vector<std::uint8_t> pixels(size_t(width) * height * bands);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgba c = paint(x, y);
      for (int b = 0; b < bands; ++b) pixels[(size_t(y) * width + x) * bands + b] = c[b];
    }
  // The image refers to the memory of pixels without copying it, so the vector must outlive it;
  // saving and unref both happen before the function returns.
  VipsImage* image = vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, bands,
                                                VIPS_FORMAT_UCHAR);
  ASSERT_NE(image, nullptr);
  // Raw memory carries no colour meaning, so it is marked as sRGB for the savers.
  image->Type = VIPS_INTERPRETATION_sRGB;
  int rc = path.extension() == ".png" ? vips_pngsave(image, path.c_str(), nullptr)
                                      : vips_jpegsave(image, path.c_str(), "Q", 92, nullptr);
  g_object_unref(image);
  // Checked only after the unref, because a failed ASSERT returns at once and would leak the
  // image.
  ASSERT_EQ(rc, 0) << vips_error_buffer();
}

Rgba Decoded::at(int x, int y) const {
  // Alpha starts at 255, so an image with three bands reads as opaque.
  Rgba c{0, 0, 0, 255};
  for (int b = 0; b < bands; ++b)
    c[b] = static_cast<std::uint8_t>(pixels[(size_t(y) * width + x) * bands + b]);
  return c;
}

// The area must be non-empty and lie inside the image, as no bounds are checked.
std::array<double, 4> Decoded::mean(int x0, int y0, int w, int h) const {
  std::array<double, 4> sum{};
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int b = 0; b < 4; ++b) sum[b] += at(x, y)[b];
  for (auto& s : sum) s /= double(w) * h;
  return sum;
}

Decoded decode_data_url(const std::string& url) {
  const std::string prefix = "data:image/png;base64,";
  Decoded out;
  EXPECT_EQ(url.rfind(prefix, 0), 0u) << url.substr(0, 40);
  if (url.rfind(prefix, 0) != 0) return out;
  std::string b64 = url.substr(prefix.size());
  std::string bytes(b64.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                          reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  EXPECT_GT(n, 0);
  // EVP_DecodeBlock counts the padding as zero bytes.
  size_t padding = b64.size() >= 2 ? (b64.end()[-1] == '=') + (b64.end()[-2] == '=') : 0;
  // For example, 8 characters ending in "==" decode to 6 bytes, of which 4 are data.
  bytes.resize(static_cast<size_t>(std::max(n, 0)) - padding);
  VipsImage* image = nullptr;
  EXPECT_EQ(vips_pngload_buffer(bytes.data(), bytes.size(), &image, nullptr), 0) << vips_error_buffer();
  if (!image) return out;
  VipsImage* uchar = nullptr;
  // One byte per sample is what at relies on when it indexes the buffer.
  EXPECT_EQ(vips_cast(image, &uchar, VIPS_FORMAT_UCHAR, nullptr), 0);
  size_t size = 0;
  void* mem = vips_image_write_to_memory(uchar, &size);
  out.width = image->Xsize;
  out.height = image->Ysize;
  out.bands = image->Bands;
  out.pixels.assign(static_cast<const char*>(mem), size);
  g_free(mem);
  g_object_unref(uchar);
  g_object_unref(image);
  return out;
}

}  // namespace kv::test
