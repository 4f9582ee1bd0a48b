/*
 * Gives tests a world of their own: a folder, a migrated database, a time zone and an app handle
 * that records what it is asked. The scoped types change process-wide state and put it back in
 * their destructors, so nested ones must end in reverse order.
 */
#include "tests/support/test_support.hpp"

#include <cstdlib>
#include <ctime>
#include <random>

#include "src/db/migrations.hpp"

namespace kv::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("kelvarion-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code form reports a failed removal without throwing, which a destructor must not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

db::Connection open_test_db(const std::filesystem::path& file) {
  auto conn = db::Connection::open(
      file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  // SQLite keeps this setting per connection, not in the file, so it is set at every open.
  conn.execute_batch("PRAGMA foreign_keys = ON");
  conn.execute_batch("PRAGMA journal_mode = WAL");
  db::run_migrations(conn);
  // Seeding needs the tables that the migrations create.
  db::seed_default_project(conn);
  return conn;
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  const char* old = std::getenv("TZ");
  had_old_ = old != nullptr;
  // Copied before setenv, which may invalidate the pointer getenv returned. had_old_ tells an
  // unset TZ from an empty one.
  if (old) old_ = old;
  setenv("TZ", tz, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (had_old_) setenv("TZ", old_.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TimePoint local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  // Years count from 1900 and months from 0, so March 2025 becomes 125 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies.
  tm.tm_isdst = -1;
  tzset();
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

void FakeApp::emit(const std::string& event, const Json& payload) {
  emit_or(event, payload, [] {});
}

void FakeApp::emit_or(const std::string& event, const Json& payload, const std::function<void()>& unheard) {
  std::lock_guard lock(mutex_);
  if (!page_listens) {
    // Runs with the mutex held, so the callback must not call emit, emit_or or events on this
    // object.
    unheard();
    return;
  }
  events_.emplace_back(event, payload);
}

std::vector<std::pair<std::string, Json>> FakeApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::optional<std::filesystem::path> FakeApp::pick_file(const FileDialogRequest& request) {
  dialogs.push_back(request);
  // A prepared path serves one dialog; the next gets nullopt unless the test sets another.
  return std::exchange(next_pick, std::nullopt);
}

std::optional<std::filesystem::path> FakeApp::save_file(const FileDialogRequest& request) {
  dialogs.push_back(request);
  return std::exchange(next_save, std::nullopt);
}

void FakeApp::open_url(const std::string& url) { opened_urls.push_back(url); }

}  // namespace kv::test
