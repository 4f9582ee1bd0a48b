#pragma once
// Enlarging decoded pixels with a true Lanczos3 kernel. libvips reduces with
// the kernel it is asked for, but enlarges through an interpolator, and it has
// none for Lanczos: asked for Lanczos3 it quietly enlarges with bicubic. The
// icon commands enlarge with this instead.
#include <cstdint>
#include <vector>

namespace kv::icons {

// Samples row by row, the bands of each pixel side by side.
struct Pixels {
  std::uint32_t width = 0, height = 0, bands = 0;
  std::vector<double> samples;
};

// Resampled to width × height, each axis on its own (a separable kernel).
// Made for enlarging: each output pixel's centre is mapped into the source
// and weighed over the six source pixels around it, the weights summing to
// one, with the edge pixels repeated beyond the border. An axis that keeps
// its size is copied as it is. Values are not clamped: the kernel's lobes may
// overshoot a little beside sharp edges.
Pixels lanczos3_resample(const Pixels& in, std::uint32_t width, std::uint32_t height);

}  // namespace kv::icons
