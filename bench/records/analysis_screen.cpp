// The Analysis screen as the user opens it: the real program under a private
// X server on a store of one task and of 1,000, 10,000, 100,000 and 300,000
// tasks, the time from the click on its navigation entry to the first frame
// that shows the day's figures and records, timed in the page. The user goes
// to the Settings screen and back between opens; the first open, which also
// fetches the screen's script, is reported apart. Beside it: the click on
// the week's tab until its chart and records are drawn, and get_analysis
// alone from the page. Each store holds as many tasks done today as the
// seeded years hold per day, so the opened day has real work to show.
#ifdef KV_APP_BINARY
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/records/page_bench.hpp"
#include "bench/support/program.hpp"
#include "bench/support/task_store.hpp"
#include "bench/support/webdriver.hpp"
#include "src/core/clock.hpp"

namespace kv {
namespace {

using std::chrono::seconds;

// The program is settled when a get_analysis call has come back (the work
// of its start that shares the command thread is over) and then five seconds
// of frames have gone by with none late: the Tasks screen's whole list has
// arrived and been handed over. A shorter calm is met at 300,000 tasks while
// the list's pieces still come, and the opens then time that load as well.
constexpr char kWaitQuiet[] = R"JS(
const [done] = arguments;
(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  await window.__KELVARION__.invoke('get_analysis', { period: 'today' });
  let last = await frame(), calm = 0;
  const from = performance.now();
  while (calm < 5000) {
    if (performance.now() - from > 600000) throw 'the page never became quiet';
    const now = await frame();
    calm = now - last > 50 ? 0 : calm + (now - last);
    last = now;
  }
  return true;
})().then(done, (e) => done({ error: String(e) }));
)JS";

// `opens` times: from the Settings screen, a click on the Analysis entry,
// timed until a drawn frame shows today's count, its first record and the
// review section; then a click on the week's tab, timed until a drawn frame
// shows its bars and first record.
constexpr char kTimedOpens[] = R"JS(
const [opens, todayCount, done] = arguments;
(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const q = (css) => document.querySelector(css);
  const until = async (ready, what) => {
    const from = performance.now();
    while (!ready()) {
      if (performance.now() - from > 300000) throw `never drawn: ${what}`;
      await frame();
    }
    await frame();
    return performance.now();
  };
  const entry = (path) => q(`nav a[href="#${path}"]`);
  const dayShown = () => {
    const count = q('[data-testid=task-count]');
    return count && parseInt(count.textContent, 10) === todayCount &&
      q('[data-testid=done-tasks] [role=listitem]') && q('[data-testid=review-panel]');
  };
  const weekShown = () => q('[data-testid=project-bar]') && q('[data-testid=done-tasks] [role=listitem]') &&
    q('[data-testid=review-panel]');
  const day = [], week = [];
  for (let i = 0; i < opens; i++) {
    entry('/settings').click();
    await until(() => location.hash === '#/settings' && q('main h2') && !q('[data-testid=totals]'), 'the Settings screen');
    for (let f = 0; f < 10; f++) await frame();
    const t0 = performance.now();
    entry('/analysis').click();
    day.push(await until(dayShown, "today's figures") - t0);
    for (let f = 0; f < 10; f++) await frame();
    const t1 = performance.now();
    q('[data-testid=tab-week]').click();
    week.push(await until(weekShown, "the week's chart") - t1);
  }
  return { day, week, weekCount: parseInt(q('[data-testid=task-count]').textContent, 10) };
})().then(done, (e) => done({ error: String(e) }));
)JS";

// get_analysis from the page alone, `runs` times for each period.
constexpr char kTimedCalls[] = R"JS(
const [runs, done] = arguments;
(async () => {
  const kv = window.__KELVARION__;
  const time = async (period) => {
    await kv.invoke('get_analysis', { period });
    const times = [];
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      await kv.invoke('get_analysis', { period });
      times.push(performance.now() - t0);
    }
    return times;
  };
  return { today: await time('today'), week: await time('week') };
})().then(done, (e) => done({ error: String(e) }));
)JS";

std::string local_text(std::time_t t) { return format_rfc3339(std::chrono::system_clock::from_time_t(t)); }

// As many tasks done so far today as the seeded three years hold per day.
int tasks_done_today(int tasks) { return std::max(1, tasks * 92 / 100 / (3 * 365)); }

