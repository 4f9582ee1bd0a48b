#pragma once
// What the benchmarks of the real program's page share: one private X
// server for the whole run, the Tasks screen's first open row, the wait for
// its whole first list, and the store sizes each one runs at.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "bench/support/program.hpp"
#include "bench/support/webdriver.hpp"

namespace kv::bench {

inline constexpr char kFirstTaskRow[] = "[data-testid=pending-section] [role=listitem]";

inline PrivateDisplay& page_display() {
  static PrivateDisplay server;
  return server;
}

// The first load is whole once the main area's height has held for half a
// second (its first rows are drawn before the rest is read).
inline void wait_for_whole_first_list(WebDriverSession& app) {
  constexpr char kHeightHeld[] = R"JS(
const done = arguments[0];
(async () => {
  const main = document.querySelector('main');
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  let height = -1, still = 0;
  while (still < 30) {
    await frame();
    still = main.scrollHeight === height ? still + 1 : 0;
    height = main.scrollHeight;
  }
})().then(() => done(null), (e) => done({ error: String(e) }));
)JS";
  const Json held = app.execute_async(kHeightHeld, Json::array(), std::chrono::seconds(600));
  if (held.is_object() && held.contains("error")) throw std::runtime_error(held["error"].get<std::string>());
}

// Once at each store size, the time set by the benchmark itself.
inline void once_per_store_size(benchmark::internal::Benchmark* b) {
  for (int tasks : {1'000, 10'000, 100'000, 300'000}) b->Arg(tasks);
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace kv::bench
