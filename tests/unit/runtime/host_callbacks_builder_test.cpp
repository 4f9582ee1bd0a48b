// The host-callback table on a real store.
#include "src/runtime/host_callbacks_builder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>

#include "src/db/db.hpp"
#include "src/runtime/app_setup.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/support/no_unnamed_files_env.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

class HostCallbacksTest : public ::testing::Test {
 protected:
  // The order matters: the environment points the data folder into the temporary directory first,
  // then the folder is created, the store opened in it, and state.db set before the callback table
  // is built from the state.
  HostCallbacksTest() {
    env.set("XDG_DATA_HOME", dir.path().string());
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    fs::create_directories(data());
    db = std::make_unique<db::Db>(test::open_test_db(data() / "done.db"));
    state.db = db.get();
    host = build_host_callbacks(state);
  }
  // The same folder that app_setup uses under the XDG_DATA_HOME set above, which lets the kill
  // test start the program on the files left here.
  fs::path data() const { return dir.path() / "Kelvarion"; }
  // Takes the store's lock for this one statement and gives it back on return, so a test can call
  // a callback right after it.
  void exec(const std::string& sql, const db::Params& params = {}) {
    auto held = db->lock();
    held->execute(sql, params);
  }
  std::string setting(const std::string& key) {
    auto held = db->lock();
    auto stmt = held->prepare("SELECT value FROM settings WHERE key = ?1");
    stmt.bind({key});
    return stmt.step() ? stmt.row().text(0) : "<none>";
  }
  // Turns the outcome of a call into text, so one comparison covers both the failure and its
  // message. An unexpected success shows up as "succeeded"; an exception of another type is not
  // caught here and fails the test.
  static std::string failure(const std::function<void()>& call) {
    try {
      call();
      return "succeeded";
    } catch (const qor::HostCallbackError& e) {
      return e.what();
    }
  }
  // rfind with position 0 can match only at the start of the name, so this is a prefix test. Only
  // the direct entries of the data folder are looked at.
  bool restore_files_left() const {
    for (const auto& entry : fs::directory_iterator(data()))
      if (entry.path().filename().string().rfind("qor-restore-", 0) == 0) return true;
    return false;
  }

  // Members are destroyed from the bottom up: the callbacks and the state that points to the store
  // go first, then the store, and only then the environment and the directory its file lies in.
  test::TempDir dir;
  test::EnvGuard env;
  std::unique_ptr<db::Db> db;
  ManagedState state;
  qor::HostCallbacks host;
};

