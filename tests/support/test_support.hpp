#pragma once
// Shared fixtures for the C++ tests: a throw-away folder, a migrated database
// file, a recording AppHandle, a fixed clock and replaced OS ports.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/core/clock.hpp"
#include "src/core/os_ports.hpp"
#include "src/db/db.hpp"
#include "src/router/app_handle.hpp"

namespace kv::test {

// A fresh folder removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A real database file at the newest schema with the default project, opened
// the way the program opens it.
db::Connection open_test_db(const std::filesystem::path& file);

// Sets TZ for the lifetime of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();

 private:
  std::string old_;
  bool had_old_;
};

// Replaces the program clock for the lifetime of the object.
class ScopedClock {
 public:
  explicit ScopedClock(TimePoint at) : clock_(at) { set_clock(&clock_); }
  ~ScopedClock() { set_clock(nullptr); }
  FixedClock& clock() { return clock_; }

 private:
  FixedClock clock_;
};

// Installs other OS ports for the lifetime of the object: a fake, or a
// Linux port set up differently; the ports installed before come back after.
class ScopedOsPorts {
 public:
  explicit ScopedOsPorts(const OsPorts& ports) : saved_(installed_os_ports()) { install_os_ports(ports); }
  ~ScopedOsPorts() { install_os_ports(saved_); }
  ScopedOsPorts(const ScopedOsPorts&) = delete;
  ScopedOsPorts& operator=(const ScopedOsPorts&) = delete;

 private:
  OsPorts saved_;
};

// A local wall-clock time in the current TZ as an instant.
TimePoint local_time(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

// Records events and answers dialogs with prepared paths. While
// `page_listens` is false, no event is heard: emit_or calls its `unheard`.
class FakeApp : public AppHandle {
 public:
  void emit(const std::string& event, const Json& payload) override;
  void emit_or(const std::string& event, const Json& payload, const std::function<void()>& unheard) override;
  std::optional<std::filesystem::path> pick_file(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> save_file(const FileDialogRequest& request) override;
  void open_url(const std::string& url) override;
  std::string version() const override { return "0.5.0-qor.1"; }

  std::vector<std::pair<std::string, Json>> events() const;
  std::optional<std::filesystem::path> next_pick;
  std::optional<std::filesystem::path> next_save;
  std::vector<FileDialogRequest> dialogs;
  std::vector<std::string> opened_urls;
  std::atomic<bool> page_listens{true};

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace kv::test
