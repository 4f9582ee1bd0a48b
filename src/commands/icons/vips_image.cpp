#include "src/commands/icons/vips_image.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>

#include "src/commands/icons/icon_error.hpp"
#include "src/commands/icons/lanczos3.hpp"
#include "src/commands/icons/vips_library.hpp"

namespace kv::icons {
namespace {

constexpr std::uint64_t kMaxDecodedBytes = 512ull * 1024 * 1024;

// libvips reports some load failures only as a warning (for example a file
// that is not a PNG at all); the last one is kept so the error can say why.
std::mutex g_warning_mutex;
std::string g_last_warning;

void keep_warning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  std::lock_guard lock(g_warning_mutex);
  g_last_warning = message ? message : "";
}

void ensure_vips() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Each command reads its file anew; a cached load could hand back an
    // image of a file that has changed since.
    vips().cache_set_max(0);
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, keep_warning, nullptr);
  });
}

void clear_messages() {
  vips().error_clear();
  std::lock_guard lock(g_warning_mutex);
  g_last_warning.clear();
}

// The codec's message on one line: its error buffer, else its last warning.
std::string codec_message() {
  char* buffer = vips().error_buffer_copy();
  std::string text = buffer ? buffer : "";
  g_free(buffer);
  if (text.find_first_not_of(" \n") == std::string::npos) {
    std::lock_guard lock(g_warning_mutex);
    text = g_last_warning;
  }
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view part(text.data() + start, end - start);
    if (!part.empty()) {
      if (!line.empty()) line += "; ";
      line += part;
    }
    start = end + 1;
  }
  return line.empty() ? "unknown decoding error" : line;
}

[[noreturn]] void fail() { throw IconError::read_failed(codec_message()); }

Image adopt(VipsImage* image) { return Image(image); }

std::string lower_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext;
}

Image reduce(const Image& image, double hscale, double vscale) {
  VipsImage* out = nullptr;
  if (vips().resize(image.get(), &out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3,
                    nullptr) != 0)
    fail();
  return adopt(out);
}

bool integer_samples(VipsBandFormat format) {
  switch (format) {
    case VIPS_FORMAT_UCHAR:
    case VIPS_FORMAT_CHAR:
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_SHORT:
    case VIPS_FORMAT_UINT:
    case VIPS_FORMAT_INT: return true;
    default: return false;
  }
}

// The ICC profile says what the pixels' numbers mean, so it stays with them.
void keep_colour_profile(const Image& from, VipsImage* to) {
  if (!vips().image_get_typeof(from.get(), VIPS_META_ICC_NAME)) return;
  const void* data = nullptr;
  size_t size = 0;
  if (vips().image_get_blob(from.get(), VIPS_META_ICC_NAME, &data, &size) != 0) fail();
  vips().image_set_blob_copy(to, VIPS_META_ICC_NAME, data, size);
}

// Enlarged on our own kernel (lanczos3.hpp) and handed back to libvips in the
// pixel format, interpretation and resolution it came in.
Image enlarge(const Image& image, std::uint32_t w, std::uint32_t h) {
  VipsImage* as_double = nullptr;
  if (vips().cast(image.get(), &as_double, VIPS_FORMAT_DOUBLE, nullptr) != 0) fail();
  Image source = adopt(as_double);
  size_t bytes = 0;
  void* memory = vips().image_write_to_memory(source.get(), &bytes);
  if (!memory) fail();
  Pixels pixels{width(source), height(source), static_cast<std::uint32_t>(source->Bands), {}};
  const double* samples = static_cast<const double*>(memory);
  pixels.samples.assign(samples, samples + bytes / sizeof(double));
  g_free(memory);

  pixels = lanczos3_resample(pixels, w, h);
  // Rounded to the nearest level here, so the cast back only clips to the
  // format's range.
  if (integer_samples(image->BandFmt))
    for (double& v : pixels.samples) v = std::round(v);

  VipsImage* resampled = vips().image_new_from_memory_copy(
      pixels.samples.data(), pixels.samples.size() * sizeof(double), static_cast<int>(w),
      static_cast<int>(h), static_cast<int>(pixels.bands), VIPS_FORMAT_DOUBLE);
  if (!resampled) fail();
  Image as_read = adopt(resampled);
  VipsImage* cast = nullptr;
  if (vips().cast(as_read.get(), &cast, image->BandFmt, nullptr) != 0) fail();
  Image in_format = adopt(cast);
  VipsImage* out = nullptr;
  if (vips().copy(in_format.get(), &out, "interpretation", image->Type, "xres", image->Xres, "yres",
                  image->Yres, nullptr) != 0)
    fail();
  keep_colour_profile(image, out);
  return adopt(out);
}

