// The archive the export builds and the two file-dialog commands.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <csignal>
#include <fstream>

#include "src/commands/achievements/achievement_unlock.hpp"
#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/backup_file.hpp"
#include "src/commands/backup/backup_json.hpp"
#include "src/commands/backup/export_commands.hpp"
#include "src/formats/zip_writer.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/unit/commands/backup/backup_fixture.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Checks the archive that build_backup_zip makes and the commands that save it or pick one through
// a file dialog. entries_of() reads an archive back with libzip, independently of the project's
// own reader, while dos_stamps() takes the time fields from the raw bytes. Tests of content seed
// rows and log files, build in memory and compare. Tests of saving script the answer of a FakeApp
// dialog, call export_data and then look at the target folder, also when the write or the rename
// fails.
struct EntryFacts {
  std::string name;
  int method;
  std::uint16_t dos_time, dos_date;
  std::uint8_t opsys;
  std::uint32_t attributes;
  std::string content;
};

std::vector<EntryFacts> entries_of(const std::string& archive) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It reads straight from archive, which must
  // therefore stay alive until zip_close.
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
  EXPECT_NE(za, nullptr);
  std::vector<EntryFacts> out;
  // A failed EXPECT does not leave the function, so this return keeps the loop from using a null
  // handle; the caller then sees no entries.
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    EntryFacts f{st.name, st.comp_method, 0, 0, 0, 0, {}};
    zip_uint8_t opsys;
    zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &f.attributes);
    f.opsys = opsys;
    // The raw central directory carries the DOS fields.
    zip_file_t* file = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    f.content.resize(st.size);
    zip_fread(file, f.content.data(), st.size);
    zip_fclose(file);
    out.push_back(f);
  }
  zip_close(za);
  return out;
}

// Modification date and time of each central directory record, in order.
std::vector<std::pair<std::uint16_t, std::uint16_t>> dos_stamps(const std::string& archive) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  // ZIP numbers are little-endian. Going through unsigned char matters for bytes from 0x80 up,
  // which as a signed char would be sign-extended and spoil the high byte.
  auto u16 = [&](size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(archive[at]) |
                                      (static_cast<unsigned char>(archive[at + 1]) << 8));
  };
  // Central directory records start with PK\x01\x02 and hold the time at offset 12 and the date at
  // 14, so the pairs are (time, date). The scan covers the whole archive, so compressed data that
  // happened to contain the signature would add a pair.
  for (size_t at = archive.find("PK\x01\x02"); at != std::string::npos;
       at = archive.find("PK\x01\x02", at + 4))
    out.emplace_back(u16(at + 12), u16(at + 14));
  return out;
}

class ExportTest : public test::BackupTest {};

TEST_F(ExportTest, DefaultProjectOnlyGivesDataJsonAlone) {
  std::string archive = build_backup_zip(db());
  auto entries = entries_of(archive);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "data.json");
  BackupData data = parse_backup_json(entries[0].content);
  EXPECT_EQ(data.version, 1);
  ASSERT_EQ(data.projects.size(), 1u);
  EXPECT_EQ(data.projects[0].name, "默认项目");
  EXPECT_EQ(data.projects[0].is_default, 1);
  // Tables without rows must still parse as empty lists, not fail as missing keys.
  EXPECT_TRUE(data.tasks.empty() && data.analysis_reports.empty() && data.ai_logs.empty() &&
              data.profile.empty() && data.system_achievements.empty() &&
              data.webdav_config.empty() && data.work_schedule.empty());
  // The written document is exactly what the writer makes of what it read.
  EXPECT_EQ(write_backup_json(data), entries[0].content);
}

