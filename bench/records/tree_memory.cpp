// The memory of the whole process tree (the program and its WebKit web and
// network processes, as proportional set size) across whole-list reloads of
// the Tasks screen: the real program under a private X server on a store of
// 1, 1,000, 10,000, 100,000 and 300,000 tasks. The tree is sampled once the
// screen is up, after one reload and after ten, each after the tree has had
// time to settle; a reload is made as the user makes one, by ticking a task
// (ticking the one task and taking the tick back where no other is open).
// Each store's figures are printed beside the one-task store's.
#ifdef KV_APP_BINARY
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/records/page_bench.hpp"
#include "bench/support/program.hpp"
#include "bench/support/task_store.hpp"
#include "bench/support/webdriver.hpp"

namespace kv {
namespace {

using std::chrono::seconds;

constexpr int kReloads = 10;
// Long enough for the engine's collector timers and the allocators'
// scavengers to run after the last reload.
constexpr seconds kSettle{10};

// Keeps the page's calls in flight on the channel's document events
// (web/src/channel/documentTransport.ts), piece requests included, so a
// reload is known to be over when nothing has been in flight for a while;
// and the page's errors, told when a reload goes wrong.
constexpr char kWatchCalls[] = R"JS(
if (!window.__kvCalls) {
  const calls = (window.__kvCalls = { open: new Set(), at: performance.now() });
  document.addEventListener('kelvarion:call', (e) => {
    calls.open.add(String(JSON.parse(e.detail).id));
    calls.at = performance.now();
  });
  document.addEventListener('kelvarion:answer-to', (e) => {
    calls.open.delete(String(e.detail));
    calls.at = performance.now();
  });
  calls.errors = [];
  const error = console.error.bind(console);
  console.error = (...args) => { calls.errors.push(args.map(String).join(' ').slice(0, 500)); error(...args); };
  window.addEventListener('error', (e) => calls.errors.push(String(e.message)));
  window.addEventListener('unhandledrejection', (e) => calls.errors.push('rejection: ' + String(e.reason)));
}
)JS";

// Waits until the screen shows a whole list: the channel was used after
// `since`, nothing has been in flight on it for a second, and the open
// tasks' list is not replaced by its loading line (it is while a reload
// runs, until the list worker has answered and the rows are drawn). The
// first load draws its first rows before the rest is read; the second of
// quiet covers the worker reading the last pieces.
constexpr char kListWhole[] = R"JS(
window.__kvListWhole = async (patience, since) => {
  const calls = window.__kvCalls;
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const loading = () => [...document.querySelectorAll('[data-testid=pending-section] > p')]
    .some((p) => p.textContent === 'Loading…');
  const t0 = performance.now();
  while (calls.at <= since || calls.open.size > 0 || performance.now() - calls.at < 1000 || loading()) {
    if (performance.now() - t0 > patience) throw 'the list never became whole';
    await frame();
  }
  await frame();
};
)JS";

// `reloads` ticks, each waited on until the list is whole again; the time
// each took. The first open row is ticked; with none, the first done row's
// tick is taken back.
constexpr char kTickReloads[] = R"JS(
const [reloads, done] = arguments;
(async () => {
  const calls = window.__kvCalls;
  const box = (section) =>
    document.querySelector(`[data-testid=${section}] [role=listitem] .group > button:not([disabled])`);
  const times = [];
  for (let i = 0; i < reloads; i++) {
    const target = box('pending-section') || box('done-section');
    if (!target)
      throw `no row to tick at reload ${i + 1}: ${document.querySelectorAll('[role=listitem]').length} rows, ` +
        document.body.innerText.slice(0, 300) + ' errors: ' + calls.errors.join(' | ');
    const t0 = performance.now();
    target.click();
    await window.__kvListWhole(600000, t0);
    times.push(performance.now() - t0 - 1000);
  }
  return { times };
})().then(done, (e) => done({ error: String(e) }));
)JS";

constexpr char kWaitWhole[] = R"JS(
const [done] = arguments;
window.__kvListWhole(600000, -1).then(() => done({}), (e) => done({ error: String(e) }));
)JS";

// PSS in KiB of each kind of process in the tree, and of the whole tree.
// Beside it the anonymous part alone: the file-backed part is the shared
// libraries' pages, whose share moves with whatever other WebKit programs
// the machine runs at the moment, while the anonymous part is the heaps.
struct Kib {
  double pss = 0, anon = 0;
};
struct TreeMemory {
  Kib main, web, network, other;
  Kib total() const {
    return {main.pss + web.pss + network.pss + other.pss, main.anon + web.anon + network.anon + other.anon};
  }
};

std::string command_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

TreeMemory tree_memory(pid_t root) {
  TreeMemory m;
  for (pid_t pid : bench::process_tree(root)) {
    const std::string name = command_name(pid);  // at most 15 characters
    Kib& kind = pid == root                                 ? m.main
                : name.rfind("WebKitWebProces", 0) == 0 ? m.web
                : name.rfind("WebKitNetworkPr", 0) == 0 ? m.network
                                                          : m.other;
    kind.pss += bench::pss_kib(pid);
    kind.anon += bench::pss_kib(pid, "Pss_Anon");
  }
  return m;
}