TEST_F(HostCallbacksTest, TheOfficialAiSwitchIsOnOnlyForExactlyOne) {
  const struct {
    std::optional<std::string> stored;
    bool on;
  } cases[] = {{"1", true}, {"0", false}, {"", false}, {"10", false}, {" 1", false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    // Each case starts without a row. The nullopt case leaves it so, which shows that a missing
    // setting reads as off, just like "10" or " 1".
    exec("DELETE FROM settings WHERE key = 'ai_use_official'");
    if (c.stored) exec("INSERT INTO settings (key, value) VALUES ('ai_use_official', ?1)", {*c.stored});
    EXPECT_EQ(host.host_read_ai_official(), c.on) << c.stored.value_or("<none>");
  }
  host.host_write_ai_official(false);
  EXPECT_EQ(setting("ai_use_official"), "0");
  host.host_write_ai_official(true);
  EXPECT_EQ(setting("ai_use_official"), "1");
}

// Four of the reads answer nullopt for an account without rows. Soul notes differ: they come back
// as a record with an empty list and the default interval of 300 seconds.
TEST_F(HostCallbacksTest, AnAccountWithoutRowsReadsAsNone) {
  EXPECT_EQ(host.host_read_profile("ada@example.test"), std::nullopt);
  EXPECT_EQ(host.host_read_ai_personalization("ada@example.test"), std::nullopt);
  EXPECT_EQ(host.host_read_work_schedule("ada@example.test"), std::nullopt);
  EXPECT_EQ(host.host_read_webdav_config("ada@example.test"), std::nullopt);
  SoulNotesData notes = host.host_read_soul_notes("ada@example.test");
  EXPECT_TRUE(notes.notes.empty());
  EXPECT_EQ(notes.interval_secs, 300);
}

TEST_F(HostCallbacksTest, WritesReachTheStoreAndReadBack) {
  host.host_write_profile("ada@example.test", "Ada", std::nullopt);
  EXPECT_EQ(host.host_read_profile("ada@example.test"), (ProfileData{"Ada", std::nullopt}));
  WorkScheduleData schedule{{true, true, true, true, true, false, false}, "09:00", "18:00"};
  host.host_write_work_schedule("ada@example.test", schedule);
  EXPECT_EQ(host.host_read_work_schedule("ada@example.test"), schedule);
  // The password has a space inside and one at its end; the comparison after reading back fails if
  // either is trimmed.
  WebdavConfigData webdav{true, "https://dav.example.test/backups", "ada", "pass word ", std::nullopt};
  host.host_write_webdav_config("ada@example.test", webdav);
  EXPECT_EQ(host.host_read_webdav_config("ada@example.test"), webdav);
  // Seeding stores the two texts, and the config call then sets the switch and the interval. The
  // read combines both: two notes, enabled, 60 seconds.
  host.host_seed_soul_notes("ada@example.test", {"one", "two"});
  host.host_write_soul_notes_config("ada@example.test", true, 60, true);
  SoulNotesData notes = host.host_read_soul_notes("ada@example.test");
  ASSERT_EQ(notes.notes.size(), 2u);
  EXPECT_TRUE(notes.enabled);
  EXPECT_EQ(notes.interval_secs, 60);
}

// The returned count is the number of notes the account has after the call: 1 after the insert,
// still 1 after the change under the same id, 1 after deleting an id that does not exist, and 0
// once the real note is deleted.
TEST_F(HostCallbacksTest, ANoteWrittenWithoutAnIdIsNewAndWithOneIsChanged) {
  SoulNoteWrite first = host.host_write_soul_note("ada@example.test", std::nullopt, "one");
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(first.id.size(), 36u);
  SoulNoteWrite again = host.host_write_soul_note("ada@example.test", first.id, "uno");
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.count, 1);
  EXPECT_EQ(host.host_read_soul_notes("ada@example.test").notes[0].text, "uno");
  EXPECT_EQ(host.host_delete_soul_note("ada@example.test", "no-such-id"), 1);
  EXPECT_EQ(host.host_delete_soul_note("ada@example.test", first.id), 0);
}

// Two sources of failure arrive through the same exception type: records refused by validation
// carry a dotted code, while a failing statement carries the database's own message.
TEST_F(HostCallbacksTest, RefusedRecordsAndDatabaseFailuresComeBackAsText) {
  EXPECT_EQ(failure([&] {
              host.host_write_work_schedule("ada@example.test", {{false, false, false, false, false, false, false},
                                                                  "09:00", "18:00"});
            }),
            "work_schedule.no_workdays");
  EXPECT_EQ(failure([&] { host.host_write_webdav_config("ada@example.test", {true, "ftp://x", "a", "p", {}}); }),
            "webdav.invalid_url");
  // Only the temperature is set, so 2.5 is the one value that can cause the refusal.
  AiPersonalizationData too_warm;
  too_warm.temperature = 2.5;
  EXPECT_EQ(failure([&] { host.host_write_ai_personalization("ada@example.test", too_warm); }),
            "ai_personalization.temperature_out_of_range");
  // Dropping the table makes the next read fail inside the database. It comes last because the
  // profile callbacks cannot work on this store afterwards.
  exec("DROP TABLE profile");
  EXPECT_EQ(failure([&] { host.host_read_profile("ada@example.test"); }), "no such table: profile");
}

