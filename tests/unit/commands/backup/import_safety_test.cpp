// Whatever file it is given, a preview or an import that fails changes
// nothing, and an import killed part way leaves the database whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_json.hpp"
#include "src/commands/backup/import_data.hpp"
#include "src/commands/backup/import_preview.hpp"
#include "src/commands/backup/leftover_files.hpp"
#include "src/db/migrations.hpp"
#include "tests/unit/commands/backup/backup_fixture.hpp"
#include "tests/unit/commands/backup/zip_craft.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Checks that an import is all or nothing. The first tests hand preview_import and import_data
// damaged, oversized or unsuitable files, and compare error texts and a snapshot() taken before
// with one taken after. The later ones import a large archive in a forked child that is killed at
// a chosen moment; the parent then reopens the database and checks its integrity and content. A
// parent and its child must not share a SQLite connection, so the fixture's database is closed
// before a fork and opened again once the child has ended.
class ImportSafetyTest : public test::BackupTest {
 protected:
  // The log row matters: it makes an import look for logs/p/2026-01-01.md, which the case with an
  // oversized log relies on.
  std::string valid_json() {
    BackupData data;
    data.exported_at = "t";
    data.projects.push_back({"p", "P", "i", "", 50, "active", 0, 0, 0, "c", "u", {}, {}, {}});
    data.ai_logs.push_back({"p", "2026-01-01", "logs/p/2026-01-01.md", "c"});
    return write_backup_json(data);
  }

  // The error of each command on the file; the database and every file
  // stay as they were.
  void expect_refused(const std::string& label, const std::string& bytes,
                      const std::string& message, bool preview_reads_it = true) {
    fs::path file = write_file("bad.zip", bytes);
    // One snapshot covers the preview and both import modes, so a change made by any of the three
    // shows up in the comparison at the end.
    std::string before = snapshot();
    // Just BackupError is turned into text; any other exception escapes and fails the test.
    auto error_of = [&](auto&& body) {
      try {
        body();
      } catch (const BackupError& e) {
        return std::string(e.what());
      }
      return std::string("<no error>");
    };
    // A preview reads data.json only; the log files are the import's.
    if (!preview_reads_it)
      EXPECT_EQ(error_of([&] { preview_import(db(), file.string()); }), "<no error>") << label;
    else
      EXPECT_EQ(error_of([&] { preview_import(db(), file.string()); }), message) << label;
    EXPECT_EQ(error_of([&] { import_data(db(), file.string(), "merge"); }), message) << label;
    EXPECT_EQ(error_of([&] { import_data(db(), file.string(), "replace"); }), message) << label;
    EXPECT_EQ(snapshot(), before) << label;
    fs::remove(file);
  }
};