TEST_F(ExportTest, EverythingButTheSecretsTravels) {
  test::ScopedTimeZone tz("Asia/Shanghai");
  seed_rich_data();
  std::string archive = build_backup_zip(db());
  std::string json = entries_of(archive)[0].content;
  // The raw JSON text is searched, so a secret would be found in whatever field or table it had
  // slipped into.
  EXPECT_EQ(json.find("sk-secret"), std::string::npos);
  EXPECT_EQ(json.find("stored-secret"), std::string::npos);
  BackupData data = parse_backup_json(json);
  // 19 characters of date and time plus 6 of offset, such as +08:00, make 25; there are no
  // fractions of a second.
  EXPECT_EQ(data.exported_at.size(), 25u);
  EXPECT_EQ(data.exported_at.substr(19), "+08:00");
  // The seeded API key row is left out of the settings, so lang is the one that remains.
  ASSERT_EQ(data.settings.size(), 1u);
  EXPECT_EQ(data.settings[0].key, "lang");
  ASSERT_EQ(data.webdav_config.size(), 1u);
  EXPECT_EQ(data.webdav_config[0],
            (WebdavConfigRow{"a@example.com", 1, "https://dav.example.com/kv", "ann", "",
                             "2026-01-02T00:00:00+08:00", "2026-01-01T00:00:00+08:00"}));
  EXPECT_EQ(data.profile.size(), 2u);
  EXPECT_EQ(data.profile[0].nickname, "Ann");
  // An unset avatar has to arrive as no value, which is not the same as an empty string.
  EXPECT_FALSE(data.profile[0].avatar.has_value());
  EXPECT_EQ(data.ai_personalization[1].temperature, 1.0);
  EXPECT_EQ(data.projects.size(), 3u);
  EXPECT_EQ(data.tasks.size(), 3u);
  EXPECT_EQ(data.ai_logs.size(), 2u);
}

TEST_F(ExportTest, ColumnsOfTheWrongStorageClassFailTheBuild) {
  // SQLite keeps text that cannot be converted even in an integer column, so this update succeeds
  // and the error appears when the export reads the row.
  exec("UPDATE projects SET sort_order = 'first'");
  try {
    build_backup_zip(db());
    FAIL() << "built";
  } catch (const BackupError& e) {
    EXPECT_EQ(e.kind(), BackupError::Kind::Sqlite);
    // rfind with position 0 tests the start of the string; the rest of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("数据库错误: ", 0), 0u) << e.what();
  }
}

TEST_F(ExportTest, LogEntriesFollowTheRowsWithOneTimeAndMode) {
  // One second before the last of the day, with an even number of seconds, because DOS times count
  // in steps of two.
  test::ScopedClock clock(std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} +
                          std::chrono::hours{23} + std::chrono::minutes{59} + std::chrono::seconds{58});
  // The two ids differ only in case and must still give two separate log entries.
  exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p1', 'P', 'c', 'u'), "
       "('P1', 'Q', 'c', 'u')");
  add_log("p1", "2026-01-01", "first");
  add_log("P1", "2026-01-01", "capital");
  // The same stored path twice; a deleted file; paths outside logs.
  exec("INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES "
       "('p1', '2026-01-02', 'logs/p1/2026-01-01.md', 'c'), "
       "('p1', '2026-01-03', 'logs/p1/2026-01-03.md', 'c'), "
       "('p1', '2026-01-04', '../outside.md', 'c'), "
       "('p1', '2026-01-05', 'logs/../outside.md', 'c'), "
       "('p1', '2026-01-06', 'logs\\p1\\back.md', 'c')");
  write_file("share/outside.md", "outside");
  fs::create_directories(data_dir_ / "logs" / "p1");
  std::ofstream(data_dir_ / "logs/p1/back.md") << "backslashes";
  std::string archive = build_backup_zip(db());
  auto entries = entries_of(archive);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // Seven log rows yield three files: the repeated path gives one entry, and the deleted file and
  // the two paths outside logs give none. The backslash path keeps its stored spelling as entry
  // name although its content is read from logs/p1/back.md.
  EXPECT_EQ(names, (std::vector<std::string>{"data.json", "logs/p1/2026-01-01.md",
                                             "logs/P1/2026-01-01.md", "logs\\p1\\back.md"}));
  EXPECT_EQ(entries[1].content, "first");
  EXPECT_EQ(entries[2].content, "capital");
  EXPECT_EQ(entries[3].content, "backslashes");
  DosTime expected = dos_time_utc(clock.clock().now());
  for (const auto& e : entries) {
    EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
    EXPECT_EQ(e.opsys, ZIP_OPSYS_UNIX) << e.name;
    // The upper 16 bits hold the Unix mode, here a regular file with permissions rw-r--r--.
    EXPECT_EQ(e.attributes, 0100644u << 16) << e.name;
  }
  auto stamps = dos_stamps(archive);
  // Equal counts also rule out a stray signature match in dos_stamps().
  ASSERT_EQ(stamps.size(), entries.size());
  for (const auto& [time, date] : stamps) {
    EXPECT_EQ(time, expected.time);
    EXPECT_EQ(date, expected.date);
  }
  // The date packs years since 1980, month and day: 46 << 9 is 23552, plus 96 for March, plus 4,
  // makes 23652.
  EXPECT_EQ(expected.date, ((2026 - 1980) << 9) | (3 << 5) | 4);
  // Seconds are stored halved, so 58 becomes 29; with 47104 for the hour and 1888 for the minutes
  // the field is 49021.
  EXPECT_EQ(expected.time, (23 << 11) | (59 << 5) | 29);
}

