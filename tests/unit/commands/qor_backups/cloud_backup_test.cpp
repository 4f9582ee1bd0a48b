// The cloud backups against the account-service stand-in: its backup
// endpoints and the storage its tickets point at.
#include "src/commands/qor_backups/cloud_backup.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "src/commands/qor_backups/backup_passes.hpp"
#include "src/commands/qor_backups/restore_file.hpp"
#include "src/qor/backup_cipher/backup_cipher.hpp"
#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "src/qor/bridge/ticket_request.hpp"
#include "src/qor/engine/authed_call.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/support/no_unnamed_files_env.hpp"
#include "tests/unit/commands/qor_backups/backup_bed.hpp"

namespace kv::qor {
namespace {

using test_bed::Bed;
using test_bed::kArchive;
using test_bed::outcome;

class CloudBackupTest : public test::StandinSuite {
 protected:
  void SetUp() override { standin().reset(); }

  // Takes the route pattern, such as "PUT /storage/{id}", so requests for different entries are
  // counted together.
  int count(const std::string& route) const { return standin().count(route); }

  // The bytes the storage holds for the service's newest entry.
  static std::string stored_file(QorEngine& engine) {
    // The newest entry comes first. At least one backup must exist, because front() on an empty
    // list is undefined.
    const BackupList list = engine_list_backups(engine);
    const DownloadTicket ticket = authed_call(engine, [&](const ApiClient& c, const std::string& token) {
      return api_download_url(c, token, list.backups.front().id);
    });
    // Returns the body as the storage holds it, still encrypted where the account uses end-to-end
    // encryption.
    return send_ticket(engine.client(), ticket.download, "GET", std::nullopt, 1 << 20).body;
  }
};

TEST_F(CloudBackupTest, BacksUpAFileOnlyTheDataKeyOpens) {
  Bed bed(standin());
  const Json reply = qor_backup_now(*bed.bridge);

  const std::string file = stored_file(bed.engine());
  // Opening the stored bytes with the account's own data key proves both that they were encrypted
  // and that this key was used.
  EXPECT_EQ(decrypt_backup(bed.account.data_key, file), kArchive);
  Json expected = Json::object();
  expected["filename"] = reply["filename"];
  expected["id"] = engine_list_backups(bed.engine()).backups.front().id;
  // The reported size is that of the file as stored, after encryption, and not that of the
  // archive.
  expected["size"] = file.size();
  expected["status"] = "complete";
  EXPECT_EQ(reply, expected);
  // The expected name was copied from the reply itself, so the comparison above says nothing about
  // its form; that is checked here.
  EXPECT_TRUE(is_backup_file_name(reply["filename"].get<std::string>()));
}

TEST_F(CloudBackupTest, WithoutEndToEndEncryptionTheArchiveGoesAsItIs) {
  Bed bed(standin(), /*e2e=*/false);
  const Json reply = qor_backup_now(*bed.bridge);
  EXPECT_EQ(stored_file(bed.engine()), kArchive);
  EXPECT_EQ(reply["size"], std::string(kArchive).size());
  // The name ends the same way although nothing was encrypted, so the ending can't be used to
  // decide whether a file needs a key.
  EXPECT_TRUE(reply["filename"].get<std::string>().ends_with(".zip.enc"));
}

TEST_F(CloudBackupTest, NothingIsSentWithoutAKeyOrASignIn) {
  Bed bed(standin());
  bed.lock();
  EXPECT_EQ(outcome([&] { qor_backup_now(*bed.bridge); }), "状态错误: 会话已锁定，请先输入密码解锁");
  bed.sign_out();
  // Puts the data key back, so the missing sign-in is the one reason left for the second refusal.
  bed.unlock();
  EXPECT_EQ(outcome([&] { qor_backup_now(*bed.bridge); }), "尚未登录");
  EXPECT_EQ(count("POST /backups"), 0);
}

TEST_F(CloudBackupTest, ARefusedTokenIsRenewedOnce) {
  Bed bed(standin());
  standin().expire_access_tokens();
  EXPECT_EQ(outcome([&] { qor_backup_now(*bed.bridge); }), "ok");
  EXPECT_EQ(count("POST /auth/refresh"), 1);
  // The first request is refused for its expired token and the second repeats it with the renewed
  // one.
  EXPECT_EQ(count("POST /backups"), 2);
  // The renewed tokens have to reach the file too; otherwise a restart would go back to the old
  // ones.
  EXPECT_EQ(bed.home.read_session().access_token, bed.engine().state().access_token);
}

TEST_F(CloudBackupTest, ListsTheServicesEntriesInItsOrder) {
  Bed bed(standin());
  const std::string first = qor_backup_now(*bed.bridge)["filename"];
  const Json listed = qor_list_backups(bed.engine());
  ASSERT_EQ(listed["backups"].size(), 1u);
  const Json& entry = listed["backups"][0];
  std::vector<std::string> keys;
  for (auto it = entry.begin(); it != entry.end(); ++it) keys.push_back(it.key());
  // Comparing the complete key list catches a field that is added as well as one that is missing.
  EXPECT_EQ(keys, (std::vector<std::string>{"createdAt", "filename", "id", "seq", "sha256", "size", "status"}));
  EXPECT_EQ(entry["filename"], first);
  EXPECT_EQ(entry["status"], "complete");
  EXPECT_EQ(listed.size(), 1u);  // no storage figures
}

TEST_F(CloudBackupTest, RestoresTheFirstCompleteEntry) {
  Bed bed(standin());
  EXPECT_EQ(outcome([&] { qor_restore_latest(*bed.bridge); }), "状态错误: 云端暂无已完成的备份");
  qor_backup_now(*bed.bridge);
  // A newer entry whose upload never arrived stays "pending" on top.
  standin().fault({{"route", "PUT /storage/{id}"}, {"status", 500}, {"body", "storage down"}});
  // The entry is registered before its bytes are uploaded, so the failed upload leaves it in the
  // list without a usable file.
  EXPECT_EQ(outcome([&] { qor_backup_now(*bed.bridge); }), "API 错误 [500 Internal Server Error] storage down");

  const Json reply = qor_restore_latest(*bed.bridge);
  // Index 0 is the entry whose upload failed, and index 1 is the complete one below it. Taking the
  // newest without looking at its status would fail here.
  EXPECT_EQ(reply["filename"], engine_list_backups(bed.engine()).backups[1].filename);
  EXPECT_EQ(reply["summary"]["tasksCreated"], 1);
  EXPECT_EQ(bed.host.restored, std::vector<std::string>{kArchive});
}

TEST_F(CloudBackupTest, ADownloadThatIsNotTheRegisteredFileIsNeverMerged) {
  Bed bed(standin());
  qor_backup_now(*bed.bridge);
  struct Case {
    const char* what;
    Json fault;
    std::string expected;
  };
  // The bed stays unlocked during these cases, so each failure comes from the download. The
  // longest body is 3 << 20, or 3,145,728 bytes, far beyond the size registered for this small
  // archive.
  const std::vector<Case> cases = {
      {"other bytes", {{"route", "GET /storage/{id}"}, {"status", 200}, {"body", "other bytes"}},
       std::string("状态错误: ") + kDownloadMismatch},
      {"refused", {{"route", "GET /storage/{id}"}, {"status", 403}, {"body", "<Error/>"}},
       "API 错误 [403 Forbidden] <Error/>"},
      // Stopped at the registered size, however much more is on its way.
      {"longer than registered",
       {{"route", "GET /storage/{id}"}, {"status", 200}, {"body", std::string(3 << 20, 'x')}},
       std::string("状态错误: ") + kDownloadMismatch},
  };
  for (const Case& c : cases) {
    standin().fault(c.fault);
    EXPECT_EQ(outcome([&] { qor_restore_latest(*bed.bridge); }), c.expected) << c.what;
  }
  bed.lock();
  EXPECT_EQ(outcome([&] { qor_restore_latest(*bed.bridge); }), "状态错误: 会话已锁定，请先输入密码解锁");
  // Checked once after all the cases: a single archive handed to the host by any of them would
  // still be in the list.
  EXPECT_TRUE(bed.host.restored.empty());
}

// A file system without unnamed files, whose writes are counted, with the
// restore files the folder shows at each write.
class WatchedFolderEnv : public test::NoUnnamedFilesEnv {
 public:
  explicit WatchedFolderEnv(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The folder is listed before the bytes are passed on, so a named restore file shows up from its
  // first write. The count adds the bytes asked for, not those the call reports as written.
  ssize_t write(int fd, const void* data, size_t size) override {
    written += size;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      if (is_restore_file_name(entry.path().filename().string())) seen.insert(entry.path().filename());
    // Naming the base class calls its version directly and passes over whatever an override in
    // between would do.
    return FileEnv::write(fd, data, size);
  }
  std::atomic<size_t> written{0};
  std::set<std::string> seen;

 private:
  std::filesystem::path folder_;
};

// The order of a directory listing is unspecified, so a caller expecting several names would have
// to sort them first.
std::vector<std::string> restore_files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (is_restore_file_name(entry.path().filename().string())) names.push_back(entry.path().filename());
  return names;
}

TEST_F(CloudBackupTest, TheDownloadStreamsToAPrivateFileThatGoesWithTheRestore) {
  Bed bed(standin());
  qor_backup_now(*bed.bridge);
  const std::string file = stored_file(bed.engine());
  const std::filesystem::path folder = bed.home.session_file().parent_path();

  // Where the file system has no unnamed files, the download is written to
  // a named one, and only for as long as the restore runs.
  {
    // Declared before the guard that installs it, so the guard is destroyed first and the
    // environment outlives its use.
    WatchedFolderEnv env(folder);
    test::ScopedFileEnv watched(env);
    EXPECT_EQ(qor_restore_latest(*bed.bridge)["summary"]["tasksCreated"], 1);
    // The total equals the encrypted file exactly, so the decrypted archive was not written
    // through this environment as well.
    EXPECT_EQ(env.written, file.size());
    // Names are gathered over all writes, so a single one means that the whole download went to
    // the same file.
    ASSERT_EQ(env.seen.size(), 1u);
    EXPECT_TRUE(env.seen.begin()->ends_with(".zip.enc")) << *env.seen.begin();
  }
  EXPECT_EQ(restore_files_in(folder), std::vector<std::string>{});
  EXPECT_EQ(bed.host.restored.size(), 1u);

  // A disk that fills up fails the restore with its own reason, and no
  // byte is merged.
  test::FaultyFileEnv full;
  // The archive alone is 29 bytes long, so a limit of 10 is reached while the download is being
  // written.
  full.fill_disk_after(10);
  {
    test::ScopedFileEnv faulty(full);
    EXPECT_EQ(outcome([&] { qor_restore_latest(*bed.bridge); }), "状态错误: No space left on device");
  }
  // The one entry is from the successful restore above; the failed one added nothing.
  EXPECT_EQ(bed.host.restored.size(), 1u);
  EXPECT_EQ(restore_files_in(folder), std::vector<std::string>{});
}

TEST_F(CloudBackupTest, ATicketIsJudgedBeforeAnythingIsSent) {
  Bed bed(standin());
  struct Case {
    const char* what;
    Json upload;
  };
  // Each ticket has one thing wrong. The two header cases use an acceptable address, so they can
  // be refused for their headers alone.
  const std::vector<Case> cases = {
      {"plain http elsewhere", {{"method", "PUT"}, {"url", "http://storage.example.test/x"}, {"headers", nullptr}}},
      {"no leading slash", {{"method", "PUT"}, {"url", "storage/x"}, {"headers", nullptr}}},
      {"header value with a line break",
       {{"method", "PUT"}, {"url", "/storage/x"}, {"headers", {{"X-A", "a\r\nInjected: 1"}}}}},
      {"header name that is no token", {{"method", "PUT"}, {"url", "/storage/x"}, {"headers", {{"X A", "a"}}}}},
  };
  for (const Case& c : cases) {
    // The fault changes the reply to the registration, so the backup gets as far as receiving a
    // ticket and has to stop there.
    standin().fault({{"route", "POST /backups"}, {"mutate", {{"set", {{"upload", c.upload}}}}}});
    EXPECT_TRUE(outcome([&] { qor_backup_now(*bed.bridge); }).starts_with("网络错误: refused ticket"))
        << c.what;
  }
  EXPECT_EQ(count("PUT /storage/{id}"), 0);
}

TEST_F(CloudBackupTest, TheDailyPassBacksUpOnlyForASignedInUnlockedSession) {
  Bed bed(standin());
  bed.lock();
  cloud_backup_pass(bed.state);
  bed.unlock();
  bed.sign_out();
  cloud_backup_pass(bed.state);
  // Both passes stop before the host is asked for an archive, so a session that can't back up
  // doesn't pay for building one.
  EXPECT_EQ(bed.host.exports, 0);

  Bed other(standin(), true, "eve@example.test");
  cloud_backup_pass(other.state);
  EXPECT_EQ(other.host.exports, 1);
  EXPECT_EQ(count("PUT /storage/{id}"), 1);
}

}  // namespace
}  // namespace kv::qor
