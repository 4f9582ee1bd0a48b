/*
 * Launches a program in a throw-away home under a private X server and watches it from outside,
 * through its harness log and /proc. A measured run goes clear_notes, start_program,
 * wait_for_note, and at the end end_program; without the clearing, a note left by an earlier run
 * would satisfy the wait at once. The log's stamps and monotonic_ns read the same clock, so
 * callers may subtract one from the other. The display and the home must outlive the programs
 * started on them, because their destructors stop the server and delete the folders.
 */
#include "bench/support/program.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace kv::bench {

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Sorts its own copy, so the caller's order stays. {4, 1, 2, 3} gives (2 + 3) / 2 = 2.5, and an
// empty list gives 0.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

PrivateDisplay::PrivateDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent has to drop its write end: if Xvfb cannot be executed, the read below sees end of
  // file only once no process holds that end open.
  close(fds[1]);
  char buf[16] = {};
  const ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
  close(fds[0]);
  // With nothing read, name_ stays empty and ok() answers false; the destructor still reaps the
  // child.
  if (n <= 0) return;
  std::string number(buf, static_cast<size_t>(n));
  // The number arrives with a newline after it: "99\n" is cut to "99" and the name becomes ":99".
  number.erase(number.find_last_not_of('\n') + 1);
  name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
  // server_ is -1 when the pipe or the fork failed, and kill(-1) would signal every process this
  // user may signal.
  if (server_ <= 0) return;
  kill(server_, SIGTERM);
  waitpid(server_, nullptr, 0);
}

ProgramHome::ProgramHome(const std::string& label) {
  std::random_device rd;
  root_ = fs::temp_directory_path() / ("kv-bench-" + label + "-" + std::to_string(rd()));
  fs::create_directories(data_dir());
  fs::create_directories(harness());
}

ProgramHome::~ProgramHome() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void ProgramHome::clear_notes() const {
  std::error_code ec;
  fs::remove(harness() / "events.log", ec);
}

void set_program_environment(const ProgramHome& home, const std::string& display) {
  setenv("HOME", home.home().c_str(), 1);
  // Inherited XDG folders would take precedence over HOME and lead the program out of its
  // throw-away home; a Wayland display could draw GTK away from the private X server.
  for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "WAYLAND_DISPLAY"})
    unsetenv(var);
  setenv("XDG_RUNTIME_DIR", home.root().c_str(), 1);
  setenv("DISPLAY", display.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("KELVARION_TEST_HARNESS", home.harness().c_str(), 1);
}

pid_t start_program(const std::string& binary, const ProgramHome& home, const std::string& display,
                    const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    set_program_environment(home, display);
    if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

void end_program(pid_t pid) {
  // The tree is read before the signal: once the program is gone its helpers get another parent
  // and can no longer be found from pid.
  const std::vector<pid_t> tree = process_tree(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // One deadline covers all helpers together, so ten of them still wait ten seconds at most.
  // Signal 0 only asks whether a process exists.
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
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may hold spaces or a ')' itself, so the fields
    // are counted from the last one: "12 (a) b) S 1" leaves "S 1", state S and parent 1. A process
    // that vanished meanwhile gives empty text and is skipped.
    const auto close_paren = text.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(text.substr(close_paren + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::vector<pid_t> tree = {root};
  // The list grows while it is walked, hence the index instead of an iterator. The order is
  // breadth first, with the root's direct children right behind it; WebDriverSession::program
  // relies on that.
  for (size_t i = 0; i < tree.size(); ++i)
    for (const auto& [pid, ppid] : parent)
      if (ppid == tree[i]) tree.push_back(pid);
  return tree;
}

double pss_kib(pid_t pid, const std::string& field) {
  // The colon keeps "Pss" from matching the "Pss_Anon:" line.
  const std::string head = field + ":";
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(head, 0) == 0) return std::stod(line.substr(head.size()));
  return 0;
}

double tree_pss_kib(pid_t root) {
  double total = 0;
  for (pid_t pid : process_tree(root)) total += pss_kib(pid);
  return total;
}

std::vector<Note> harness_notes(const ProgramHome& home) {
  std::vector<Note> notes;
  std::ifstream in(home.harness() / "events.log");
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    if (space == std::string::npos) continue;
    try {
      // Only the first space splits the line, so a note such as "page-mark first-task-row" keeps
      // its own.
      notes.push_back({std::stoll(line.substr(0, space)), line.substr(space + 1)});
    } catch (const std::exception&) {
      // A line still being written.
    }
  }
  return notes;
}

long long wait_for_note(const ProgramHome& home, const std::string& what,
                        std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    // The whole log is read again on each turn. The result is the stamp the program wrote, so the
    // polling interval adds nothing to a measured time.
    for (const Note& note : harness_notes(home))
      if (note.what == what) return note.ns;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

double longest_main_loop_gap_ms(const ProgramHome& home, long long from_ns, long long to_ns) {
  constexpr std::string_view kGap = "main-loop-gap ";
  double longest = 0;
  for (const Note& note : harness_notes(home)) {
    if (note.what.rfind(kGap, 0) != 0) continue;
    // The noted number counts microseconds: "main-loop-gap 25000" is 25,000,000 ns, reported as 25
    // ms. A gap that overlaps the window only in part counts with its full length.
    const long long gap_ns = std::stoll(note.what.substr(kGap.size())) * 1000;
    // The note is written when the loop turns again: the gap ran up to it.
    if (note.ns < from_ns || note.ns - gap_ns > to_ns) continue;
    longest = std::max(longest, static_cast<double>(gap_ns) / 1e6);
  }
  return longest;
}

}  // namespace kv::bench
