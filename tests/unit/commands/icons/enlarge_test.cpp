// Enlarged icons against a Lanczos3 reference computed here from the
// kernel's formula, straight in two dimensions. A bicubic enlargement stays
// within a few levels of it on smooth areas but misses the kernel's outer
// lobes beside every edge, so random pixels show the difference at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "src/commands/icons/icon_commands.hpp"
#include "tests/support/test_support.hpp"
#include "tests/unit/commands/icons/icon_fixtures.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::Rgba;

// sinc(x) · sinc(x / 3), written out.
double lanczos3(double x) {
  if (x == 0.0) return 1.0;
  if (std::abs(x) >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

struct Source {
  int width, height;
  std::vector<Rgba> pixels;
  Rgba at(int x, int y) const {
    // Beyond the border the edge pixels repeat.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return pixels[size_t(y) * width + x];
  }
};

// Pixel centres at half steps in both images; every source pixel within
// three of the mapped centre weighs in, the weights normalised to one.
Rgba reference(const Source& src, int out_w, int out_h, int ox, int oy) {
  const double sx = (ox + 0.5) * src.width / out_w - 0.5;
  const double sy = (oy + 0.5) * src.height / out_h - 0.5;
  double sum[4] = {}, weights = 0;
  for (int y = int(std::floor(sy)) - 3; y <= int(std::floor(sy)) + 3; ++y)
    for (int x = int(std::floor(sx)) - 3; x <= int(std::floor(sx)) + 3; ++x) {
      const double w = lanczos3(sx - x) * lanczos3(sy - y);
      for (int b = 0; b < 4; ++b) sum[b] += w * src.at(x, y)[b];
      weights += w;
    }
  Rgba out;
  for (int b = 0; b < 4; ++b) out[b] = std::uint8_t(std::clamp(std::round(sum[b] / weights), 0.0, 255.0));
  return out;
}

Source random_source(int width, int height, unsigned seed) {
  std::minstd_rand random(seed);
  Source src{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    src.pixels.push_back({std::uint8_t(random() % 256), std::uint8_t(random() % 256),
                          std::uint8_t(random() % 256), 255});
  return src;
}

// Every sample within one level of the reference (the two sum in different
// orders, so a value near a half may round either way).
void expect_lanczos3(const Source& src, const test::Decoded& got, int bands) {
  ASSERT_EQ(got.bands, bands);
  int worst = 0, off = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const Rgba want = reference(src, got.width, got.height, x, y);
      for (int b = 0; b < bands; ++b) {
        const int diff = std::abs(int(got.at(x, y)[b]) - int(want[b]));
        worst = std::max(worst, diff);
        if (diff > 1 && off++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " band " << b << ": " << int(got.at(x, y)[b])
                        << ", reference " << int(want[b]);
      }
    }
  EXPECT_LE(worst, 1) << off << " samples differ by more than one level";
}

class EnlargeTest : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const Source& src, int bands) {
    const fs::path png = dir.path() / name;
    test::write_image(png, src.width, src.height, bands, [&](int x, int y) { return src.at(x, y); });
    return png;
  }
  test::TempDir dir;
};

TEST_F(EnlargeTest, EnlargedIconsFollowTheLanczos3Kernel) {
  struct Case {
    const char* name;
    int width, height, bands;
  } cases[] = {
      {"square.png", 6, 6, 3},
      {"uneven.png", 7, 5, 3},  // scales that are no whole numbers
      {"one_pixel_wide.png", 1, 9, 3},
      // Opaque, yet through the premultiplied path every alpha image takes.
      {"with_alpha.png", 5, 8, 4},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Source src = random_source(c.width, c.height, seed++);
    const fs::path png = write(c.name, src, c.bands);

    auto icon = test::decode_data_url(crop_project_icon(png.string(), {0, 0, 1e9, 1e9}));
    ASSERT_EQ(icon.width, 256);
    ASSERT_EQ(icon.height, 256);
    expect_lanczos3(src, icon, c.bands);

    ProjectIconImage preview = load_project_icon_preview(png.string());
    auto shown = test::decode_data_url(preview.data_url);
    ASSERT_EQ(shown.width, int(preview.preview_width));
    ASSERT_EQ(shown.height, int(preview.preview_height));
    expect_lanczos3(src, shown, c.bands);
  }
}

// Stretched one way and squeezed the other: the squeezed axis is reduced
// first. Columns of one colour each reduce to themselves, so what is left is
// the enlargement across them.
TEST_F(EnlargeTest, AStretchedRegionIsEnlargedAcrossAndReducedAlong) {
  Source row = random_source(4, 1, 99);
  Source src{4, 300, {}};
  for (int y = 0; y < src.height; ++y) src.pixels.insert(src.pixels.end(), row.pixels.begin(), row.pixels.end());
  const fs::path png = write("tall.png", src, 3);

  auto icon = test::decode_data_url(crop_project_icon(png.string(), {0, 0, 4, 300}));
  ASSERT_EQ(icon.width, 256);
  ASSERT_EQ(icon.height, 256);
  expect_lanczos3(src, icon, 3);
}

}  // namespace
}  // namespace kv
