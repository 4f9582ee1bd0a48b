#pragma once
// A private data folder with a real migrated database, and helpers that
// fill it, pack archives and take before/after pictures of everything the
// backup commands may touch.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "src/db/db.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  db::Db& db() { return *db_; }
  // Runs `sql` (several statements allowed) on the shared connection.
  void exec(const std::string& sql);
  std::string query_text(const std::string& sql);
  std::int64_t count(const std::string& table);

  // Every user table and setting, ordered, and every file under the test's
  // root folder (database files aside), as one comparable text.
  std::string snapshot();

  // A review log file and its row, the way a project review stores them.
  void add_log(const std::string& project_id, const std::string& date, const std::string& text);

  // Projects of every status, tasks, reports, logs with files, unlocked
  // achievements and rows of two accounts in each per-account table.
  void seed_rich_data();

  std::filesystem::path write_file(const std::string& name, const std::string& bytes);
  std::string read_file(const std::filesystem::path& path);

  TempDir root_;
  std::filesystem::path data_dir_;
  std::unique_ptr<db::Db> db_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  void set_env(const std::string& name, const std::string& value);
};

// A named pipe with no writer, made at `path`. While the object lives, a
// thread keeps opening its write end, so code that wrongly waits for a
// writer gets one, reads an empty file and fails its test instead of
// hanging the suite.
class WriterlessPipe {
 public:
  explicit WriterlessPipe(std::filesystem::path path);
  ~WriterlessPipe();
  WriterlessPipe(const WriterlessPipe&) = delete;
  WriterlessPipe& operator=(const WriterlessPipe&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::atomic<bool> done_{false};
  std::thread rescuer_;
};

// True when `tool` is on the PATH.
bool have_tool(const std::string& tool);
// Runs a shell command; its exit status.
int run(const std::string& command);

}  // namespace kv::test
