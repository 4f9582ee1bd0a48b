// list_tasks as the page sees it: the real program under a private X server
// on a store of 1,000, 10,000, 100,000 and 300,000 tasks, the call timed in the page
// (performance.now() around the awaited invoke, the median of many), beside
// the bare statement of list_tasks on the same file. The longest stretch the
// GTK main loop did not turn while the calls ran comes from the program's
// harness notes. Then toggle_task_done timed from the page. Ticks made as
// the user makes them, each timed until the reloaded lists are drawn, come
// first, on the screen as it opened: the calls after them parse whole lists
// on the page's main thread, which the screen never does, and would leave
// the page's collector their garbage to sweep while the ticks' frames run.
#ifdef KV_APP_BINARY
#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

// One unmeasured call first: the page's own loading is over by then, and the
// program's first-call costs are not counted.
constexpr char kTimedCalls[] = R"JS(
const [runs, done] = arguments;
(async () => {
  const kv = window.__KELVARION__;
  const first = await kv.invoke('list_tasks', {});
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await kv.invoke('list_tasks', {});
    times.push(performance.now() - t0);
  }
  const open = first.find((t) => t.status === 'pending');
  return { times, count: first.length, bytes: JSON.stringify(first).length, openId: open ? open.id : null };
})().then(done, (e) => done({ error: String(e) }));
)JS";

// toggle_task_done as the page sees it: one open task marked done (timed)
// and open again (not timed), `runs` times.
constexpr char kTimedToggles[] = R"JS(
const [id, runs, done] = arguments;
(async () => {
  const kv = window.__KELVARION__;
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await kv.invoke('toggle_task_done', { id, done: true });
    times.push(performance.now() - t0);
    await kv.invoke('toggle_task_done', { id, done: false });
  }
  return { times };
})().then(done, (e) => done({ error: String(e) }));
)JS";

// toggle_task_done issued while a whole-list reload runs: the list is asked
// for, the tick follows as soon as the list's call has left the page, and the
// tick's own answer is timed. Then both are awaited and the task set open again.
// The list's pieces go to a reader that only counts them, as the Tasks
// screen's go to its list worker: what is timed is the wait behind the
// back end and the channel, not a parse on the page's main thread.
constexpr char kTicksDuringReloads[] = R"JS(
const [id, runs, done] = arguments;
(async () => {
  const kv = window.__KELVARION__;
  const times = [];
  for (let i = 0; i < runs; i++) {
    let bytes = 0;
    const reader = { piece: (text) => { bytes += text.length; }, end: async () => bytes, drop: () => {} };
    const list = kv.invoke('list_tasks', {}, reader);
    await new Promise((r) => setTimeout(r, 5));
    const t0 = performance.now();
    await kv.invoke('toggle_task_done', { id, done: true });
    times.push(performance.now() - t0);
    await list;
    await kv.invoke('toggle_task_done', { id, done: false });
  }
  return { times };
})().then(done, (e) => done({ error: String(e) }));
)JS";

// A tick as the user makes it: the first open row's box is clicked, and the
// time runs until a drawn frame shows the reloaded lists (the task gone from
// the open ones and the done heading's count moved). The longest time
// between two drawn frames is kept twice: over the whole run, and over the
// frames that fell while only the reloads ran, outside each tick's own
// redraw (from its click to its drawn lists), which costs the same at any
// store size.
constexpr char kTimedTicks[] = R"JS(
const [ticks, done] = arguments;
(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const heading = () => (document.querySelector('[data-testid=done-heading]') || {}).textContent;
  const times = [];
  const redraws = [];
  const gaps = [];
  let last = performance.now(), watching = true;
  const watch = (now) => {
    gaps.push([last, now]);
    last = now;
    if (watching) requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  const openRow = () => [...document.querySelectorAll('[data-testid=pending-section] [role=listitem]')]
    .find((r) => r.querySelector('.group > button:not([disabled])') && r.querySelector('.group > span'));
  for (let i = 0; i < ticks; i++) {
    // The lists of the tick before may still be settling.
    const waited = performance.now();
    while (!openRow()) {
      if (performance.now() - waited > 300000) throw 'no open row to tick';
      await frame();
    }
    const row = openRow();
    const name = row.querySelector('.group > span').textContent;
    const before = heading();
    const t0 = performance.now();
    row.querySelector('.group > button:not([disabled])').click();
    const redrawn = () => heading() !== before &&
      ![...document.querySelectorAll('[data-testid=pending-section] .group > span')].some((s) => s.textContent === name);
    while (!redrawn()) {
      if (performance.now() - t0 > 300000) throw `the tick of ${name} was never drawn`;
      await frame();
    }
    await frame();
    times.push(performance.now() - t0);
    redraws.push([t0, performance.now()]);
  }
  // The last reload runs on after the last tick is drawn.
  const quiet = performance.now();
  while (performance.now() - quiet < 3000) await frame();
  watching = false;
  const longest = (list) => list.reduce((m, [a, b]) => Math.max(m, b - a), 0);
  const inRedraw = ([a, b]) => redraws.some(([from, to]) => a < to && b > from);
  return { times, longestGap: longest(gaps), longestReloadGap: longest(gaps.filter((g) => !inRedraw(g))) };
})().then(done, (e) => done({ error: String(e) }));
)JS";