// Lanczos3 on each axis: libvips reduces with the true kernel, and an axis
// that grows is enlarged on ours, after any reduction so fewer pixels grow.
Image resize_pixels(const Image& image, std::uint32_t w, std::uint32_t h) {
  const double hscale = double(w) / image->Xsize;
  const double vscale = double(h) / image->Ysize;
  if (hscale <= 1.0 && vscale <= 1.0) return reduce(image, hscale, vscale);
  if (hscale >= 1.0 && vscale >= 1.0) return enlarge(image, w, h);
  return enlarge(reduce(image, std::min(hscale, 1.0), std::min(vscale, 1.0)), w, h);
}

}  // namespace

Image read_image(const std::filesystem::path& path) {
  ensure_vips();
  clear_messages();
  const std::string ext = lower_extension(path);
  VipsImage* out = nullptr;
  int rc;
  // Sequential access streams the file top to bottom, keeping memory low for
  // large photos; fail_on makes damaged data an error instead of grey rows.
  if (ext == ".png") {
    rc = vips().pngload(path.c_str(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                      VIPS_FAIL_ON_ERROR, nullptr);
  } else if (ext == ".jpg" || ext == ".jpeg") {
    rc = vips().jpegload(path.c_str(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                       VIPS_FAIL_ON_ERROR, nullptr);
  } else {
    throw IconError::read_failed(ext.empty() ? "the file name has no image extension"
                                             : "unsupported image format \"" + ext.substr(1) +
                                                   "\" (only PNG and JPEG are read)");
  }
  if (rc != 0) fail();
  Image image = adopt(out);
  const std::uint64_t bytes = std::uint64_t(image->Xsize) * std::uint64_t(image->Ysize) *
                              std::uint64_t(image->Bands) * vips().format_sizeof(image->BandFmt);
  if (bytes > kMaxDecodedBytes)
    throw IconError::read_failed("the image is " + std::to_string(image->Xsize) + " × " +
                                 std::to_string(image->Ysize) +
                                 " pixels and would need more than 512 MiB to decode");
  return image;
}

std::uint32_t width(const Image& image) { return static_cast<std::uint32_t>(image->Xsize); }
std::uint32_t height(const Image& image) { return static_cast<std::uint32_t>(image->Ysize); }

Image extract(const Image& image, std::uint32_t left, std::uint32_t top, std::uint32_t w,
              std::uint32_t h) {
  VipsImage* out = nullptr;
  if (vips().extract_area(image.get(), &out, static_cast<int>(left), static_cast<int>(top),
                        static_cast<int>(w), static_cast<int>(h), nullptr) != 0)
    fail();
  return adopt(out);
}

Image resize(const Image& image, std::uint32_t w, std::uint32_t h) {
  if (!vips().image_hasalpha(image.get())) return resize_pixels(image, w, h);
  // Filter colours weighted by their opacity, or fully transparent pixels
  // bleed their hidden colour into the visible edge.
  VipsImage* pre = nullptr;
  if (vips().premultiply(image.get(), &pre, nullptr) != 0) fail();
  Image resized = resize_pixels(adopt(pre), w, h);
  VipsImage* un = nullptr;
  if (vips().unpremultiply(resized.get(), &un, nullptr) != 0) fail();
  Image unpremultiplied = adopt(un);
  VipsImage* cast = nullptr;
  if (vips().cast(unpremultiplied.get(), &cast, image->BandFmt, nullptr) != 0) fail();
  return adopt(cast);
}

std::string png_data_url(const Image& image) {
  // A photo's camera data (place, device) has no business in an icon.
  for (const char* field : {"exif-data", "xmp-data", "iptc-data"}) vips().image_remove(image.get(), field);
  void* buffer = nullptr;
  size_t size = 0;
  // Adaptive filtering: without it small icons come out several times larger.
  if (vips().pngsave_buffer(image.get(), &buffer, &size, "filter", VIPS_FOREIGN_PNG_FILTER_ALL,
                          nullptr) != 0)
    fail();
  std::string url = "data:image/png;base64,";
  const size_t prefix = url.size();
  url.resize(prefix + 4 * ((size + 2) / 3));
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(url.data() + prefix),
                                      static_cast<const unsigned char*>(buffer), static_cast<int>(size));
  g_free(buffer);
  url.resize(prefix + static_cast<size_t>(written));
  return url;
}

}  // namespace kv::icons
