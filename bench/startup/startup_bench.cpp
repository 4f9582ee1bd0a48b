// Launch to the page's first successful invoke, and the whole process tree's
// proportional set size after 10 s idle; each beside a bare WebKitGTK window
// showing a static page, all under one private X server in one run.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kIdleSeconds = 10;

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Environment {
  fs::path root;
  std::string display;
  pid_t xvfb = -1;
};
Environment g_env;
std::map<std::string, double> g_results;

bool start_display() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  g_env.xvfb = fork();
  if (g_env.xvfb == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[16] = {};
  ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
  close(fds[0]);
  if (n <= 0) return false;
  std::string number(buf, static_cast<size_t>(n));
  number.erase(number.find_last_not_of("\n") + 1);
  g_env.display = ":";
  g_env.display.append(number);
  return true;
}

// Starts `binary` with a private home; `harness` receives its notes.
pid_t launch(const char* binary, const fs::path& home, const fs::path& harness) {
  fs::create_directories(home);
  fs::create_directories(harness);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "WAYLAND_DISPLAY"})
      unsetenv(var);
    setenv("XDG_RUNTIME_DIR", g_env.root.c_str(), 1);
    setenv("DISPLAY", g_env.display.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("KELVARION_TEST_HARNESS", harness.c_str(), 1);
    freopen("/dev/null", "w", stderr);
    freopen("/dev/null", "w", stdout);
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The time stamp of the first note `what`, waiting up to 30 s.
long long wait_for_note(const fs::path& harness, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(harness / "events.log");
    for (std::string line; std::getline(in, line);) {
      auto space = line.find(' ');
      if (space != std::string::npos && line.substr(space + 1) == what) return std::stoll(line.substr(0, space));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

std::vector<pid_t> process_tree(pid_t root);

// Ends the program and waits for its helper processes too, so one run's
// teardown does not slow the next run's start.
void end(pid_t pid) {
  const std::vector<pid_t> tree = process_tree(pid);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (pid_t helper : tree) {
    while (kill(helper, 0) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<pid_t> process_tree(pid_t root) {
  std::map<pid_t, pid_t> parent;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close_paren = text.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(text.substr(close_paren + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::vector<pid_t> tree = {root};
  for (size_t i = 0; i < tree.size(); ++i)
    for (const auto& [pid, ppid] : parent)
      if (ppid == tree[i]) tree.push_back(pid);
  return tree;
}

double tree_pss_kib(pid_t root) {
  double total = 0;
  for (pid_t pid : process_tree(root)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Pss:", 0) == 0) total += std::stod(line.substr(4));
  }
  return total;
}

struct Target {
  const char* name;
  const char* binary;
  const char* ready_note;
};
const Target kApp{"app", KV_APP_BINARY, "first-invoke-ok"};
const Target kBare{"bare", KV_BARE_BINARY, "page-loaded"};

// Seconds from launch to the target's ready note, or a negative value.
double launch_to_ready(const Target& target, const fs::path& harness) {
  const fs::path home = g_env.root / target.name / "home";
  long long t0 = monotonic_ns();
  pid_t pid = launch(target.binary, home, harness);
  long long ready = wait_for_note(harness, target.ready_note);
  end(pid);
  return ready < 0 ? -1.0 : static_cast<double>(ready - t0) / 1e9;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The two programs start in turns, so a change in the machine's load over
// the run falls on both alike; the figures are medians over the rounds. One
// unmeasured start of each first creates the store and the web caches: the
// figures are for the usual, warm start.
void BM_LaunchToReady(benchmark::State& state) {
  for (const Target* target : {&kBare, &kApp}) launch_to_ready(*target, g_env.root / target->name / "warm");
  std::vector<double> bare, app;
  int round = 0;
  for (auto _ : state) {
    const std::string run = "run" + std::to_string(round++);
    double b = launch_to_ready(kBare, g_env.root / kBare.name / run);
    double a = launch_to_ready(kApp, g_env.root / kApp.name / run);
    if (a < 0 || b < 0) {
      state.SkipWithError("never became ready");
      return;
    }
    bare.push_back(b);
    app.push_back(a);
    state.SetIterationTime(a);
  }
  g_results["launch_bare"] = median(bare);
  g_results["launch_app"] = median(app);
  state.counters["bare_ms"] = median(bare) * 1000;
  state.counters["app_ms"] = median(app) * 1000;
}

void BM_IdleTreePss(benchmark::State& state, const Target& target) {
  const fs::path home = g_env.root / target.name / "home";
  double pss = 0;
  for (auto _ : state) {
    fs::path harness = g_env.root / target.name / "idle";
    pid_t pid = launch(target.binary, home, harness);
    if (wait_for_note(harness, target.ready_note) < 0) {
      end(pid);
      state.SkipWithError("never became ready");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    pss = tree_pss_kib(pid);
    end(pid);
    state.SetIterationTime(kIdleSeconds);
  }
  state.counters["pss_MiB"] = pss / 1024.0;
  g_results[std::string("pss_") + target.name] = pss;
}

BENCHMARK(BM_LaunchToReady)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleTreePss, bare_window, kBare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleTreePss, app, kApp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char tmpl[] = "/tmp/kv-startup-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_env.root = tmpl;
  if (!start_display()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kill(g_env.xvfb, SIGTERM);
  waitpid(g_env.xvfb, nullptr, 0);
  std::error_code ec;
  fs::remove_all(g_env.root, ec);

  auto ratio = [](const char* a, const char* b) {
    return g_results.count(a) && g_results.count(b) && g_results[b] > 0 ? g_results[a] / g_results[b] : 0.0;
  };
  std::printf("startup (medians): app %.0f ms, bare %.0f ms, ratio %.2f (goal <= 1.30)\n",
              g_results["launch_app"] * 1000, g_results["launch_bare"] * 1000,
              ratio("launch_app", "launch_bare"));
  std::printf("idle PSS: app %.1f MiB, bare %.1f MiB, ratio %.2f (goal <= 1.25)\n",
              g_results["pss_app"] / 1024, g_results["pss_bare"] / 1024, ratio("pss_app", "pss_bare"));
  return 0;
}