TEST_F(ImportSafetyTest, EachBadInputFailsWithItsTextAndChangesNothing) {
  seed_rich_data();
  // A real export is the base for the truncated case; cutting it in half removes the directory at
  // its end, without which it is no ZIP archive.
  std::string good = build_backup_zip(db());
  std::string json = valid_json();
  std::string version2 = json;
  // The 12 is the length of "version": 1 with its quotes; the edit depends on the writer putting
  // one space after the colon.
  version2.replace(version2.find("\"version\": 1"), 12, "\"version\": 2");
  std::string duplicate = json;
  // Renaming the tasks key leaves a document with two projects keys, which the parser must refuse
  // instead of taking one of them.
  duplicate.replace(duplicate.find("\"tasks\""), 7, "\"projects\"");

  test::CraftEntry encrypted = test::stored_entry("data.json", json);
  // Bit 0 marks an encrypted entry. The reader treats it as absent, so the expected error is a
  // missing data.json; an unsupported method gives the same result.
  encrypted.flags = 1;
  test::CraftEntry ppmd = test::stored_entry("data.json", json);
  ppmd.method = 98;
  test::CraftEntry bad_crc = test::deflated_entry("data.json", json);
  // One flipped bit leaves the data decodable, so just the comparison of checksums can notice it.
  bad_crc.crc ^= 1;
  // Repeated with zstd because the checksum has to be verified for that decoder as well.
  test::CraftEntry bad_crc_zstd = {"data.json", 93, test::zstd_compress(json), test::crc_of(json) ^ 1,
                                   json.size(), 0};
  test::CraftEntry huge = test::deflated_entry("data.json", json);
  huge.size = 600ull << 20;  // declares more than any entry may hold
  // Eight MiB of zeros pack into very little, so a small archive can unpack to far more than it
  // declares.
  std::string zeros(8 << 20, '\0');
  test::CraftEntry lying = test::deflated_entry("data.json", zeros);
  lying.size = 100;  // declares far less than it holds
  test::CraftEntry lying_zstd = {"data.json", 93, test::zstd_compress(zeros), test::crc_of(zeros),
                                 100, 0};
  test::CraftEntry lying_log = test::deflated_entry("logs/p/2026-01-01.md", zeros);
  lying_log.size = 100;
  test::CraftEntry damaged = test::deflated_entry("data.json", json);
  // XOR with a non-zero value is certain to change the byte; it sits in the middle of the
  // compressed stream, not in a header.
  damaged.payload[damaged.payload.size() / 2] ^= 0x55;

  // The number that follows is the smaller of the declared size and the 512 MiB cap: an entry
  // declaring 100 bytes is stopped at 100, one declaring 600 MiB at 536870912.
  const std::string too_big = "打包/解包失败: entry \"data.json\" unpacks to more than ";
  struct Case {
    std::string label, bytes, message;
  };
  const Case cases[] = {
      {"not a zip", "just some text, not an archive", "打包/解包失败: Not a zip archive"},
      {"empty file", "", "打包/解包失败: Not a zip archive"},
      {"truncated", good.substr(0, good.size() / 2), "打包/解包失败: Not a zip archive"},
      {"no data.json", test::craft_zip({test::deflated_entry("Data.json", json),
                                        test::deflated_entry("sub/data.json", json)}),
       "不是有效的备份文件: 缺少 data.json"},
      {"only ../x", test::craft_zip({test::stored_entry("../x", "evil")}),
       "不是有效的备份文件: 缺少 data.json"},
      {"encrypted", test::craft_zip({encrypted}), "不是有效的备份文件: 缺少 data.json"},
      {"unknown method", test::craft_zip({ppmd}), "不是有效的备份文件: 缺少 data.json"},
      {"bad json", test::craft_zip({test::stored_entry("data.json", "not json")}),
       "不是有效的备份文件: expected ident at line 1 column 2"},
      {"version 2", test::craft_zip({test::deflated_entry("data.json", version2)}),
       "备份文件版本不受支持"},
      {"duplicate key", test::craft_zip({test::deflated_entry("data.json", duplicate)}),
       "不是有效的备份文件: duplicate field `projects` at line 22 column 12"},
      {"not utf-8", test::craft_zip({test::stored_entry("data.json", "{\"exportedAt\":\"\xff\"}")}),
       "文件读写失败: stream did not contain valid UTF-8"},
      {"bad crc", test::craft_zip({bad_crc}), "文件读写失败: CRC error"},
      {"bad crc zstd", test::craft_zip({bad_crc_zstd}), "文件读写失败: CRC error"},
      {"damaged deflate", test::craft_zip({damaged}), "<damaged>"},
      {"bomb by size", test::craft_zip({huge}), too_big + "536870912 bytes"},
      {"bomb by lying size", test::craft_zip({lying}), too_big + "100 bytes"},
      {"zstd bomb", test::craft_zip({lying_zstd}), too_big + "100 bytes"},
      {"bomb in a log", test::craft_zip({test::deflated_entry("data.json", json), lying_log}),
       "打包/解包失败: entry \"logs/p/2026-01-01.md\" unpacks to more than 100 bytes"},
  };
  for (const Case& c : cases) {
    // "<damaged>" is a marker and not an expected text: for this case the kind of error is
    // compared instead of the message.
    if (c.message == "<damaged>") {
      // Damaged data reads as an I/O failure, whatever zlib calls it.
      fs::path file = write_file("bad.zip", c.bytes);
      std::string before = snapshot();
      try {
        import_data(db(), file.string(), "replace");
        ADD_FAILURE() << "imported damaged data";
      } catch (const BackupError& e) {
        EXPECT_EQ(e.kind(), BackupError::Kind::Io) << e.what();
      }
      EXPECT_EQ(snapshot(), before);
      fs::remove(file);
      continue;
    }
    // In the log case data.json itself is fine, so the preview succeeds and just the import fails.
    expect_refused(c.label, c.bytes, c.message, c.label != "bomb in a log");
  }
  std::string before = snapshot();
  try {
    import_data(db(), (root_.path() / "missing.zip").string(), "merge");
    FAIL();
  } catch (const BackupError& e) {
    EXPECT_EQ(std::string(e.what()), "文件读写失败: No such file or directory");
  }
  EXPECT_EQ(snapshot(), before);
}

