// The WebDAV backups end to end in the core: the engine signed in on the
// account-service stand-in with its data key, a real lighttpd WebDAV server
// as the user's folder, and host callbacks over memory.
#include "src/commands/qor_backups/webdav_backup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/commands/qor_backups/backup_passes.hpp"
#include "src/commands/qor_backups/webdav_due.hpp"
#include "src/core/clock.hpp"
#include "src/core/files.hpp"
#include "src/qor/backup_cipher/backup_cipher.hpp"
#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "tests/standins/webdav_server.hpp"
#include "tests/unit/commands/qor_backups/backup_bed.hpp"

namespace kv::qor {
namespace {

namespace fs = std::filesystem;
using test_bed::Bed;
using test_bed::kArchive;
using test_bed::outcome;

// The zero-padded day makes name order the same as date order: day 3 gives 20240103, which sorts
// before 20240111. Day 0 gives 20240100, which is no calendar date but sorts before the others.
std::string backup_name(int day) {
  char name[64];
  std::snprintf(name, sizeof name, "Kelvarion-backup-202401%02d-080000.zip.enc", day);
  return name;
}

class WebdavBackupTest : public test::StandinSuite {
 protected:
  void SetUp() override {
    standin().reset();
    fs::create_directories(folder());
  }
  // The fixed clocks are locals of the test bodies, while the installed pointer is global. Putting
  // the default back keeps one test's clock out of the next.
  void TearDown() override { set_clock(nullptr); }

  fs::path folder() const { return server.root() / "backups"; }
  WebdavConfigData target(bool enabled = true) const {
    // The address ends in a slash here, while other tests pass one without it. The empty last
    // field means no backup has succeeded yet.
    return {enabled, server.url("backups") + "/", server.account().user, server.account().password, std::nullopt};
  }
  // Directory iteration has no defined order, so the names are sorted before they are compared.
  // Folders are listed along with files.
  std::vector<std::string> files_in_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void put_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder() / name, std::ios::binary) << bytes;
  }

  // GoogleTest builds a new fixture object for each test, so each one gets its own server.
  test::WebdavServer server;
};

TEST_F(WebdavBackupTest, UploadsAFileTheDataKeyOpensAndRecordsTheSuccess) {
  Bed bed(standin());
  bed.host.webdav = target();
  const Json reply = run_webdav_backup(*bed.bridge);

  const std::string name = reply["filename"];
  EXPECT_TRUE(is_backup_file_name(name)) << name;
  const std::string stored = files::read_file(folder() / name);
  EXPECT_EQ(reply["size"], stored.size());
  // Opening the stored bytes with the account's data key shows that the server holds the encrypted
  // archive, and that nothing changed on the way up.
  EXPECT_EQ(decrypt_backup(bed.account.data_key, stored), kArchive);
  ASSERT_TRUE(bed.host.webdav->last_success_at);
  EXPECT_TRUE(parse_rfc3339(*bed.host.webdav->last_success_at));
  // Only the time moved; the password as typed, blank at the end included.
  WebdavConfigData expected = target();
  expected.last_success_at = bed.host.webdav->last_success_at;
  EXPECT_EQ(*bed.host.webdav, expected);
}

