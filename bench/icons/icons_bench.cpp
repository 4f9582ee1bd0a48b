// Cropping a 12-megapixel photo to a 256 × 256 icon, beside the bare cost of
// the same libvips work (load, cut, resize, PNG encode) and of decoding alone.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include "src/commands/icons/icon_commands.hpp"
#include "tests/support/test_support.hpp"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A photo-like JPEG: smooth gradients with grain, so the decoder has real
// work to do.
const std::filesystem::path& photo() {
  static kv::test::TempDir dir;
  // Made once, on the first call, which also starts libvips; each benchmark therefore calls
  // photo() before its loop and before any vips call of its own.
  static const std::filesystem::path path = [] {
    if (VIPS_INIT("icons_bench") != 0) throw std::runtime_error("vips init");
    std::vector<std::uint8_t> pixels(size_t(kWidth) * kHeight * 3);
    std::mt19937 noise(7);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Three bytes per pixel in packed rows: x = 2, y = 1 starts at (4000 + 2) × 3 = 12,006.
        auto* p = &pixels[(size_t(y) * kWidth + x) * 3];
        int grain = int(noise() % 24) - 12;
        p[0] = std::uint8_t(std::clamp(int(127 + 100 * std::sin(x / 300.0)) + grain, 0, 255));
        // The clamp matters most here: with grain from -12 to 11 the top row can reach -12 and the
        // bottom row 254 + 11 = 265, which would wrap in a byte.
        p[1] = std::uint8_t(std::clamp(y * 255 / kHeight + grain, 0, 255));
        p[2] = std::uint8_t(std::clamp(int(127 + 100 * std::cos((x + y) / 500.0)) + grain, 0, 255));
      }
    // The image refers to pixels without copying them, so it is saved and released while the
    // vector is still alive.
    VipsImage* image =
        vips_image_new_from_memory(pixels.data(), pixels.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
    auto file = dir.path() / "photo.jpg";
    if (vips_jpegsave(image, file.c_str(), "Q", 90, nullptr) != 0) throw std::runtime_error("jpegsave");
    g_object_unref(image);
    return file;
  }();
  return path;
}

// Lies inside the photo: 1200 + 1600 = 2800 of 4000 across, 700 + 1600 = 2300 of 3000 down.
const kv::CropInput kCrop{1200, 700, 1600, 1600};

void BM_CropProjectIcon(benchmark::State& state) {
  const std::string path = photo().string();
  for (auto _ : state) benchmark::DoNotOptimize(kv::crop_project_icon(path, kCrop));
}
BENCHMARK(BM_CropProjectIcon)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareVipsCrop(benchmark::State& state) {
  const std::string path = photo().string();
  for (auto _ : state) {
    VipsImage *in = nullptr, *cut = nullptr, *small = nullptr;
    void* buffer = nullptr;
    size_t size = 0;
    // libvips is lazy: the calls up to the resize mostly build a pipeline, and the pixels are
    // worked through when the PNG is written. Sequential access suits this single pass from top to
    // bottom.
    vips_jpegload(path.c_str(), &in, "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    vips_extract_area(in, &cut, int(kCrop.sx), int(kCrop.sy), int(kCrop.sw), int(kCrop.sh), nullptr);
    // 256 / 1600 = 0.16, so the 1600-pixel square comes out 256 pixels wide and high.
    vips_resize(cut, &small, 256.0 / kCrop.sw, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
    vips_pngsave_buffer(small, &buffer, &size, nullptr);
    benchmark::DoNotOptimize(size);
    g_free(buffer);
    g_object_unref(small);
    g_object_unref(cut);
    g_object_unref(in);
  }
}
BENCHMARK(BM_BareVipsCrop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareJpegDecode(benchmark::State& state) {
  const std::string path = photo().string();
  for (auto _ : state) {
    VipsImage* in = nullptr;
    double mean = 0;
    vips_jpegload(path.c_str(), &in, "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    // Loading alone does not decode all the pixels; the average needs each of them, which forces
    // the full decode.
    vips_avg(in, &mean, nullptr);
    benchmark::DoNotOptimize(mean);
    g_object_unref(in);
  }
}
BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