// A path the page passes may name something that is no archive file at all:
// a named pipe without a writer would hold the command thread forever.
TEST_F(ImportSafetyTest, APipeOrAFolderAsTheArchiveFailsAtOnceAsUnreadable) {
  seed_rich_data();
  test::WriterlessPipe fifo(root_.path() / "backup.zip");
  const fs::path& pipe = fifo.path();
  fs::path folder = root_.path() / "folder.zip";
  fs::create_directory(folder);
  fs::path link = root_.path() / "link.zip";
  // Checking the link itself would not be enough: it leads to the pipe, and opening it would block
  // in the same way.
  fs::create_symlink(pipe, link);
  struct Case {
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {pipe, "文件读写失败: Not a regular file"},
      {link, "文件读写失败: Not a regular file"},
      {folder, "文件读写失败: Is a directory"},
  };
  std::string before = snapshot();
  for (const Case& c : cases) {
    // Unlike the helper in expect_refused, this one also checks the error's kind.
    auto error_of = [&](auto&& body) {
      try {
        body();
      } catch (const BackupError& e) {
        EXPECT_EQ(e.kind(), BackupError::Kind::Io) << c.path;
        return std::string(e.what());
      }
      return std::string("<no error>");
    };
    EXPECT_EQ(error_of([&] { preview_import(db(), c.path.string()); }), c.message) << c.path;
    for (const char* mode : {"merge", "replace"})
      EXPECT_EQ(error_of([&] { import_data(db(), c.path.string(), mode); }), c.message)
          << c.path << " " << mode;
  }
  EXPECT_EQ(snapshot(), before);
}

// ---- killed imports ----

std::string big_archive(int tasks) {
  BackupData data;
  data.exported_at = "t";
  data.projects.push_back({"big", "Big", "i", "", 50, "active", 0, 0, 0, "c", "u", {}, {}, {}});
  // Tasks with i divisible by 3 are pending and have no completion time; the others are done and
  // have one. For i = 0 to 5 that makes 0 and 3 pending.
  for (int i = 0; i < tasks; ++i)
    data.tasks.push_back({"task-" + std::to_string(i), "big", "Task number " + std::to_string(i),
                          "A description that makes the row a little longer", "important", 25,
                          i % 3 ? "done" : "pending", "2026-01-01T09:00:00+08:00",
                          "2026-01-01T09:00:00+08:00",
                          i % 3 ? std::optional<std::string>("2026-01-01T10:00:00+08:00")
                                : std::nullopt});
  return test::craft_zip({test::deflated_entry("data.json", write_backup_json(data))});
}