// Eleven old backups and the new one make twelve. Keeping ten leaves the new file and days 3 to
// 11, so days 1 and 2 go. The text file and the folder are neither counted nor deleted.
TEST_F(WebdavBackupTest, KeepsTheTenNewestBackupsAndEverythingElse) {
  Bed bed(standin());
  bed.host.webdav = target();
  for (int day = 1; day <= 11; ++day) put_file(backup_name(day), "old");
  put_file("notes.txt", "not a backup");
  // Its name sorts before the old backups, so a cleanup that went by name alone would pick this
  // folder first.
  fs::create_directories(folder() / backup_name(0));  // a folder named like one

  const std::string name = run_webdav_backup(*bed.bridge)["filename"];
  std::vector<std::string> expected;
  for (int day = 3; day <= 11; ++day) expected.push_back(backup_name(day));
  expected.push_back(backup_name(0));
  expected.push_back(name);
  expected.push_back("notes.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_in_folder(), expected);
}

// Twelve files are present after the upload and eleven remain: the new one, and days 2 to 11 as
// the ten newest by name. Only day 1 is deleted. A file just uploaded must survive even when its
// time looks older than the rest.
TEST_F(WebdavBackupTest, AClockSetBackNeverDeletesTheNewFile) {
  Bed bed(standin());
  bed.host.webdav = target();
  for (int day = 1; day <= 11; ++day) put_file(backup_name(day), "old");
  // The clock stands four years before the dates in the stored names. It is installed only after
  // those files are written, and TearDown removes it.
  FixedClock earlier(std::chrono::sys_days(std::chrono::year(2020) / 1 / 1));
  set_clock(&earlier);

  const std::string name = run_webdav_backup(*bed.bridge)["filename"];
  EXPECT_TRUE(fs::exists(folder() / name));
  EXPECT_FALSE(fs::exists(folder() / backup_name(1)));
  EXPECT_EQ(files_in_folder().size(), 11u);
}

// Cleanup may only follow a successful upload. Otherwise a server that keeps failing would cost
// the user old backups without giving a new one.
TEST_F(WebdavBackupTest, AFailedUploadLeavesTheOlderBackupsAndTheRecord) {
  Bed bed(standin());
  bed.host.webdav = target();
  // Twelve files are already more than the ten that are kept, so a cleanup that ran after a
  // failure would show up in the comparison below.
  for (int day = 1; day <= 12; ++day) put_file(backup_name(day), "old");
  const std::vector<std::string> before = files_in_folder();

  WebdavOptions cut_off;
  // The deadline has passed by the time the run starts, so it fails as a network error without
  // needing a slow server.
  cut_off.run_deadline = std::chrono::steady_clock::now();
  EXPECT_TRUE(outcome([&] { run_webdav_backup(*bed.bridge, cut_off); }).starts_with("webdav.network: "));

  WebdavConfigData wrong = target();
  wrong.password = "wrong";
  bed.host.webdav = wrong;
  EXPECT_EQ(outcome([&] { run_webdav_backup(*bed.bridge); }), "webdav.auth_failed");

  EXPECT_EQ(files_in_folder(), before);
  EXPECT_FALSE(bed.host.webdav->last_success_at);
}

// Each case ends with its own message before the host is asked for an archive, which the export
// count of zero at the end confirms.
TEST_F(WebdavBackupTest, ARunStopsBeforeTheExportWhenItCannotSucceed) {
  Bed bed(standin());
  struct Case {
    const char* what;
    std::optional<WebdavConfigData> config;
    bool locked;
    std::string expected;
  };
  WebdavConfigData no_scheme = target();
  no_scheme.url = "dav.example.test/backups";
  const std::vector<Case> cases = {
      {"no target", std::nullopt, false, "webdav.not_configured"},
      {"switched off", target(false), false, "webdav.disabled"},
      {"locked", target(), true, "状态错误: 会话已锁定，请先输入密码解锁"},
      {"no scheme", no_scheme, false, "webdav.invalid_url"},
  };
  for (const Case& c : cases) {
    bed.host.webdav = c.config;
    // The cases share one bed, so the lock is set both ways each time. Without the unlock, the
    // case after the locked one would still meet a locked session.
    if (c.locked) bed.lock();
    else bed.unlock();
    EXPECT_EQ(outcome([&] { run_webdav_backup(*bed.bridge); }), c.expected) << c.what;
  }
  EXPECT_EQ(bed.host.exports, 0);
  EXPECT_TRUE(files_in_folder().empty());
}

// The run must add its success time to the configuration as it stands at the end. Writing back the
// copy read at the start would switch WebDAV on again.
TEST_F(WebdavBackupTest, AChangeSavedDuringARunSurvivesIt) {
  Bed bed(standin());
  bed.host.webdav = target();
  HostCallbacks host = bed.host.callbacks();
  // The user switches WebDAV off while the archive is being built.
  auto export_backup = host.host_export_backup;
  // The original callback is captured by value, because the host member it came from is being
  // replaced by this very lambda. Everything else is captured by reference and lives until the
  // test ends.
  host.host_export_backup = [&, export_backup] {
    WebdavConfigData off = target(false);
    bed.host.webdav = off;
    return export_backup();
  };
  // A second bridge is needed to carry the changed callbacks. Its engine starts from the bed's
  // session file.
  QorBridge bridge(bed.app, std::make_unique<QorEngine>(bed.home.session_file(), test::test_engine_options()),
                   host);
  // The new engine is given the data key by hand, since the backup is encrypted with it.
  bridge.engine().update([&](Session& s) { s.set_data_key(bed.account.data_key); });
  run_webdav_backup(bridge);
  EXPECT_FALSE(bed.host.webdav->enabled);
  // The configuration saved during the run had no success time, so the time found here was added
  // to it afterwards.
  EXPECT_TRUE(bed.host.webdav->last_success_at);
}

TEST_F(WebdavBackupTest, TheTestCreatesAMissingFolderAndStoresNothing) {
  Bed bed(standin());
  WebdavConfigData fresh = target();
  fresh.url = server.url("backups/new");
  EXPECT_EQ(outcome([&] { qor_test_webdav(bed.engine(), fresh); }), "ok");
  EXPECT_TRUE(fs::is_directory(folder() / "new"));
  // The second try finds the folder already there, which must count as success just like creating
  // it.
  EXPECT_EQ(outcome([&] { qor_test_webdav(bed.engine(), fresh); }), "ok");
  EXPECT_FALSE(bed.host.webdav);

  fresh.password = "wrong";
  EXPECT_EQ(outcome([&] { qor_test_webdav(bed.engine(), fresh); }), "webdav.auth_failed");
  // Only the last folder of the path is created. Here its parents are missing too, and WebDAV
  // answers a request to create such a folder with 409.
  fresh.url = server.url("missing/parent/folder");
  fresh.password = server.account().password;
  EXPECT_EQ(outcome([&] { qor_test_webdav(bed.engine(), fresh); }), "webdav.status: 409 Conflict");

  bed.sign_out();
  EXPECT_EQ(outcome([&] { qor_test_webdav(bed.engine(), target()); }), "状态错误: 尚未登录");
}

TEST_F(WebdavBackupTest, ListsAndRestoresTheNewestBackup) {
  Bed bed(standin());
  bed.host.webdav = target(false);  // switched off: listing and restore still work
  EXPECT_EQ(outcome([&] { qor_webdav_restore_latest(*bed.bridge); }), "webdav.no_backups");
  put_file(backup_name(1), encrypt_backup(bed.account.data_key, "january the first"));
  put_file(backup_name(2), encrypt_backup(bed.account.data_key, "january the second"));

  // The list comes newest first, the reverse of the order in which the files were written. Restore
  // then takes day 2, as the restored text shows.
  EXPECT_EQ(qor_webdav_list_backups(*bed.bridge), Json({backup_name(2), backup_name(1)}));
  const Json summary = qor_webdav_restore_latest(*bed.bridge);
  EXPECT_EQ(summary["tasksCreated"], 1);
  EXPECT_EQ(bed.host.restored, std::vector<std::string>{"january the second"});
}

// A file has to decrypt before the host sees any of it. A wrong key, a changed byte and an
// unencrypted archive give the same message, and only a file too short to be a ciphertext is told
// apart.
TEST_F(WebdavBackupTest, AFileThatDoesNotOpenIsNeverMerged) {
  Bed bed(standin());
  bed.host.webdav = target();
  test::StandinAccount other = test::put_account(standin(), "bob@example.test", "pw2");
  struct Case {
    const char* what;
    std::string file;
    std::string expected;
  };
  std::string damaged = encrypt_backup(bed.account.data_key, "tasks");
  // Flipping one bit is enough to make decryption fail.
  damaged[20] ^= 0x01;
  const std::vector<Case> cases = {
      {"another account's key", encrypt_backup(other.data_key, "tasks"), "加密失败: 备份解密失败（密钥不匹配）"},
      {"damaged", damaged, "加密失败: 备份解密失败（密钥不匹配）"},
      {"plain archive", kArchive, "加密失败: 备份解密失败（密钥不匹配）"},
      {"too short", "0123456789ab", "加密失败: 备份密文过短"},
  };
  // Each case's file is the newest so far; a file is never rewritten in
  // place, which the server's own caching need not notice.
  int day = 10;
  for (const Case& c : cases) {
    put_file(backup_name(day++), c.file);
    EXPECT_EQ(outcome([&] { qor_webdav_restore_latest(*bed.bridge); }), c.expected) << c.what;
  }
  bed.lock();
  // This file would open with the account's key, and after four cases its day is 14, the newest.
  // The lock alone is the reason for the refusal.
  put_file(backup_name(day), encrypt_backup(bed.account.data_key, "tasks"));
  EXPECT_EQ(outcome([&] { qor_webdav_restore_latest(*bed.bridge); }),
            "状态错误: 会话已锁定，请先输入密码解锁");
  EXPECT_TRUE(bed.host.restored.empty());
}

TEST_F(WebdavBackupTest, ListAndRestoreNeedAStoredTarget) {
  Bed bed(standin());
  EXPECT_EQ(outcome([&] { qor_webdav_list_backups(*bed.bridge); }), "webdav.not_configured");
  EXPECT_EQ(outcome([&] { qor_webdav_restore_latest(*bed.bridge); }), "webdav.not_configured");
}

TEST_F(WebdavBackupTest, TheConfigurationIsTheSignedInAccounts) {
  Bed bed(standin());
  // With nothing stored, the reply is the default configuration, not an error or null.
  EXPECT_EQ(qor_get_webdav_config(*bed.bridge), to_json(WebdavConfigData{}));
  qor_set_webdav_config(*bed.bridge, target());
  EXPECT_EQ(qor_get_webdav_config(*bed.bridge), to_json(target()));
  bed.sign_out();
  EXPECT_EQ(outcome([&] { qor_get_webdav_config(*bed.bridge); }), "状态错误: 尚未登录");
}

// The hourly pass: one check of the loop, run here instead of on the pool.
class HourlyWebdavPass : public WebdavBackupTest {};

// The pass is tried at three moments: just after a success, an hour later, and again right after
// the backup that this second check made.
TEST_F(HourlyWebdavPass, BacksUpWhenDueAndOnlyThen) {
  Bed bed(standin());
  WebdavConfigData config = target();
  config.last_success_at = now_rfc3339();
  bed.host.webdav = config;
  webdav_backup_pass(bed.state);
  EXPECT_EQ(bed.host.exports, 0);
  EXPECT_TRUE(files_in_folder().empty());

  // The hour is added to the time read now, which is no earlier than the success recorded above,
  // so at least 3,600 seconds have passed. That is the point where a backup becomes due.
  FixedClock later(clock().now() + std::chrono::seconds(3600));
  set_clock(&later);
  webdav_backup_pass(bed.state);
  EXPECT_EQ(bed.host.exports, 1);
  EXPECT_EQ(files_in_folder().size(), 1u);
  // The fixed clock stands still, so the recorded time must match exactly. For the same reason the
  // next pass sees no time gone by and exports nothing.
  EXPECT_EQ(bed.host.webdav->last_success_at, now_rfc3339());
  webdav_backup_pass(bed.state);
  EXPECT_EQ(bed.host.exports, 1);
}

// The credentials are tried before the archive is built. No success is recorded, so the backup
// stays due and the second and third checks fail the same way, still without an export.
TEST_F(HourlyWebdavPass, WrongCredentialsNeverCostAnExport) {
  Bed bed(standin());
  WebdavConfigData wrong = target();
  wrong.password = "wrong";
  bed.host.webdav = wrong;
  for (int check = 0; check < 3; ++check)
    EXPECT_EQ(outcome([&] { webdav_backup_pass(bed.state); }), "webdav.auth_failed");
  EXPECT_EQ(bed.host.exports, 0);
  EXPECT_FALSE(bed.host.webdav->last_success_at);
}

// The hourly pass ends quietly in these cases, while a backup asked for directly reports an error
// for a locked session or a target that is off or missing.
TEST_F(HourlyWebdavPass, SkipsWithoutExportingWhatCannotBeBackedUp) {
  struct Case {
    const char* what;
    bool e2e;
    bool locked;
    bool signed_out;
    std::optional<WebdavConfigData> config;
  };
  const std::vector<Case> cases = {
      {"no end-to-end encryption, so no data key", false, false, false, target()},
      {"locked", true, true, false, target()},
      {"signed out", true, false, true, target()},
      {"switched off", true, false, false, target(false)},
      {"not configured", true, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The position in the table gives each case its own account, from u0 to u4, so no case meets
    // an account set up differently by an earlier one.
    Bed bed(standin(), c.e2e, std::string("u") + std::to_string(&c - cases.data()) + "@example.test");
    bed.host.webdav = c.config;
    if (c.locked) bed.lock();
    if (c.signed_out) bed.sign_out();
    EXPECT_EQ(outcome([&] { webdav_backup_pass(bed.state); }), "ok") << c.what;
    EXPECT_EQ(bed.host.exports, 0) << c.what;
  }
  EXPECT_TRUE(files_in_folder().empty());
}

}  // namespace
}  // namespace kv::qor
