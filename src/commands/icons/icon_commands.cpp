#include "src/commands/icons/icon_commands.hpp"

#include <cmath>
#include <limits>

#include "src/commands/icons/icon_error.hpp"
#include "src/commands/icons/vips_image.hpp"
#include "src/core/utf8.hpp"

namespace kv {
namespace {

constexpr std::uint32_t kIconSize = 256;
constexpr double kPreviewSide = 512.0;

// A non-negative float to u32: beyond the range gives the maximum.
std::uint32_t to_u32(double v) {
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  if (!(v > 0)) return 0;
  return v >= kMax ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(v);
}

// Left or top edge: below 0 or not a number gives 0, at most size − 1.
double clamp_start(double v, std::uint32_t size) {
  double start = std::isnan(v) || v < 0 ? 0.0 : v;
  start = std::min(start, size == 0 ? 0.0 : double(size) - 1);
  return std::trunc(start);
}

// Width or height: at most what is left of the image after the edge, at least 1.
std::uint32_t clamp_extent(double v, double room) {
  double extent = std::isnan(v) ? room : std::isnan(room) ? v : std::min(v, room);
  return to_u32(std::trunc(std::max(extent, 1.0)));
}

}  // namespace

Json to_json(const ProjectIconImage& image) {
  return Json{{"dataUrl", image.data_url},
              {"width", image.width},
              {"height", image.height},
              {"previewWidth", image.preview_width},
              {"previewHeight", image.preview_height}};
}

CropRect clamp_crop(const CropInput& input, std::uint32_t image_width, std::uint32_t image_height) {
  const double x = clamp_start(input.sx, image_width);
  const double y = clamp_start(input.sy, image_height);
  return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
          clamp_extent(input.sw, double(image_width) - x), clamp_extent(input.sh, double(image_height) - y)};
}

std::pair<std::uint32_t, std::uint32_t> preview_size(std::uint32_t width, std::uint32_t height) {
  const double scale = kPreviewSide / double(std::max(width, height));
  auto side = [&](std::uint32_t v) { return to_u32(std::max(std::round(double(v) * scale), 1.0)); };
  return {side(width), side(height)};
}

std::optional<std::string> pick_project_icon(AppHandle& app) {
  FileDialogRequest request;
  request.filters.push_back({"图片", {"png", "jpg", "jpeg"}});
  auto path = app.pick_file(request);
  if (!path) return std::nullopt;
  // Paths are bytes; the page gets text, with U+FFFD where they are no UTF-8.
  return utf8::decode_lossy(path->string());
}

ProjectIconImage load_project_icon_preview(const std::string& path) {
  icons::Image image = icons::read_image(path);
  const std::uint32_t w = icons::width(image);
  const std::uint32_t h = icons::height(image);
  const auto [pw, ph] = preview_size(w, h);
  return {icons::png_data_url(icons::resize(image, pw, ph)), w, h, pw, ph};
}

std::string crop_project_icon(const std::string& path, const CropInput& input) {
  // Tested before the file is opened. A value that is not a number passes and
  // is clamped below.
  if (input.sw <= 0 || input.sh <= 0) throw IconError::invalid_area();
  icons::Image image = icons::read_image(path);
  const CropRect rect = clamp_crop(input, icons::width(image), icons::height(image));
  icons::Image region = icons::extract(image, rect.x, rect.y, rect.width, rect.height);
  return icons::png_data_url(icons::resize(region, kIconSize, kIconSize));
}

}  // namespace kv
