// Clearing all data but the settings.
#include <gtest/gtest.h>

#include <fstream>

#include "src/commands/backup/backup_error.hpp"
#include "src/commands/backup/clear_all_data.hpp"
#include "tests/unit/commands/backup/backup_fixture.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Runs clear_all_data on a data folder and database filled by the fixture, then compares table
// counts, surviving rows and files on disk. One test follows a clear that succeeds, the other a
// clear that a trigger aborts, where rows and files must both stay. The class adds nothing to the
// fixture and just gives the tests their own suite name.
class ClearTest : public test::BackupTest {};

TEST_F(ClearTest, EverythingButTheSettingsGoes) {
  seed_rich_data();
  // Saved because the clear must create a new default project under a new id; checking its name
  // alone could not tell it from the old one.
  std::string old_default = query_text("SELECT id FROM projects WHERE is_default = 1");
  // Files that rows name outside the logs folder are left alone.
  write_file("share/Kelvarion/notes.md", "keep");
  write_file("share/outside.md", "keep");
  // From share/Kelvarion, 'logs/../../outside.md' resolves to share/outside.md although its text
  // starts with logs/. The last row names a missing file, which must not make the clear fail.
  exec("INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES "
       "('p-live', '2026-02-01', 'notes.md', 'c'), ('p-live', '2026-02-02', 'logs/../../outside.md', 'c'), "
       "('p-live', '2026-02-03', '" + (data_dir_ / "notes.md").string() + "', 'c'), "
       "('p-live', '2026-02-04', 'logs/p-live/already-gone.md', 'c')");
  clear_all_data(db());
  for (const char* table : {"tasks", "ai_logs", "analysis_reports", "profile", "soul_notes",
                            "soul_notes_config", "system_achievements", "ai_personalization",
                            "webdav_config", "work_schedule"})
    EXPECT_EQ(count(table), 0) << table;
  EXPECT_EQ(count("projects"), 1);
  EXPECT_EQ(query_text("SELECT name FROM projects WHERE is_default = 1"), "默认项目");
  EXPECT_NE(query_text("SELECT id FROM projects"), old_default);
  EXPECT_EQ(query_text("SELECT value FROM settings WHERE key = 'deepseek_api_key'"), "sk-secret");
  EXPECT_EQ(query_text("SELECT value FROM settings WHERE key = 'lang'"), "zh-CN");
  EXPECT_FALSE(fs::exists(data_dir_ / "logs/p-live/2026-01-03.md"));
  EXPECT_FALSE(fs::exists(data_dir_ / "logs/p-arch/2026-01-05.md"));
  // Log files go, but the project's folder stays.
  EXPECT_TRUE(fs::is_directory(data_dir_ / "logs/p-live"));
  EXPECT_EQ(read_file(data_dir_ / "notes.md"), "keep");
  EXPECT_EQ(read_file(root_.path() / "share/outside.md"), "keep");

  std::string after_first = snapshot();
  // Clearing a database that is already cleared must again end with exactly one project.
  clear_all_data(db());
  EXPECT_EQ(count("projects"), 1);
  EXPECT_NE(query_text("SELECT id FROM projects"), "");
}

TEST_F(ClearTest, AFailedTransactionKeepsRowsAndFiles) {
  seed_rich_data();
  // The trigger fires on a delete inside the clear, so deletes made before it have to be rolled
  // back too.
  exec("CREATE TRIGGER no_clear BEFORE DELETE ON work_schedule BEGIN SELECT RAISE(ABORT, 'kept'); END");
  std::string before = snapshot();
  try {
    clear_all_data(db());
    FAIL() << "cleared";
  } catch (const BackupError& e) {
    EXPECT_EQ(std::string(e.what()), "数据库错误: kept");
  }
  EXPECT_EQ(snapshot(), before);
  // Rows can be rolled back and files cannot, so no log may be deleted before the transaction has
  // succeeded.
  EXPECT_TRUE(fs::exists(data_dir_ / "logs/p-live/2026-01-03.md"));
}

}  // namespace
}  // namespace kv