// Adds `count` tasks completed between midnight and now to the seeded
// projects, which the seed numbers 0 to 29 with the last three archived.
void add_tasks_done_today(const std::filesystem::path& store, int count) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open the store");
  const std::time_t now = std::time(nullptr);
  std::tm midnight{};
  localtime_r(&now, &midnight);
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  const std::time_t since = std::max<std::time_t>(1, now - std::mktime(&midnight) - 1);
  std::mt19937 rng(20261218);
  std::uniform_int_distribution<int> project(0, 26), percent(0, 99), score(1, 11);
  std::uniform_int_distribution<std::time_t> ago(1, since);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO tasks (id, project_id, name, description, value, score, status, "
                     "created_at, updated_at, completed_at) VALUES (?1, ?2, ?3, '', ?4, ?5, 'done', ?6, ?7, ?7)",
                     -1, &stmt, nullptr);
  for (int n = 0; n < count; ++n) {
    char id[40], project_id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-a000-%012d", n);
    std::snprintf(project_id, sizeof project_id, "00000000-0000-4000-8000-%012d", project(rng));
    const std::string name = "Finish today's item #" + std::to_string(n);
    const int v = percent(rng);
    const std::time_t completed = now - ago(rng);
    const std::string created_at = local_text(completed - 3600), completed_at = local_text(completed);
    sqlite3_bind_text(stmt, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, project_id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, v < 70 ? "normal" : v < 92 ? "important" : "critical", -1, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 5, score(rng) * 15);
    sqlite3_bind_text(stmt, 6, created_at.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 7, completed_at.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread spread(const std::vector<double>& times) {
  if (times.empty()) return {};
  return {*std::min_element(times.begin(), times.end()), bench::median(times),
          *std::max_element(times.begin(), times.end())};
}

// The one-task store's medians, which the larger stores are read against.
double one_task_day_ms = 0;
double one_task_week_ms = 0;

std::string ratio_text(double ms, double base) {
  if (base <= 0) return "no one-task figure in this run";
  char text[64];
  std::snprintf(text, sizeof text, "%.2fx the one-task time", ms / base);
  return text;
}

void BM_analysis_screen(benchmark::State& st) {
  const int tasks = static_cast<int>(st.range(0));
  const int opens = 9;
  if (!bench::page_display().ok()) {
    st.SkipWithError("Xvfb did not start");
    return;
  }
  try {
    bench::ProgramHome home("analysis-screen-" + std::to_string(tasks));
    const int today = tasks_done_today(tasks);
    bench::seed_task_store(home.store(), tasks - today);
    add_tasks_done_today(home.store(), today);
    Json opened, calls;
    {
      bench::WebDriverSession app(KV_APP_BINARY, home, bench::page_display().name());
      app.wait_for("nav a[href='#/analysis']", seconds(300));
      Json quiet = app.execute_async(kWaitQuiet, Json::array(), seconds(900));
      if (quiet.is_object()) throw std::runtime_error(quiet["error"].get<std::string>());
      opened = app.execute_async(kTimedOpens, Json::array({opens, today}), seconds(1800));
      if (opened.contains("error")) throw std::runtime_error(opened["error"].get<std::string>());
      calls = app.execute_async(kTimedCalls, Json::array({15}), seconds(900));
      if (calls.contains("error")) throw std::runtime_error(calls["error"].get<std::string>());
    }
    std::vector<double> day = opened["day"].get<std::vector<double>>();
    std::vector<double> week = opened["week"].get<std::vector<double>>();
    const double first_day = day.front(), first_week = week.front();
    day.erase(day.begin());
    week.erase(week.begin());
    const Spread d = spread(day), w = spread(week);
    const double call_today = bench::median(calls["today"].get<std::vector<double>>());
    const double call_week = bench::median(calls["week"].get<std::vector<double>>());
    if (tasks == 1) {
      one_task_day_ms = d.median;
      one_task_week_ms = w.median;
    }
    for (auto _ : st) st.SetIterationTime(d.median / 1000);
    st.counters["open_min_ms"] = d.min;
    st.counters["open_median_ms"] = d.median;
    st.counters["open_max_ms"] = d.max;
    st.counters["first_open_ms"] = first_day;
    st.counters["week_median_ms"] = w.median;
    st.counters["get_analysis_today_ms"] = call_today;
    st.counters["get_analysis_week_ms"] = call_week;
    if (one_task_day_ms > 0) st.counters["ratio"] = d.median / one_task_day_ms;
    std::fprintf(stderr,
                 "Analysis screen at %d tasks (%d done today): click -> today drawn %.0f/%.0f/%.0f ms "
                 "(min/median/max of %zu), %s (goal <= 2); first open %.0f ms\n",
                 tasks, today, d.min, d.median, d.max, day.size(), ratio_text(d.median, one_task_day_ms).c_str(),
                 first_day);
    std::fprintf(stderr,
                 "  week tab (%d done) -> chart drawn %.0f/%.0f/%.0f ms, %s; first %.0f ms; "
                 "get_analysis from the page: today %.1f ms, week %.1f ms\n",
                 opened["weekCount"].get<int>(), w.min, w.median, w.max,
                 ratio_text(w.median, one_task_week_ms).c_str(), first_week, call_today, call_week);
  } catch (const std::exception& e) {
    st.SkipWithError(e.what());
  }
}

BENCHMARK(BM_analysis_screen)->Arg(1)->Apply(bench::once_per_store_size);

}  // namespace
}  // namespace kv
#endif