// Inherits the fixture's seeding and snapshots and adds the forked import.
class KilledImportTest : public ImportSafetyTest {
 protected:
  // Runs the import in a child process that `arm` prepares to die; returns
  // whether the child was killed.
  template <typename Arm>
  bool import_in_child(const fs::path& archive, const std::string& mode, Arm arm) {
    db_.reset();  // a connection must not cross fork()
    pid_t pid = fork();
    if (pid == 0) {
      // The child opens a connection of its own and releases the lock before importing, because
      // import_data works on the same Db. Hooks belong to a connection, so they have to be set on
      // this one.
      db::Db child_db(test::open_test_db(data_dir_ / "done.db"));
      {
        auto lock = child_db.lock();
        arm(lock.conn().handle());
      }
      try {
        import_data(child_db, archive.string(), mode);
      } catch (...) {
        // _exit skips the exit handlers and buffered output inherited from the test runner. Codes
        // 3 and 0 both make the function return false, so a failed import looks the same as a
        // finished one here.
        _exit(3);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Opening the database again lets SQLite recover from the write-ahead log, as a restarted
    // program would.
    db_ = std::make_unique<db::Db>(test::open_test_db(data_dir_ / "done.db"));
    // A child that died of another signal, such as a crash, does not count as killed.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  std::string integrity() { return query_text("PRAGMA integrity_check"); }
};

// Global because the SQLite hook is a plain function that captures nothing. fork() gives the child
// its own copy, so the countdown there leaves the parent's value as it was.
int g_changes_left = 0;

TEST_F(KilledImportTest, KilledInsideTheTransactionLeavesTheOldData) {
  seed_rich_data();
  fs::path archive = write_file("big.zip", big_archive(5000));
  std::string before = snapshot();
  // The archive brings 5000 tasks and a project, at least 5001 row changes, so even the last value
  // strikes before the commit.
  for (int after_changes : {1, 20, 2500, 5000}) {
    g_changes_left = after_changes;
    bool killed = import_in_child(archive, "replace", [](sqlite3* h) {
      // SQLite calls this hook for single row changes while the transaction is still open.
      sqlite3_update_hook(
          h,
          [](void*, int, const char*, const char*, sqlite3_int64) {
            if (--g_changes_left == 0) raise(SIGKILL);
          },
          nullptr);
    });
    ASSERT_TRUE(killed) << after_changes;
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(snapshot(), before) << "killed after " << after_changes << " changes";
  }
}

TEST_F(KilledImportTest, KilledRightAfterTheCommitKeepsTheNewData) {
  seed_rich_data();
  fs::path archive = write_file("big.zip", big_archive(3000));
  bool killed = import_in_child(archive, "replace", [](sqlite3* h) {
    // Called once a transaction has been committed to the log.
    sqlite3_wal_hook(
        h, [](void*, sqlite3*, const char*, int) -> int { raise(SIGKILL); return SQLITE_OK; },
        nullptr);
  });
  // Without a kill the child would have finished normally, and the checks below would say nothing
  // about recovery.
  ASSERT_TRUE(killed);
  EXPECT_EQ(integrity(), "ok");
  EXPECT_EQ(count("tasks"), 3000);
  EXPECT_EQ(count("projects"), 1);
  // The archive has no profile rows and replace mode removes the seeded ones, so zero shows that
  // the deletes were committed together with the inserts.
  EXPECT_EQ(count("profile"), 0);
  // A later import cleans up the staging folder a killed one may leave
  // before its commit (no manifest yet).
  fs::create_directories(data_dir_ / ".import-staging-5eed");
  BackupData data;
  data.projects.push_back({"p", "P", "i", "", 50, "active", 0, 0, 0, "c", "u", {}, {}, {}});
  data.ai_logs.push_back({"p", "2026-01-01", "x", "c"});
  fs::path small = write_file("small.zip", test::craft_zip(
      {test::deflated_entry("data.json", write_backup_json(data)),
       test::deflated_entry("logs/p/2026-01-01.md", "log")}));
  import_data(db(), small.string(), "merge");
  EXPECT_FALSE(fs::exists(data_dir_ / ".import-staging-5eed"));
}

// Killed between the commit and the moves of its log files: the rows are in,
// the files wait in the staging folder, and the start-up pass puts them in
// place, a log written earlier on this machine included.
TEST_F(KilledImportTest, KilledBeforeItsLogFilesMovedIsFinishedAtTheNextStart) {
  exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p', 'P', 'c', 'u')");
  // Day 1 exists on both sides, which sets up the clash between a local log and an archived one.
  add_log("p", "2026-01-01", "written here before the import");
  BackupData data;
  data.exported_at = "t";
  data.projects.push_back({"p", "P", "i", "", 50, "active", 0, 0, 0, "c", "u", {}, {}, {}});
  std::vector<test::CraftEntry> entries;
  for (int day = 1; day <= 3; ++day) {
    std::string date = "2026-01-0" + std::to_string(day);
    data.ai_logs.push_back({"p", date, "x", "from the archive"});
    entries.push_back(test::deflated_entry("logs/p/" + date + ".md", "archived " + date));
  }
  // Inserted last because the document is complete only after the loop, but placed first in the
  // archive.
  entries.insert(entries.begin(), test::deflated_entry("data.json", write_backup_json(data)));
  fs::path archive = write_file("logs.zip", test::craft_zip(entries));
  bool killed = import_in_child(archive, "merge", [](sqlite3* h) {
    sqlite3_wal_hook(
        h, [](void*, sqlite3*, const char*, int) -> int { raise(SIGKILL); return SQLITE_OK; },
        nullptr);
  });
  ASSERT_TRUE(killed);
  // Three and not four: the archived row for day 1 took the place of the local one.
  EXPECT_EQ(count("ai_logs"), 3);
  // The rows are committed but no file has moved yet, so the old text is still there and day 2 is
  // missing.
  EXPECT_EQ(read_file(data_dir_ / "logs/p/2026-01-01.md"), "written here before the import");
  EXPECT_FALSE(fs::exists(data_dir_ / "logs/p/2026-01-02.md"));

  LeftoverReport report;
  {
    // tidy_data_folder works on a bare connection, so the lock has to be held for the whole call.
    auto lock = db().lock();
    report = tidy_data_folder(lock.conn(), data_dir_);
  }
  EXPECT_TRUE(report.problems.empty());
  // Day 1 counts as restored too, although a file was already there: the archived text replaces
  // it.
  EXPECT_EQ(report.logs_restored, 3u);
  for (const char* date : {"2026-01-01", "2026-01-02", "2026-01-03"})
    EXPECT_EQ(read_file(data_dir_ / "logs/p" / (std::string(date) + ".md")),
              std::string("archived ") + date);
  // Staging folders start with .import-, so none of them may remain once the files are in place.
  for (const auto& e : fs::directory_iterator(data_dir_))
    EXPECT_EQ(e.path().filename().string().rfind(".import-", 0), std::string::npos) << e.path();
}

TEST_F(KilledImportTest, KilledAtAnyMomentLeavesBeforeOrAfter) {
  seed_rich_data();
  fs::path archive = write_file("big.zip", big_archive(20000));
  // The rows the import's transaction writes; the achievement pass after it
  // commits on its own.
  auto imported_rows = [&] {
    std::string s = snapshot();
    // Cuts the snapshot at its settings heading and keeps the part before it.
    return s.substr(0, s.find("# settings"));
  };
  std::string before = imported_rows();
  // Closing the last connection moves the write-ahead log into done.db, so copying that one file
  // captures the whole database.
  db_.reset();
  fs::copy_file(data_dir_ / "done.db", root_.path() / "pristine.db");
  auto restore = [&] {
    db_.reset();
    // A log left by the killed run must go before the copy, or SQLite could apply its pages to the
    // restored database.
    for (const char* f : {"done.db-wal", "done.db-shm"}) fs::remove(data_dir_ / f);
    fs::copy_file(root_.path() / "pristine.db", data_dir_ / "done.db",
                  fs::copy_options::overwrite_existing);
  };
  // How long a whole import takes here, to spread the kills over it.
  auto start = std::chrono::steady_clock::now();
  // Nothing is armed, so the child runs to its end. A failed import would return false as well,
  // which is why the rows are compared below.
  ASSERT_FALSE(import_in_child(archive, "merge", [](sqlite3*) {}));
  auto whole = std::chrono::steady_clock::now() - start;
  std::string after = imported_rows();
  ASSERT_NE(after, before);
  int saw_before = 0, saw_after = 0;
  for (int step = 1; step <= 8; ++step) {
    // Also closes the parent's connection, so none crosses the fork.
    restore();
    pid_t pid = fork();
    if (pid == 0) {
      db::Db child_db(test::open_test_db(data_dir_ / "done.db"));
      try {
        import_data(child_db, archive.string(), "merge");
      } catch (...) {
      }
      _exit(0);
    }
    // The kills fall at 1/9 to 8/9 of the measured time: for an import of 900 ms that is after
    // 100, 200 and so on up to 800 ms.
    std::this_thread::sleep_for(whole * step / 9);
    // If the child has already finished, its pid stays reserved until waitpid, so the signal
    // cannot hit another process.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    db_ = std::make_unique<db::Db>(test::open_test_db(data_dir_ / "done.db"));
    EXPECT_EQ(integrity(), "ok");
    std::string now = imported_rows();
    // Any third state would mean that part of the transaction had become visible.
    EXPECT_TRUE(now == before || now == after) << "step " << step;
    saw_before += now == before;
    saw_after += now == after;
  }
  // How many kills land on either side depends on the machine's speed, so the counts are printed
  // and not checked.
  std::printf("killed imports: %d before, %d after\n", saw_before, saw_after);
}

}  // namespace
}  // namespace kv
