// The pass that finishes what a killed import or export left in the data
// folder, on a real data folder and database.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "src/commands/backup/leftover_files.hpp"
#include "src/commands/backup/staging_manifest.hpp"
#include "tests/unit/commands/backup/backup_fixture.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Lays out data folders as a killed import or export would leave them, runs tidy_data_folder on
// them and checks which files were moved, removed or left. A staging folder holds numbered log
// files and a manifest that ties each number to a project, a date and the row's creation time. A
// staged file goes into place only if the database has that row with that very time, which shows
// that the import had committed. Locked items, links and names of another pattern must stay
// untouched. Two tests without a fixture check the folder names and the manifest text alone.
constexpr const char* kAbsent = "<absent>";

class LeftoverFilesTest : public test::BackupTest {
 protected:
  // The base class must set up first, because exec() needs its database. The logs of these tests
  // all belong to p1.
  void SetUp() override {
    BackupTest::SetUp();
    exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p1', 'P', 'c', 'u')");
  }

  // A review log as the database and the logs folder hold it.
  void log_in_place(const std::string& date, const std::string& created_at,
                    const std::optional<std::string>& text) {
    // The creation time is the part that matters: the pass compares it with the manifest to tell
    // an imported row from one written later.
    exec("INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES ('p1', '" +
         date + "', 'logs/p1/" + date + ".md', '" + created_at + "')");
    // Without a text only the row exists, as when an import was killed after its commit and before
    // the move.
    if (text) put(data_dir_ / "logs/p1" / (date + ".md"), *text);
  }

  // One line of a manifest, with the staged file's content if the file is still in the staging
  // folder.
  struct Staged {
    std::string date, created_at;
    std::optional<std::string> text;  // absent: moved into place before the kill
  };

  // A staging folder as an import leaves it when killed after staging.
  fs::path staging(const std::string& hex, const std::vector<Staged>& files,
                   bool with_manifest = true) {
    fs::path folder = data_dir_ / (std::string(kStagingPrefix) + hex);
    fs::create_directories(folder);
    std::vector<StagedLog> manifest;
    for (const Staged& f : files) {
      // The name is the position in the manifest, taken before the entry is added, so the first is
      // "0". A file that was already moved still uses up its number: with 01-04 moved and 01-05
      // not, the folder holds only "1".
      std::string name = std::to_string(manifest.size());
      manifest.push_back({name, "p1", f.date, f.created_at});
      if (f.text) put(folder / name, *f.text);
    }
    // No manifest stands for a kill while files were still being staged, which is before the
    // commit.
    if (with_manifest) put(folder / std::string(kManifestName), manifest_text(manifest));
    return folder;
  }

  void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // the pass reads it.
    std::ofstream(path, std::ios::binary) << text;
  }

  std::string content(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is not reported as "<dir>" and a
    // dangling link does not count as absent. read_file() then reads through a link to a file.
    if (fs::is_directory(fs::symlink_status(path, ec))) return "<dir>";
    return fs::exists(fs::symlink_status(path, ec)) ? read_file(path) : kAbsent;
  }

  LeftoverReport tidy() {
    // The pass works on the connection it is given, so the lock is held until it returns.
    auto lock = db_->lock();
    return tidy_data_folder(lock.conn(), data_dir_);
  }

  // Holds a lock on `path` as a running import or export of another copy.
  struct Held {
    // Opening read-only works for folders as well as files. An flock belongs to the opened
    // descriptor, so it also conflicts with a second open in the same process, and one process can
    // play both copies.
    explicit Held(const fs::path& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
      EXPECT_EQ(::flock(fd, LOCK_EX), 0) << path;
    }
    // Closing the only descriptor releases the lock, just as the end of a killed process would.
    ~Held() { ::close(fd); }
    int fd;
  };
};

