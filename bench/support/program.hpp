#pragma once
// Running the real program for a benchmark: under a private X server, with
// a home of its own and the test harness's folder, as the end-to-end tests
// do, so its notes (events.log) can be timed from outside.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::bench {

// CLOCK_MONOTONIC in nanoseconds: the clock of the harness notes.
long long monotonic_ns();

double median(std::vector<double> values);

// An Xvfb of its own; the server picks a free display number.
class PrivateDisplay {
 public:
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"

 private:
  pid_t server_ = -1;
  std::string name_;
};

// A throw-away home: root/home (with the data folder under it) and
// root/harness. Removed with the object.
class ProgramHome {
 public:
  explicit ProgramHome(const std::string& label);
  ~ProgramHome();
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path data_dir() const { return home() / ".local/share/Kelvarion"; }
  std::filesystem::path store() const { return data_dir() / "done.db"; }
  std::filesystem::path harness() const { return root_ / "harness"; }

  // Starts the harness log afresh (events.log).
  void clear_notes() const;

 private:
  std::filesystem::path root_;
};

// In a child process before exec: the environment the program runs with
// (its home, the display, no session bus, the harness folder).
void set_program_environment(const ProgramHome& home, const std::string& display);

// Starts `binary` as a user would; output goes to /dev/null.
pid_t start_program(const std::string& binary, const ProgramHome& home, const std::string& display,
                    const std::vector<std::string>& args = {});

// Ends a started program and waits for its helper processes too, so one
// run's teardown does not slow the next run's start.
void end_program(pid_t pid);

// A process and all its descendants.
std::vector<pid_t> process_tree(pid_t root);

// The proportional set size of one process, in KiB (0 once it is gone);
// with `field` another line of its smaps_rollup, e.g. "Pss_Anon".
double pss_kib(pid_t pid, const std::string& field = "Pss");

// The proportional set size of a process and its descendants, in KiB.
double tree_pss_kib(pid_t root);

struct Note {
  long long ns;      // CLOCK_MONOTONIC
  std::string what;  // the text after the time stamp
};
std::vector<Note> harness_notes(const ProgramHome& home);

// The time stamp of the first note `what`, or -1 after `patience`.
long long wait_for_note(const ProgramHome& home, const std::string& what,
                        std::chrono::seconds patience);

// The longest main-loop gap the program noted between two moments, in
// milliseconds; 0 when none reached the noted size (a frame).
double longest_main_loop_gap_ms(const ProgramHome& home, long long from_ns, long long to_ns);

}  // namespace kv::bench
