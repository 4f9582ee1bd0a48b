#pragma once
// Turning a picture of the user's into a project icon: pick the file, show a
// preview to frame the crop, cut and scale the framed square to 256 × 256 and
// hand it back as a PNG data URL. Only the named file is read; nothing is
// written and no store lock is taken.
#include <cstdint>
#include <optional>
#include <string>

#include "src/core/json.hpp"
#include "src/records/command_inputs.hpp"
#include "src/router/app_handle.hpp"

namespace kv {

struct ProjectIconImage {
  std::string data_url;
  std::uint32_t width = 0;  // of the source image
  std::uint32_t height = 0;
  std::uint32_t preview_width = 0;
  std::uint32_t preview_height = 0;
};
Json to_json(const ProjectIconImage& image);

// The crop rectangle in whole source pixels, always inside the image and at
// least 1 × 1.
struct CropRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
CropRect clamp_crop(const CropInput& input, std::uint32_t image_width, std::uint32_t image_height);

// The preview's size: the longer side becomes 512 (also enlarging).
std::pair<std::uint32_t, std::uint32_t> preview_size(std::uint32_t width, std::uint32_t height);

std::optional<std::string> pick_project_icon(AppHandle& app);
ProjectIconImage load_project_icon_preview(const std::string& path);
std::string crop_project_icon(const std::string& path, const CropInput& input);

}  // namespace kv