TEST_F(LeftoverFilesTest, StagedFilesReplaceTheirLogOnlyWhenTheRowIsTheCommittedOne) {
  // The import committed these rows before it was killed.
  log_in_place("2026-01-01", "t-import", "older log");
  log_in_place("2026-01-04", "t-import", "moved before the kill");
  log_in_place("2026-01-05", "t-import", std::nullopt);
  // A review written since the import: its row has its own, later time.
  log_in_place("2026-01-02", "t-review", "newer review");
  // A row the import of the folder without a manifest also staged.
  log_in_place("2026-01-06", "t-import", "kept: that import never committed");
  // All three files are present, but only 01 has a row with the time "t-import". 02 has a row with
  // a later time and 03 has none, so one is restored and two are dropped.
  staging("0a1b", {{"2026-01-01", "t-import", "imported 01"},
                   {"2026-01-02", "t-import", "imported 02"},
                   {"2026-01-03", "t-import", "imported 03, no row"}});
  // 04 has no staged file left, which counts neither as restored nor as dropped; 05 brings the
  // restored count to 2.
  staging("ff00", {{"2026-01-04", "t-import", std::nullopt},
                   {"2026-01-05", "t-import", "imported 05"}});
  // The row would match, but without a manifest nothing ties the file "0" to it. The folder goes
  // and its file is not counted as dropped.
  staging("1234", {{"2026-01-06", "t-import", "imported 06"}}, false);
  put(data_dir_ / ".Kelvarion-backup-20260101-000000.zip.0a1b2c3d.tmp", "half an export");
  put(data_dir_ / ".x.00000000.tmp", "another stale one");

  // Not names this program gives, or not where it gives them.
  fs::path outside = root_.path() / "outside";
  put(outside / "0", "someone else's");
  // This manifest is valid and matches the row of 01, so following the link below would put the
  // wrong text into that log.
  put(outside / std::string(kManifestName), manifest_text({{"0", "p1", "2026-01-01", "t-import"}}));
  fs::create_directory_symlink(outside, data_dir_ / ".import-staging-abc");
  put(data_dir_ / ".import-staging-left/0", "not ours");
  put(data_dir_ / ".import-staging-ABC/0", "not ours");
  put(data_dir_ / "notes.tmp", "user");
  put(data_dir_ / ".backup.zip.0A1B2C3D.tmp", "upper-case hex");
  put(data_dir_ / "..0a1b2c3d.tmp", "no name before the digits");
  put(data_dir_ / ".backup.zip.0a1b2c3.tmp", "seven digits");
  put(data_dir_ / "logs/p1/.2026-01-01.md.0a1b2c3d.tmp", "not in the data folder itself");
  // The name fits the pattern of a temporary file, so only its being a link keeps it.
  fs::create_symlink(outside / "0", data_dir_ / ".link.zip.0a1b2c3d.tmp");

  LeftoverReport report = tidy();
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
  EXPECT_EQ(report.logs_restored, 2u);
  EXPECT_EQ(report.logs_dropped, 2u);
  EXPECT_EQ(report.folders_removed, 3u);
  EXPECT_EQ(report.temp_files_removed, 2u);

  struct Expect {
    fs::path path;
    std::string content;
  };
  const fs::path logs = data_dir_ / "logs/p1";
  const Expect expected[] = {
      {logs / "2026-01-01.md", "imported 01"},
      {logs / "2026-01-02.md", "newer review"},
      {logs / "2026-01-03.md", kAbsent},
      {logs / "2026-01-04.md", "moved before the kill"},
      {logs / "2026-01-05.md", "imported 05"},
      {logs / "2026-01-06.md", "kept: that import never committed"},
      {data_dir_ / ".import-staging-0a1b", kAbsent},
      {data_dir_ / ".import-staging-ff00", kAbsent},
      {data_dir_ / ".import-staging-1234", kAbsent},
      {data_dir_ / ".Kelvarion-backup-20260101-000000.zip.0a1b2c3d.tmp", kAbsent},
      {data_dir_ / ".x.00000000.tmp", kAbsent},
      {outside / "0", "someone else's"},
      {data_dir_ / ".import-staging-abc/0", "someone else's"},
      {data_dir_ / ".import-staging-left/0", "not ours"},
      {data_dir_ / ".import-staging-ABC/0", "not ours"},
      {data_dir_ / "notes.tmp", "user"},
      {data_dir_ / ".backup.zip.0A1B2C3D.tmp", "upper-case hex"},
      {data_dir_ / "..0a1b2c3d.tmp", "no name before the digits"},
      {data_dir_ / ".backup.zip.0a1b2c3.tmp", "seven digits"},
      {logs / ".2026-01-01.md.0a1b2c3d.tmp", "not in the data folder itself"},
      {data_dir_ / ".link.zip.0a1b2c3d.tmp", "someone else's"},
  };
  // Later rows are still checked after a mismatch, and the path tells which one it was.
  for (const Expect& e : expected) EXPECT_EQ(content(e.path), e.content) << e.path;

  // Nothing is left to do the second time.
  report = tidy();
  EXPECT_EQ(report.logs_restored + report.logs_dropped + report.folders_removed +
                report.temp_files_removed,
            0u);
}

