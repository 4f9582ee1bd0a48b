#pragma once
// What the benchmarks of the real program's page share: one private X
// server for the whole run, the Tasks screen's first open row, and the
// store sizes each one runs at.
#include <benchmark/benchmark.h>

#include "bench/support/program.hpp"

namespace kv::bench {

inline constexpr char kFirstTaskRow[] = "[data-testid=pending-section] [role=listitem]";

inline PrivateDisplay& page_display() {
  static PrivateDisplay server;
  return server;
}

// Once at each store size, the time set by the benchmark itself.
inline void once_per_store_size(benchmark::internal::Benchmark* b) {
  for (int tasks : {1'000, 10'000, 100'000, 300'000}) b->Arg(tasks);
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace kv::bench