// A log path that names a pipe or a folder is left out like a missing file;
// the pipe must not hold the export up.
TEST_F(ExportTest, LogPathsThatAreNoRegularFileAreLeftOut) {
  exec("INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p1', 'P', 'c', 'u')");
  add_log("p1", "2026-01-01", "kept");
  exec("INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES "
       "('p1', '2026-01-02', 'logs/p1/pipe.md', 'c'), "
       "('p1', '2026-01-03', 'logs/p1/folder.md', 'c')");
  // Opening a pipe for reading blocks until a writer appears, so the export has to find out what
  // kind of file it is without waiting on one.
  test::WriterlessPipe pipe(data_dir_ / "logs/p1/pipe.md");
  fs::create_directory(data_dir_ / "logs/p1/folder.md");
  std::vector<std::string> names;
  for (const auto& e : entries_of(build_backup_zip(db()))) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"data.json", "logs/p1/2026-01-01.md"}));
}

TEST_F(ExportTest, TimesOutsideTheDosRangeBecome1980) {
  DosTime early = dos_time_utc(std::chrono::sys_days{std::chrono::year{1975} / 6 / 1});
  // Seven bits of year reach from 1980 to 2107, which puts 2110 above the range just as 1975 is
  // below it.
  DosTime late = dos_time_utc(std::chrono::sys_days{std::chrono::year{2110} / 1 / 1});
  for (DosTime t : {early, late}) {
    EXPECT_EQ(t.time, 0);
    // Year 0, month 1, day 1: 32 + 1 = 33, the earliest valid DOS date.
    EXPECT_EQ(t.date, (1 << 5) | 1);
  }
}

TEST_F(ExportTest, ArchiveOpensInUnzipAnd7z) {
  seed_rich_data();
  fs::path file = write_file("export.zip", build_backup_zip(db()));
  // The skip comes after the build, so a failing export is still noticed on machines without the
  // tools.
  if (!test::have_tool("unzip") || !test::have_tool("7z")) GTEST_SKIP() << "unzip or 7z missing";
  EXPECT_EQ(test::run("unzip -tq '" + file.string() + "' >/dev/null"), 0);
  EXPECT_EQ(test::run("7z t '" + file.string() + "' >/dev/null"), 0);
  fs::path listing = root_.path() / "listing.txt";
  test::run("unzip -Z1 '" + file.string() + "' > '" + listing.string() + "'");
  // unzip -Z1 prints bare names in archive order: data.json first, then the logs.
  EXPECT_EQ(read_file(listing), "data.json\nlogs/p-live/2026-01-03.md\nlogs/p-arch/2026-01-05.md\n");
  fs::path out = root_.path() / "unpacked";
  ASSERT_EQ(test::run("7z x -y -o'" + out.string() + "' '" + file.string() + "' >/dev/null"), 0);
  EXPECT_EQ(read_file(out / "logs/p-live/2026-01-03.md"), "# Project review\n\n进展顺利。\n");
}