TEST_F(LeftoverFilesTest, WhatARunningCopyHoldsIsLeftAlone) {
  log_in_place("2026-01-01", "t-import", "older log");
  fs::path folder = staging("beef", {{"2026-01-01", "t-import", "imported"}});
  fs::path temp = data_dir_ / ".b.zip.12345678.tmp";
  put(temp, "being written");
  {
    // Both are locked on their own: the folder as a running import has it, the file as a running
    // export has it.
    Held import(folder), exporting(temp);
    LeftoverReport report = tidy();
    // Something held by another copy is normal and is not reported as a problem.
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(content(data_dir_ / "logs/p1/2026-01-01.md"), "older log");
    EXPECT_EQ(content(folder / "0"), "imported");
    EXPECT_EQ(content(temp), "being written");
  }
  // Once the holder is gone (as a killed process lets go), they are finished.
  tidy();
  EXPECT_EQ(content(data_dir_ / "logs/p1/2026-01-01.md"), "imported");
  EXPECT_EQ(content(folder), kAbsent);
  EXPECT_EQ(content(temp), kAbsent);
}

// One failed move must not stop the others, and the folder must outlive the pass so that the file
// can be tried again.
TEST_F(LeftoverFilesTest, AFileThatCannotBeMovedKeepsItsFolderForTheNextPass) {
  log_in_place("2026-01-01", "t-import", std::nullopt);
  log_in_place("2026-01-02", "t-import", std::nullopt);
  fs::path folder = staging("cafe", {{"2026-01-01", "t-import", "blocked"},
                                     {"2026-01-02", "t-import", "free"}});
  fs::path blocked = data_dir_ / "logs/p1/2026-01-01.md";
  // A folder at the log's own path makes the move fail with "Is a directory".
  fs::create_directories(blocked);
  LeftoverReport report = tidy();
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("Is a directory"), std::string::npos) << report.problems[0];
  EXPECT_EQ(content(folder / "0"), "blocked");
  EXPECT_EQ(content(data_dir_ / "logs/p1/2026-01-02.md"), "free");

  fs::remove(blocked);
  // In this pass "1" is already gone from the staging folder, which is taken as moved. Only "0" is
  // left to place, and then the folder can go.
  report = tidy();
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(content(blocked), "blocked");
  EXPECT_EQ(content(folder), kAbsent);
}

TEST_F(LeftoverFilesTest, AManifestThatIsNotOneDropsTheFolder) {
  log_in_place("2026-01-01", "t-import", "kept");
  struct Case {
    const char* label;
    std::string manifest;
  };
  // Each case is next to a row that matches the staged file, so a reader that accepted part of a
  // bad manifest could overwrite "kept".
  const Case cases[] = {
      {"cut short by the kill", R"([["0","p1","2026-01-01","t-imp)"},
      {"a file named by a path", R"([["../../logs/p1/2026-01-01.md","p1","2026-01-01","t-import"]])"},
      {"not a list", R"({"0":"p1"})"},
  };
  for (const Case& c : cases) {
    // The same folder name can be used each time because the pass before has removed it.
    fs::path folder = staging("d00d", {{"2026-01-01", "t-import", "staged"}}, false);
    put(folder / std::string(kManifestName), c.manifest);
    LeftoverReport report = tidy();
    EXPECT_TRUE(report.problems.empty()) << c.label;
    EXPECT_EQ(content(data_dir_ / "logs/p1/2026-01-01.md"), "kept") << c.label;
    EXPECT_EQ(content(folder), kAbsent) << c.label;
  }
}

TEST(StagingNames, OnlyTheImportsOwnFolderNamesCount) {
  struct Case {
    const char* name;
    bool ours;
  };
  // The name must be the prefix followed by at least one digit, all of them lower-case
  // hexadecimal. "left" fails at its first letter, and a slash is refused as well.
  const Case cases[] = {
      {".import-staging-0123456789abcdef", true}, {".import-staging-a", true},
      {".import-staging-", false},                {".import-staging-left", false},
      {".import-staging-ABCD", false},            {"import-staging-abcd", false},
      {".import-staging-ab/cd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_staging_folder_name(c.name), c.ours) << c.name;
}

TEST(StagingManifest, ReadsBackWhatItWrites) {
  // The second entry has a line break, quotes, non-ASCII letters and an empty time, which must all
  // survive the JSON text.
  std::vector<StagedLog> logs = {{"0", "p1", "2026-01-01", "2026-01-01T10:00:00+08:00"},
                                 {"17", "项目\n\"x\"", "d", ""}};
  EXPECT_EQ(parse_manifest(manifest_text(logs)), logs);
  // An empty list must read back as an empty list and not as a failed parse.
  EXPECT_EQ(parse_manifest(manifest_text({})), std::vector<StagedLog>{});
}

}  // namespace
}  // namespace kv