struct Samples {
  TreeMemory shown, after_one, after_all;
};
std::map<int, Samples> g_samples;

Json run_script(bench::WebDriverSession& app, const char* script, Json args) {
  Json result = app.execute_async(script, std::move(args), seconds(1800));
  if (result.contains("error")) throw std::runtime_error(result["error"].get<std::string>());
  return result;
}

// The reloads' times in milliseconds, each from the tick to the whole list.
std::vector<double> run_reloads(bench::WebDriverSession& app, int reloads) {
  return run_script(app, kTickReloads, Json::array({reloads}))["times"].get<std::vector<double>>();
}

double mib(double kib) { return kib / 1024; }
double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

void print_line(const char* moment, const TreeMemory& m, const TreeMemory& one) {
  const Kib all = m.total(), base = one.total();
  std::fprintf(stderr,
               "  %-18s tree %6.1f MiB (one task %6.1f, ratio %.2f), anonymous %6.1f (one task %6.1f, ratio %.2f); "
               "main %5.1f/%5.1f, web %5.1f/%5.1f, network %4.1f/%4.1f\n",
               moment, mib(all.pss), mib(base.pss), ratio(all.pss, base.pss), mib(all.anon), mib(base.anon),
               ratio(all.anon, base.anon), mib(m.main.pss), mib(m.main.anon), mib(m.web.pss), mib(m.web.anon),
               mib(m.network.pss), mib(m.network.anon));
}

void BM_tree_memory_across_reloads(benchmark::State& st) {
  const int tasks = static_cast<int>(st.range(0));
  if (!bench::page_display().ok()) {
    st.SkipWithError("Xvfb did not start");
    return;
  }
  try {
    bench::ProgramHome home("tree-memory-" + std::to_string(tasks));
    bench::seed_task_store(home.store(), tasks);
    Samples s;
    double reload_ms = 0;
    {
      std::unique_ptr<bench::WebDriverSession> session;
      for (int attempt = 1; !session; ++attempt) {
        try {
          session = std::make_unique<bench::WebDriverSession>(KV_APP_BINARY, home, bench::page_display().name());
        } catch (const std::runtime_error&) {
          // The driver now and then fails to start the program on a busy machine.
          if (attempt == 3) throw;
        }
      }
      bench::WebDriverSession& app = *session;
      app.wait_for(bench::kFirstTaskRow, seconds(600));
      app.execute(kWatchCalls);
      app.execute(kListWhole);
      run_script(app, kWaitWhole, Json::array());
      std::this_thread::sleep_for(kSettle);
      s.shown = tree_memory(app.program());
      std::vector<double> times = run_reloads(app, 1);
      std::this_thread::sleep_for(kSettle);
      s.after_one = tree_memory(app.program());
      for (double t : run_reloads(app, kReloads - 1)) times.push_back(t);
      reload_ms = bench::median(times);
      std::this_thread::sleep_for(kSettle);
      s.after_all = tree_memory(app.program());
    }
    g_samples[tasks] = s;
    for (auto _ : st) st.SetIterationTime(1);
    const Samples& one = g_samples.count(1) ? g_samples[1] : s;
    st.counters["shown_MiB"] = mib(s.shown.total().pss);
    st.counters["after_1_MiB"] = mib(s.after_one.total().pss);
    st.counters["after_10_MiB"] = mib(s.after_all.total().pss);
    st.counters["web_after_10_MiB"] = mib(s.after_all.web.pss);
    st.counters["reload_ms"] = reload_ms;
    st.counters["ratio_to_one_task"] = ratio(s.after_all.total().pss, one.after_all.total().pss);
    std::fprintf(stderr,
                 "tree PSS at %d tasks beside the one-task store at the same moment (per process: PSS/anonymous "
                 "PSS, MiB); a reload took %.0f ms (median)\n",
                 tasks, reload_ms);
    print_line("screen shown", s.shown, one.shown);
    print_line("after 1 reload", s.after_one, one.after_one);
    print_line("after 10 reloads", s.after_all, one.after_all);
    std::fprintf(stderr,
                 "  after 10 reloads / after 1: tree %.2f, anonymous %.2f, web %.2f (goal: flat); "
                 "after 10 reloads / one task's: %.2f (goal <= 1.30)\n",
                 ratio(s.after_all.total().pss, s.after_one.total().pss),
                 ratio(s.after_all.total().anon, s.after_one.total().anon),
                 ratio(s.after_all.web.pss, s.after_one.web.pss),
                 ratio(s.after_all.total().pss, one.after_all.total().pss));
  } catch (const std::exception& e) {
    st.SkipWithError(e.what());
  }
}

// The one-task store first: the others are printed beside it.
BENCHMARK(BM_tree_memory_across_reloads)->Arg(1)->Apply(bench::once_per_store_size);

}  // namespace
}  // namespace kv
#endif