TEST_F(HostCallbacksTest, APoisonedStoreIsReportedInsteadOfStopping) {
  try {
    auto held = db->lock();
    // The stop is thrown while the lock is held, and the lock is released as the stack unwinds.
    // The poisoned() check below makes sure this had its effect before the callbacks are tried.
    fatal_stop("a command stopped halfway");
  } catch (const FatalStop&) {
    clear_fatal_stop();
  }
  ASSERT_TRUE(db->poisoned());
  // Each callback that takes the lock must turn the poisoned store into the same exception and
  // text, whatever its arguments. The order of the entries matters for the slot number printed on
  // a failure.
  const std::vector<std::function<void()>> slots = {
      [&] { host.host_read_profile("a"); },
      [&] { host.host_write_profile("a", std::nullopt, std::nullopt); },
      [&] { host.host_read_soul_notes("a"); },
      [&] { host.host_seed_soul_notes("a", {}); },
      [&] { host.host_write_soul_notes_config("a", false, 300, false); },
      [&] { host.host_write_soul_note("a", std::nullopt, "t"); },
      [&] { host.host_delete_soul_note("a", "id"); },
      [&] { host.host_read_ai_official(); },
      [&] { host.host_write_ai_official(true); },
      [&] { host.host_read_ai_personalization("a"); },
      [&] { host.host_write_ai_personalization("a", {}); },
      [&] { host.host_read_work_schedule("a"); },
      [&] { host.host_write_work_schedule("a", {}); },
      [&] { host.host_read_webdav_config("a"); },
      [&] { host.host_write_webdav_config("a", {}); },
  };
  // The printed number is the index plus 3, so the first entry shows as slot 3 and the last of the
  // 15 as slot 17.
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(failure(slots[i]), "数据库锁获取失败") << "slot " << i + 3;
}

TEST_F(HostCallbacksTest, ARestoreMergesTheArchiveAndLeavesNoFileBehind) {
  exec("INSERT INTO projects (id, name, created_at, updated_at) "
       "VALUES ('p-1', 'Thesis', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00')");
  // The archive is taken while the project exists and the row is deleted afterwards, so the
  // restore has exactly one project to create.
  const std::string archive = host.host_export_backup();
  exec("DELETE FROM projects WHERE id = 'p-1'");
  Json summary = host.host_restore_backup(archive);
  EXPECT_EQ(summary["projectsCreated"], 1);
  EXPECT_EQ(summary.size(), 8u);
  EXPECT_FALSE(restore_files_left());
  // Members in byte order of their names, not the import's own order.
  std::vector<std::string> keys;
  for (auto it = summary.begin(); it != summary.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"logsCreated", "logsUpdated", "projectsCreated", "projectsUpdated",
                                            "reportsCreated", "reportsUpdated", "tasksCreated", "tasksUpdated"}));

  // The refused archive takes the failure path, which must remove its temporary file too. Only the
  // start of the message is compared, since the reason after it comes from the unpacking.
  std::string refused = failure([&] { host.host_restore_backup("not a zip archive"); });
  EXPECT_EQ(refused.rfind("打包/解包失败: ", 0), 0u) << refused;
  EXPECT_FALSE(restore_files_left());
}

// A file system without unnamed files that lets `allowed` bytes be written
// and then kills the process, as a kill -9 in the middle of a restore.
class KillingEnv : public test::NoUnnamedFilesEnv {
 public:
  KillingEnv(bool unnamed_files, size_t allowed) : unnamed_files_(unnamed_files), allowed_(allowed) {}
  // The qualified calls pick the behaviour by hand: with unnamed files the plain FileEnv opens the
  // file, past the refusal in the direct base class.
  int open(const char* path, int flags, mode_t mode) override {
    return unnamed_files_ ? FileEnv::open(path, flags, mode) : NoUnnamedFilesEnv::open(path, flags, mode);
  }
  // Cuts each write to what is left of the allowance. With 10 bytes allowed, a first write of 8
  // goes through, a second of 8 writes only 2, and the third call kills the process.
  ssize_t write(int fd, const void* data, size_t size) override {
    // SIGKILL cannot be caught, so no destructor or cleanup code runs and the files stay as they
    // were at that moment.
    if (allowed_ == 0) ::raise(SIGKILL);
    ssize_t written = FileEnv::write(fd, data, std::min(size, allowed_));
    if (written > 0) allowed_ -= static_cast<size_t>(written);
    return written;
  }

 private:
  bool unnamed_files_;
  // Bytes that may still be written; lowered by what was really written, not by what was asked
  // for.
  size_t allowed_;
};

