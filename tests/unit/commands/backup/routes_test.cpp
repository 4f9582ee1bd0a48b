// The five commands through the router, as the page calls them.
#include <gtest/gtest.h>

#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/backup/backup_routes.hpp"
#include "src/router/router.hpp"
#include "tests/support/routed_store.hpp"
#include "tests/unit/commands/backup/backup_fixture.hpp"

namespace kv {
namespace {

// Runs the router and the database fixture against one store, so an archive built straight from
// db() and the commands sent by call act on the same rows.
class BackupRoutesTest : public test::BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    routes.use_store(db());
  }
  Reply call(const std::string& name, Json args) { return routes.call(name, std::move(args)); }

  test::RoutedStore routes{bind_backup_commands};
};

TEST_F(BackupRoutesTest, CommandsReplyWithTheirValuesAndTexts) {
  // The archive comes from the very store it is then imported into, so its one project is already
  // present: the preview counts it under projects but not newProjects, and the merge updates it
  // instead of creating a second.
  std::string archive = write_file("b.zip", build_backup_zip(db())).string();
  Reply preview = call("preview_import", {{"path", archive}});
  ASSERT_EQ(preview.kind, Reply::Kind::Value) << preview.error;
  // Comparing the serialized text pins the key names and their order as well as the counts.
  EXPECT_EQ(preview.value.dump(),
            R"({"projects":1,"tasks":0,"reports":0,"logs":0,"newProjects":0,"newTasks":0,)"
            R"("newReports":0,"newLogs":0})");
  Reply imported = call("import_data", {{"path", archive}, {"mode", "merge"}});
  ASSERT_EQ(imported.kind, Reply::Kind::Value) << imported.error;
  EXPECT_EQ(imported.value.dump(),
            R"({"projectsCreated":0,"projectsUpdated":1,"tasksCreated":0,"tasksUpdated":0,)"
            R"("reportsCreated":0,"reportsUpdated":0,"logsCreated":0,"logsUpdated":0})");
  Reply bad_mode = call("import_data", {{"path", archive}, {"mode", "both"}});
  EXPECT_EQ(bad_mode.error, "无效的导入模式");
  // A missing mode is a different failure from an unknown one: the error only has to name the
  // argument.
  Reply no_mode = call("import_data", {{"path", archive}});
  EXPECT_EQ(no_mode.kind, Reply::Kind::Error);
  EXPECT_NE(no_mode.error.find("mode"), std::string::npos);
  Reply missing = call("preview_import", {{"path", archive + ".gone"}});
  EXPECT_EQ(missing.error, "文件读写失败: No such file or directory");
  Reply cleared = call("clear_all_data", Json::object());
  ASSERT_EQ(cleared.kind, Reply::Kind::Value);
  EXPECT_TRUE(cleared.value.is_null());
  EXPECT_TRUE(call("export_data", Json::object()).value.is_null());
  EXPECT_TRUE(call("pick_backup_file", Json::object()).value.is_null());
  // Until a pick is set the command replies null; afterwards the chosen path comes back unchanged.
  routes.app.next_pick = "/x/y.zip";
  EXPECT_EQ(call("pick_backup_file", Json::object()).value, "/x/y.zip");
}

}  // namespace
}  // namespace kv