TEST_F(ExportTest, SaveCancelAndReplace) {
  test::FakeApp app;
  auto cancelled = export_data(app, db());
  // With no next_save set the fake dialog acts as cancelled, which gives an empty result and no
  // error.
  EXPECT_FALSE(cancelled.has_value());
  ASSERT_EQ(app.dialogs.size(), 1u);
  ASSERT_EQ(app.dialogs[0].filters.size(), 1u);
  EXPECT_EQ(app.dialogs[0].filters[0].name, "Kelvarion 备份");
  EXPECT_EQ(app.dialogs[0].filters[0].extensions, std::vector<std::string>{"zip"});
  EXPECT_EQ(app.dialogs[0].title, "");

  fs::path target = write_file("mine.zip", "an older backup");
  app.next_save = target;
  auto saved = export_data(app, db());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, target.string());
  // Parsing the target proves that the older content was replaced by a complete archive.
  BackupData data = read_backup_file(target.string());
  EXPECT_EQ(data.projects.size(), 1u);
  // Nothing but the archive is left in the folder.
  size_t files = 0;
  // Adds 1 for a regular file and 0 for a folder, so the fixture's folders do not count but a
  // forgotten temporary file would.
  for (const auto& e : fs::directory_iterator(root_.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(ExportTest, ProposedNameUsesLocalTime) {
  test::ScopedTimeZone tz("America/New_York");
  test::ScopedClock clock(test::local_time(2026, 3, 4, 9, 30, 5));
  test::FakeApp app;
  export_data(app, db());
  ASSERT_EQ(app.dialogs.size(), 1u);
  // 09:30:05 in New York is 14:30:05 UTC on this date, so a name built from UTC would end in
  // 143005.
  EXPECT_EQ(app.dialogs[0].default_name, "Kelvarion-backup-20260304-093005.zip");
}

TEST_F(ExportTest, FailedWriteKeepsTheEarlierBackup) {
  seed_rich_data();
  fs::path target = write_file("Kelvarion-backup.zip", "the earlier backup");
  test::FakeApp app;
  app.next_save = target;
  // A file-size limit makes the write fail part way, as a full disk would.
  struct rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  // Just the soft limit is lowered; the hard limit stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 100;
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which becomes
  // the message "File too large".
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  try {
    export_data(app, db());
  } catch (const BackupError& e) {
    error = e.what();
  }
  // Limit and handler are put back before the checks, so that later writes, test output included,
  // are not affected.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(error, "文件读写失败: File too large");
  EXPECT_EQ(read_file(target), "the earlier backup");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(root_.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  // A folder where the file should go fails the same way and stays a folder.
  fs::path folder = root_.path() / "taken.zip";
  fs::create_directory(folder);
  app.next_save = folder;
  try {
    export_data(app, db());
    FAIL() << "saved over a folder";
  } catch (const BackupError& e) {
    EXPECT_EQ(std::string(e.what()), "文件读写失败: Is a directory");
  }
  EXPECT_TRUE(fs::is_directory(folder));
}

// A disk that fills up part way through the archive, and a system that
// refuses the rename into place: the earlier backup stays whole and no
// temporary file is left beside it.
TEST_F(ExportTest, AFullDiskOrARefusedRenameKeepsTheEarlierBackup) {
  // arrange is a plain function pointer, which the lambdas below convert to because they capture
  // nothing.
  struct Case {
    const char* fault;
    void (*arrange)(test::FaultyFileEnv&);
    const char* error;
  } cases[] = {
      {"full disk", [](test::FaultyFileEnv& env) { env.fill_disk_after(100); },
       "文件读写失败: No space left on device"},
      {"rename refused", [](test::FaultyFileEnv& env) { env.refuse_renames(EIO); },
       "文件读写失败: Input/output error"},
  };
  seed_rich_data();
  fs::path target = write_file("Kelvarion-backup.zip", "the earlier backup");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    test::FakeApp app;
    app.next_save = target;
    test::FaultyFileEnv env;
    c.arrange(env);
    std::string error;
    {
      test::ScopedFileEnv faulty(env);
      try {
        export_data(app, db());
      } catch (const BackupError& e) {
        error = e.what();
      }
    }
    // error stays empty when nothing is thrown, so an export that wrongly succeeds fails here.
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(read_file(target), "the earlier backup");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_.path()))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    // Comparing names instead of a count shows in the failure message which temporary file was
    // left behind.
    EXPECT_EQ(names, std::vector<std::string>{"Kelvarion-backup.zip"});
  }
}

TEST_F(ExportTest, BuildFailureShowsNoDialog) {
  exec("UPDATE projects SET sort_order = 'first'");
  test::FakeApp app;
  EXPECT_THROW(export_data(app, db()), BackupError);
  // The archive is built before the dialog opens, so nobody is asked for a place to save a backup
  // that cannot be made.
  EXPECT_TRUE(app.dialogs.empty());
}

TEST_F(ExportTest, PickReturnsThePathOrNothing) {
  test::FakeApp app;
  EXPECT_FALSE(pick_backup_file(app).has_value());
  app.next_pick = fs::path("/some/where/backup.zip");
  EXPECT_EQ(pick_backup_file(app), "/some/where/backup.zip");
  // The cancelled pick opened a dialog as well, so the second record belongs to the successful
  // one.
  ASSERT_EQ(app.dialogs.size(), 2u);
  EXPECT_EQ(app.dialogs[1].filters[0].name, "Kelvarion 备份");
  EXPECT_EQ(app.dialogs[1].default_name, "");
  // Bytes that are no UTF-8 reach the page as U+FFFD.
  app.next_pick = fs::path("/tmp/a\xff\xfe" "b.zip");
  // Each of the two invalid bytes becomes a replacement character of its own.
  EXPECT_EQ(pick_backup_file(app), "/tmp/a\uFFFD\uFFFDb.zip");
}

}  // namespace
}  // namespace kv