TEST_F(HostCallbacksTest, WithoutUnnamedFilesTheArchiveIsPrivateAndGoesOnEveryPath) {
  const std::string archive = host.host_export_backup();
  test::NoUnnamedFilesEnv named_files;
  // Installed after the export, so only the restores run without unnamed files. Both the
  // successful and the refused one must then delete a file that has a name.
  test::ScopedFileEnv no_unnamed(named_files);
  EXPECT_EQ(host.host_restore_backup(archive).size(), 8u);
  EXPECT_FALSE(restore_files_left());
  std::string refused = failure([&] { host.host_restore_backup("not a zip archive"); });
  EXPECT_EQ(refused.rfind("打包/解包失败: ", 0), 0u) << refused;
  EXPECT_FALSE(restore_files_left());
}

// A disk that fails part way, with or without unnamed files.
class FailingDisk : public test::FaultyFileEnv {
 public:
  explicit FailingDisk(bool unnamed_files) : unnamed_files_(unnamed_files) {}
  int open(const char* path, int flags, mode_t mode) override {
    // Only open goes to the named-files member. Other calls keep the behaviour of FaultyFileEnv,
    // so the same faults hit both kinds of file.
    return unnamed_files_ ? FileEnv::open(path, flags, mode) : named_files_.open(path, flags, mode);
  }

 private:
  bool unnamed_files_;
  test::NoUnnamedFilesEnv named_files_;
};

// A restore whose archive cannot be written fails with the system's reason
// before the import, and leaves no part of the archive in the data folder.
TEST_F(HostCallbacksTest, AFullOrFailingDiskFailsTheRestoreAndLeavesNoArchive) {
  exec("INSERT INTO projects (id, name, created_at, updated_at) "
       "VALUES ('p-1', 'Thesis', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00')");
  const std::string archive = host.host_export_backup();
  // With the row gone, an import that ran in spite of the fault would bring p-1 back; the query at
  // the end of the test looks for it.
  exec("DELETE FROM projects WHERE id = 'p-1'");
  for (bool unnamed_files : {true, false}) {
    for (const test::DiskFault& f : test::write_faults(100)) {
      SCOPED_TRACE(std::string(f.name) + (unnamed_files ? ", unnamed files" : ", named files"));
      // A new disk for each fault, arranged before it is installed, so nothing carries over from
      // the fault before.
      FailingDisk failing_disk(unnamed_files);
      f.arrange(failing_disk);
      test::ScopedFileEnv failing(failing_disk);
      EXPECT_EQ(failure([&] { host.host_restore_backup(archive); }), std::strerror(f.code));
      EXPECT_FALSE(restore_files_left());
    }
  }
  auto held = db->lock();
  EXPECT_FALSE(held->prepare("SELECT 1 FROM projects WHERE id = 'p-1'").step());
}

TEST_F(HostCallbacksTest, ARestoreKilledPartWayLeavesNoArchiveOnceTheProgramHasStartedAgain) {
  // The child is forked, so it writes into this test's own data folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string archive = host.host_export_backup();
  for (bool unnamed_files : {true, false}) {
    // The statement runs in a forked child, so the kill spares the test itself. Half the archive's
    // size is allowed, which puts the kill in the middle of writing it. Should the restore finish
    // after all, the child exits with 0 and the check for SIGKILL fails.
    EXPECT_EXIT(
        {
          KillingEnv killer(unnamed_files, archive.size() / 2);
          test::ScopedFileEnv killing(killer);
          host.host_restore_backup(archive);
          std::_Exit(0);
        },
        testing::KilledBySignal(SIGKILL), "")
        << "unnamed files: " << unnamed_files;
    // Half the store in clear is left under a name only where the file
    // system has no unnamed files; the next start removes it.
    EXPECT_EQ(restore_files_left(), !unnamed_files);
    {
      // The inner block ends the started program before the folder is checked and before the next
      // round forks again.
      AppCore core;
      test::FakeApp app;
      app_setup(app, core, {});
    }
    EXPECT_FALSE(restore_files_left()) << "unnamed files: " << unnamed_files;
  }
}

}  // namespace
}  // namespace kv