// The statement of list_tasks on its own connection to the file, every
// column of every row read, `runs` times; the median in milliseconds.
double raw_list_tasks_ms(const std::filesystem::path& store, int runs) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open the store");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, bench::kListTasksSql, -1, &stmt, nullptr);
  std::vector<double> times;
  long long touched = 0;
  for (int i = 0; i <= runs; ++i) {
    const long long t0 = bench::monotonic_ns();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) touched += sqlite3_column_int64(stmt, c);
        else if (sqlite3_column_text(stmt, c)) touched += sqlite3_column_bytes(stmt, c);
      }
    }
    sqlite3_reset(stmt);
    if (i > 0) times.push_back(static_cast<double>(bench::monotonic_ns() - t0) / 1e6);
  }
  benchmark::DoNotOptimize(touched);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return bench::median(times);
}

void BM_page_list_tasks(benchmark::State& st) {
  const int tasks = static_cast<int>(st.range(0));
  const int runs = tasks >= 100'000 ? 9 : tasks >= 10'000 ? 15 : 31;
  if (!bench::page_display().ok()) {
    st.SkipWithError("Xvfb did not start");
    return;
  }
  try {
    bench::ProgramHome home("records-" + std::to_string(tasks));
    bench::seed_task_store(home.store(), tasks);
    double page_ms = 0, stall_ms = 0, toggle_ms = 0, tick_ms = 0, busy_toggle_ms = 0,
           frame_gap_ms = 0, reload_gap_ms = 0;
    Json result;
    {
      bench::WebDriverSession app(KV_APP_BINARY, home, bench::page_display().name());
      app.wait_for(bench::kFirstTaskRow, seconds(300));
      bench::wait_for_whole_first_list(app);
      const long long from = bench::monotonic_ns();
      Json ticks = app.execute_async(kTimedTicks, Json::array({5}), seconds(900));
      if (ticks.contains("error")) throw std::runtime_error(ticks["error"].get<std::string>());
      tick_ms = bench::median(ticks["times"].get<std::vector<double>>());
      frame_gap_ms = ticks["longestGap"].get<double>();
      reload_gap_ms = ticks["longestReloadGap"].get<double>();
      result = app.execute_async(kTimedCalls, Json::array({runs}), seconds(900));
      if (result.contains("error")) throw std::runtime_error(result["error"].get<std::string>());
      page_ms = bench::median(result["times"].get<std::vector<double>>());
      Json toggles =
          app.execute_async(kTimedToggles, Json::array({result["openId"], 9}), seconds(900));
      if (toggles.contains("error")) throw std::runtime_error(toggles["error"].get<std::string>());
      toggle_ms = bench::median(toggles["times"].get<std::vector<double>>());
      Json busy = app.execute_async(kTicksDuringReloads, Json::array({result["openId"], 9}),
                                    seconds(900));
      if (busy.contains("error")) throw std::runtime_error(busy["error"].get<std::string>());
      busy_toggle_ms = bench::median(busy["times"].get<std::vector<double>>());
      const long long to = bench::monotonic_ns();
      stall_ms = bench::longest_main_loop_gap_ms(home, from, to);
    }
    const double raw_ms = raw_list_tasks_ms(home.store(), runs);
    for (auto _ : st) st.SetIterationTime(page_ms / 1000);
    st.counters["page_ms"] = page_ms;
    st.counters["raw_sql_ms"] = raw_ms;
    st.counters["ratio"] = raw_ms > 0 ? page_ms / raw_ms : 0;
    st.counters["main_loop_gap_ms"] = stall_ms;
    st.counters["toggle_ms"] = toggle_ms;
    st.counters["tick_redrawn_ms"] = tick_ms;
    st.counters["tick_during_reload_ms"] = busy_toggle_ms;
    st.counters["longest_frame_gap_ms"] = frame_gap_ms;
    st.counters["longest_reload_frame_gap_ms"] = reload_gap_ms;
    st.counters["reply_MB"] = result["bytes"].get<double>() / 1e6;
    std::fprintf(stderr,
                 "list_tasks at %d tasks (%d rows, %.1f MB): page %.1f ms, raw SQL %.1f ms, ratio %.2f "
                 "(goal <= 1.5); longest main-loop gap %s\n",
                 tasks, result["count"].get<int>(), result["bytes"].get<double>() / 1e6, page_ms, raw_ms,
                 raw_ms > 0 ? page_ms / raw_ms : 0.0,
                 stall_ms > 0 ? (std::to_string(static_cast<int>(stall_ms)) + " ms (goal <= 50)").c_str()
                              : "under a frame (16 ms)");
    std::fprintf(stderr,
                 "at %d tasks: toggle_task_done from the page %.1f ms (goal <= 20); tick -> lists "
                 "redrawn %.0f ms (goal <= 250)\n",
                 tasks, toggle_ms, tick_ms);
    std::fprintf(stderr,
                 "at %d tasks: toggle_task_done while a whole list is read %.1f ms (goal <= 50); "
                 "longest frame gap while ticks reload the lists %.0f ms (goal <= 50), of it outside "
                 "the ticks' own redraws %.0f ms\n",
                 tasks, busy_toggle_ms, frame_gap_ms, reload_gap_ms);
  } catch (const std::exception& e) {
    st.SkipWithError(e.what());
  }
}

BENCHMARK(BM_page_list_tasks)->Apply(bench::once_per_store_size);

}  // namespace
}  // namespace kv
#endif
