/*
 * Resamples pixels in two passes, along the rows and then along the columns, so a sample takes six
 * taps per pass instead of thirty-six at once. For each pass axis_taps works out one table of
 * source pixels and weights, which then serves every row or column alike. Samples stay doubles
 * throughout, so nothing is rounded between the passes.
 */
#include "src/commands/icons/lanczos3.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kv::icons {
namespace {

constexpr int kTaps = 6;  // Lanczos3 reaches three source pixels each way

double sinc(double x) {
  // The limit at zero, where the division below would be 0 / 0 and give NaN.
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos3(double x) { return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

// The source pixels and weights of one output position along an axis.
struct Taps {
  std::array<std::uint32_t, kTaps> index;
  std::array<double, kTaps> weight;
};

std::vector<Taps> axis_taps(std::uint32_t in, std::uint32_t out) {
  std::vector<Taps> taps(out);
  const double scale = double(in) / double(out);
  const auto last = static_cast<std::int64_t>(in) - 1;
  for (std::uint32_t o = 0; o < out; ++o) {
    // Pixel centres sit at half steps, so the two images cover the same span.
    const double centre = (o + 0.5) * scale - 0.5;
    // The leftmost of the six taps. Enlarging 2 pixels to 4, output 0 has its centre at 0.5 * 0.5
    // - 0.5 = -0.25; the floor is -1, so the taps run from -3 to 2. Signed arithmetic is needed
    // for this.
    const auto first = static_cast<std::int64_t>(std::floor(centre)) - (kTaps / 2 - 1);
    double sum = 0.0;
    for (int k = 0; k < kTaps; ++k) {
      const std::int64_t source = first + k;
      // Only the index is clamped. The weight below uses the unclamped distance, so a repeated
      // edge pixel counts once for each tap that falls outside.
      taps[o].index[k] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(source, 0, last));
      taps[o].weight[k] = lanczos3(centre - double(source));
      sum += taps[o].weight[k];
    }
    // The raw weights do not add up to exactly one; undivided, they would shift the level of a
    // flat area.
    for (double& w : taps[o].weight) w /= sum;
  }
  return taps;
}

Pixels resample_rows(const Pixels& in, std::uint32_t width) {
  Pixels out{width, in.height, in.bands, std::vector<double>(std::size_t(width) * in.height * in.bands)};
  const std::vector<Taps> taps = axis_taps(in.width, width);
  for (std::uint32_t y = 0; y < in.height; ++y) {
    const double* row = in.samples.data() + std::size_t(y) * in.width * in.bands;
    double* to = out.samples.data() + std::size_t(y) * width * in.bands;
    for (std::uint32_t x = 0; x < width; ++x)
      for (std::uint32_t b = 0; b < in.bands; ++b) {
        double v = 0.0;
        for (int k = 0; k < kTaps; ++k) v += taps[x].weight[k] * row[std::size_t(taps[x].index[k]) * in.bands + b];
        to[std::size_t(x) * in.bands + b] = v;
      }
  }
  return out;
}

Pixels resample_columns(const Pixels& in, std::uint32_t height) {
  const std::size_t stride = std::size_t(in.width) * in.bands;
  Pixels out{in.width, height, in.bands, std::vector<double>(stride * height)};
  const std::vector<Taps> taps = axis_taps(in.height, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    double* to = out.samples.data() + std::size_t(y) * stride;
    for (int k = 0; k < kTaps; ++k) {
      const double* from = in.samples.data() + std::size_t(taps[y].index[k]) * stride;
      const double w = taps[y].weight[k];
      // Adds one weighted source row at a time, relying on the samples of out starting at zero.
      for (std::size_t i = 0; i < stride; ++i) to[i] += w * from[i];
    }
  }
  return out;
}

}  // namespace

Pixels lanczos3_resample(const Pixels& in, std::uint32_t width, std::uint32_t height) {
  Pixels out = in.width == width ? in : resample_rows(in, width);
  return out.height == height ? out : resample_columns(out, height);
}

}  // namespace kv::icons
