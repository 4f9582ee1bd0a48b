// Scrolling the Tasks screen as a user flings it: the real program under a
// private X server on a store of 1,000, 10,000, 100,000 and 300,000 tasks,
// its main area moved 300 px a frame to the bottom and back, each frame's
// time taken in the page (between two animation-frame callbacks). Beside it
// the frame time of the same page left still, the bare cost of a frame.
#ifdef KV_APP_BINARY
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench/records/page_bench.hpp"
#include "bench/support/program.hpp"
#include "bench/support/task_store.hpp"
#include "bench/support/webdriver.hpp"

namespace kv {
namespace {

using std::chrono::seconds;

// Once the first list is whole: `idle` frames of the page left still, then
// the scroll. The target of each frame is set in its animation-frame
// callback, computed rather than read back, so the script itself forces no
// layout. Short lists go down and back more than once, so every size gives a
// hundred frames or more.
constexpr char kScrollFrames[] = R"JS(
const [step, idle, done] = arguments;
(async () => {
  const main = document.querySelector('main');
  const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
  const idleTimes = [];
  let last = await frame();
  for (let i = 0; i < idle; i++) {
    const now = await frame();
    idleTimes.push(now - last);
    last = now;
  }
  const bottom = main.scrollHeight - main.clientHeight;
  const targets = [];
  for (let y = step; y < bottom; y += step) targets.push(y);
  targets.push(bottom);
  for (let y = bottom - step; y > 0; y -= step) targets.push(y);
  targets.push(0);
  const rounds = Math.max(1, Math.ceil(100 / targets.length));
  const times = [];
  let reached = 0;
  last = await frame();
  for (let r = 0; r < rounds; r++) {
    for (const y of targets) {
      main.scrollTop = y;
      const now = await frame();
      times.push(now - last);
      last = now;
      if (y === bottom) reached = Math.max(reached, main.scrollTop);
    }
  }
  const rows = document.querySelector('[data-testid=pending-section] [role=list]');
  return { times, idleTimes, bottom, reached, rows: rows ? Number(rows.firstElementChild.getAttribute('aria-setsize')) : 0 };
})().then(done, (e) => done({ error: String(e) }));
)JS";

void BM_tasks_scrolling(benchmark::State& st) {
  const int tasks = static_cast<int>(st.range(0));
  if (!bench::page_display().ok()) {
    st.SkipWithError("Xvfb did not start");
    return;
  }
  try {
    bench::ProgramHome home("scrolling-" + std::to_string(tasks));
    bench::seed_task_store(home.store(), tasks);
    Json result;
    {
      bench::WebDriverSession app(KV_APP_BINARY, home, bench::page_display().name());
      app.wait_for(bench::kFirstTaskRow, seconds(300));
      bench::wait_for_whole_first_list(app);
      result = app.execute_async(kScrollFrames, Json::array({300, 120}), seconds(1800));
    }
    if (result.contains("error")) throw std::runtime_error(result["error"].get<std::string>());
    const std::vector<double> times = result["times"].get<std::vector<double>>();
    if (times.empty()) throw std::runtime_error("no frame was timed");
    const double median_ms = bench::median(times);
    const double idle_ms = bench::median(result["idleTimes"].get<std::vector<double>>());
    const double longest_ms = *std::max_element(times.begin(), times.end());
    const auto over_50 = std::count_if(times.begin(), times.end(), [](double t) { return t > 50; });
    for (auto _ : st) st.SetIterationTime(median_ms / 1000);
    st.counters["median_frame_ms"] = median_ms;
    st.counters["still_frame_ms"] = idle_ms;
    st.counters["frames_over_50ms"] = static_cast<double>(over_50);
    st.counters["longest_frame_ms"] = longest_ms;
    st.counters["frames"] = static_cast<double>(times.size());
    std::fprintf(stderr,
                 "scrolling the Tasks list at %d tasks (%d open rows, %.0f px): %zu frames, median "
                 "%.1f ms (still page %.1f ms; goal <= 17), %ld over 50 ms (goal 0), longest %.0f ms\n",
                 tasks, result["rows"].get<int>(), result["bottom"].get<double>(), times.size(), median_ms,
                 idle_ms, static_cast<long>(over_50), longest_ms);
    if (result["reached"].get<double>() + 1 < result["bottom"].get<double>())
      std::fprintf(stderr, "  (the main area stopped at %.0f px of %.0f)\n", result["reached"].get<double>(),
                   result["bottom"].get<double>());
  } catch (const std::exception& e) {
    st.SkipWithError(e.what());
  }
}

BENCHMARK(BM_tasks_scrolling)->Apply(bench::once_per_store_size);

}  // namespace
}  // namespace kv
#endif
