// Start-up of the real program, all under one private X server in one run:
// - launch to the page's first successful invoke, and the whole process
//   tree's proportional set size after 10 s idle, each beside a bare
//   WebKitGTK window showing a static page;
// - on stores of 1,000, 10,000, 100,000 and 300,000 tasks (years of work),
//   launch to the first task row drawn and the tree's memory with the Tasks
//   screen shown, each beside the same program on a store of a single task
//   (the smallest store that still draws a task row).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/program.hpp"
#include "bench/support/task_store.hpp"

namespace {

using kv::bench::ProgramHome;
using std::chrono::seconds;

constexpr int kIdleSeconds = 10;
constexpr int kLargeStore = 100'000;
// The start-up screen is the Tasks screen: its first row, once drawn.
constexpr char kFirstRowMark[] = "first-task-row [data-testid=pending-section] [role=listitem]";
// After the first row, the memory of the Tasks screen is sampled at these
// moments of each start.
const std::vector<int> kSampleSeconds = {3, 6, 10};

kv::bench::PrivateDisplay* g_display = nullptr;
std::map<std::string, double> g_results;

struct Target {
  const char* name;
  const char* binary;
  const char* ready_note;
};
const Target kApp{"app", KV_APP_BINARY, "first-invoke-ok"};
const Target kBare{"bare", KV_BARE_BINARY, "page-loaded"};

// Seconds from launch to `note`, or a negative value.
double launch_to(const std::string& binary, const ProgramHome& home, const std::string& note,
                 seconds patience = seconds(30)) {
  home.clear_notes();
  const long long t0 = kv::bench::monotonic_ns();
  const pid_t pid = kv::bench::start_program(binary, home, g_display->name());
  const long long ready = kv::bench::wait_for_note(home, note, patience);
  kv::bench::end_program(pid);
  return ready < 0 ? -1.0 : static_cast<double>(ready - t0) / 1e9;
}

ProgramHome& home_of(const std::string& name) {
  static std::map<std::string, std::unique_ptr<ProgramHome>> homes;
  auto& home = homes[name];
  if (!home) home = std::make_unique<ProgramHome>("startup-" + name);
  return *home;
}

// The two programs start in turns, so a change in the machine's load over
// the run falls on both alike; the figures are medians over the rounds. One
// unmeasured start of each first creates the store and the web caches: the
// figures are for the usual, warm start.
void BM_LaunchToReady(benchmark::State& state) {
  for (const Target* target : {&kBare, &kApp})
    launch_to(target->binary, home_of(target->name), target->ready_note);
  std::vector<double> bare, app;
  for (auto _ : state) {
    const double b = launch_to(kBare.binary, home_of(kBare.name), kBare.ready_note);
    const double a = launch_to(kApp.binary, home_of(kApp.name), kApp.ready_note);
    if (a < 0 || b < 0) {
      state.SkipWithError("never became ready");
      return;
    }
    bare.push_back(b);
    app.push_back(a);
    state.SetIterationTime(a);
  }
  g_results["launch_bare"] = kv::bench::median(bare);
  g_results["launch_app"] = kv::bench::median(app);
  state.counters["bare_ms"] = g_results["launch_bare"] * 1000;
  state.counters["app_ms"] = g_results["launch_app"] * 1000;
}

void BM_IdleTreePss(benchmark::State& state, const Target& target) {
  ProgramHome& home = home_of(target.name);
  double pss = 0;
  for (auto _ : state) {
    home.clear_notes();
    const pid_t pid = kv::bench::start_program(target.binary, home, g_display->name());
    if (kv::bench::wait_for_note(home, target.ready_note, seconds(30)) < 0) {
      kv::bench::end_program(pid);
      state.SkipWithError("never became ready");
      break;
    }
    std::this_thread::sleep_for(seconds(kIdleSeconds));
    pss = kv::bench::tree_pss_kib(pid);
    kv::bench::end_program(pid);
    state.SetIterationTime(kIdleSeconds);
  }
  state.counters["pss_MiB"] = pss / 1024.0;
  g_results[std::string("pss_") + target.name] = pss;
}

// A home whose store holds `tasks` tasks and whose harness asks for the
// first task row.
ProgramHome& store_home(const std::string& name, int tasks) {
  ProgramHome& home = home_of(name);
  if (!std::filesystem::exists(home.store())) {
    kv::bench::seed_task_store(home.store(), tasks);
    std::ofstream(home.harness() / "page-marks") << kFirstRowMark << '\n';
  }
  return home;
}

const char kRowNote[] = "page-mark first-task-row";

// The stores the Tasks screen figures are taken on, beside the one-task
// store: the large one, two on the way to it and one beyond.
struct SizedStore {
  const char* name;
  int tasks;
};
const SizedStore kSmall{"small", 1};
const std::vector<SizedStore> kSizes = {
    {"1000", 1'000}, {"10000", 10'000}, {"large", kLargeStore}, {"300000", 300'000}};

ProgramHome& sized_home(const SizedStore& s) {
  return store_home(s.tasks == 1 ? "one-task" : s.tasks == kLargeStore ? "large" : std::string("tasks-") + s.name,
                    s.tasks);
}

std::vector<SizedStore> every_store() {
  std::vector<SizedStore> all = {kSmall};
  all.insert(all.end(), kSizes.begin(), kSizes.end());
  return all;
}

void BM_LaunchToFirstTaskRow(benchmark::State& state) {
  const std::vector<SizedStore> stores = every_store();
  for (const SizedStore& s : stores) launch_to(KV_APP_BINARY, sized_home(s), kRowNote, seconds(300));
  std::map<std::string, std::vector<double>> times;
  for (auto _ : state) {
    for (const SizedStore& s : stores) {
      const double t = launch_to(KV_APP_BINARY, sized_home(s), kRowNote, seconds(300));
      if (t < 0) {
        state.SkipWithError("the first task row never showed");
        return;
      }
      times[s.name].push_back(t);
    }
    state.SetIterationTime(times["large"].back());
  }
  for (const SizedStore& s : stores) {
    g_results[std::string("row_") + s.name] = kv::bench::median(times[s.name]);
    state.counters[std::string(s.name) + "_ms"] = g_results[std::string("row_") + s.name] * 1000;
  }
}

// Each round starts both stores in turn and samples the tree's memory at
// fixed moments after the first row; the figure is the median of all
// samples of a store, with its largest beside it.
void BM_TasksScreenTreePss(benchmark::State& state) {
  const std::vector<SizedStore> stores = every_store();
  std::map<std::string, std::vector<double>> samples;
  for (auto _ : state) {
    for (const SizedStore& s : stores) {
      const std::string name = s.name;
      ProgramHome* home = &sized_home(s);
      home->clear_notes();
      const pid_t pid = kv::bench::start_program(KV_APP_BINARY, *home, g_display->name());
      const long long row = kv::bench::wait_for_note(*home, kRowNote, seconds(300));
      if (row < 0) {
        kv::bench::end_program(pid);
        state.SkipWithError("the first task row never showed");
        return;
      }
      for (int at : kSampleSeconds) {
        const long long due = row + static_cast<long long>(at) * 1'000'000'000LL;
        const long long wait = due - kv::bench::monotonic_ns();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        samples[name].push_back(kv::bench::tree_pss_kib(pid));
      }
      kv::bench::end_program(pid);
    }
    state.SetIterationTime(kSampleSeconds.back());
  }
  for (const SizedStore& store : stores) {
    const std::string name = store.name;
    const auto& s = samples[name];
    g_results[std::string("screen_pss_") + name] = kv::bench::median(s);
    g_results[std::string("screen_pss_max_") + name] = s.empty() ? 0 : *std::max_element(s.begin(), s.end());
    state.counters[std::string(name) + "_MiB"] = g_results[std::string("screen_pss_") + name] / 1024;
  }
}

BENCHMARK(BM_LaunchToReady)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleTreePss, bare_window, kBare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleTreePss, app, kApp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LaunchToFirstTaskRow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TasksScreenTreePss)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

double ratio(const char* a, const char* b) {
  return g_results.count(a) && g_results.count(b) && g_results[b] > 0 ? g_results[a] / g_results[b] : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kv::bench::PrivateDisplay display;
  if (!display.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  g_display = &display;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("startup (medians): app %.0f ms, bare %.0f ms, ratio %.2f (goal <= 1.30)\n",
              g_results["launch_app"] * 1000, g_results["launch_bare"] * 1000,
              ratio("launch_app", "launch_bare"));
  std::printf("idle PSS: app %.1f MiB, bare %.1f MiB, ratio %.2f (goal <= 1.25)\n",
              g_results["pss_app"] / 1024, g_results["pss_bare"] / 1024, ratio("pss_app", "pss_bare"));
  for (const SizedStore& s : kSizes) {
    const std::string row = std::string("row_") + s.name, pss = std::string("screen_pss_") + s.name;
    std::printf("first task row (medians): %d tasks %.0f ms, one task %.0f ms, ratio %.2f (goal <= 2.00)\n",
                s.tasks, g_results[row] * 1000, g_results["row_small"] * 1000,
                ratio(row.c_str(), "row_small"));
    std::printf("Tasks screen PSS (median of samples): %d tasks %.1f MiB (largest %.1f), one task %.1f MiB "
                "(largest %.1f), ratio %.2f (goal <= 1.30)\n",
                s.tasks, g_results[pss] / 1024, g_results[std::string("screen_pss_max_") + s.name] / 1024,
                g_results["screen_pss_small"] / 1024, g_results["screen_pss_max_small"] / 1024,
                ratio(pss.c_str(), "screen_pss_small"));
  }
  return 0;
}
