// The WebDAV client against a real server: lighttpd with mod_webdav and
// Basic authorization, serving a folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/core/files.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "src/qor/webdav/webdav_client.hpp"
#include "tests/unit/qor/webdav/webdav_outcome.hpp"
#include "tests/standins/webdav_server.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/support/test_support.hpp"

namespace kv::qor {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const std::string kJan1 = "Kelvarion-backup-20240101-080000.zip.enc";
const std::string kJan2 = "Kelvarion-backup-20240102-080000.zip.enc";

using webdav_test::outcome;

class WebdavAgainstLighttpd : public ::testing::Test {
 protected:
  WebdavClient client(const std::string& folder, std::string password) const {
    return WebdavClient(server.url(folder), server.account().user, std::move(password));
  }
  WebdavClient client(const std::string& folder) const {
    return client(folder, server.account().password);
  }
  std::string on_disk(const fs::path& relative) const {
    return files::read_file(server.root() / relative);
  }
  void put_on_disk(const fs::path& relative, const std::string& bytes) const {
    fs::create_directories((server.root() / relative).parent_path());
    std::ofstream(server.root() / relative, std::ios::binary) << bytes;
  }

  test::WebdavServer server;
};

TEST_F(WebdavAgainstLighttpd, CreatesAMissingFolderAndAcceptsAnExistingOne) {
  fs::create_directories(server.root());
  EXPECT_EQ(outcome([&] { client("backups").create_folder(); }), "ok");
  EXPECT_TRUE(fs::is_directory(server.root() / "backups"));
  // Again: the server answers 405, which means the folder is there.
  EXPECT_EQ(outcome([&] { client("backups").create_folder(); }), "ok");
  EXPECT_EQ(outcome([&] { client("backups").check_folder(); }), "ok");
  // A folder whose parent is missing cannot be made.
  EXPECT_EQ(outcome([&] { client("missing/backups").create_folder(); }),
            "webdav.status: 409 Conflict");
  EXPECT_EQ(outcome([&] { client("missing").check_folder(); }), "webdav.not_found");
}

TEST_F(WebdavAgainstLighttpd, UploadsListsDownloadsAndDeletes) {
  fs::create_directories(server.root() / "kv");
  const WebdavClient dav = client("kv");
  const std::string sealed("\x00\x01 sealed \xFF bytes", 17);
  dav.upload(kJan1, sealed);
  dav.upload(kJan2, "second");
  dav.upload("notes.txt", "not a backup");
  // A sub-folder named like a backup is no backup.
  fs::create_directories(server.root() / "kv" / "Kelvarion-backup-20991231-000000.zip.enc");

  EXPECT_EQ(on_disk("kv/" + kJan1), sealed);
  EXPECT_EQ(dav.list_backups(), (Names{kJan2, kJan1}));
  EXPECT_EQ(dav.download(kJan1), sealed);

  dav.remove(kJan1);
  EXPECT_FALSE(fs::exists(server.root() / "kv" / kJan1));
  EXPECT_EQ(dav.list_backups(), Names{kJan2});
  // Gone already counts as done.
  EXPECT_EQ(outcome([&] { dav.remove(kJan1); }), "ok");
  EXPECT_EQ(outcome([&] { dav.download(kJan1); }), "webdav.not_found");
}

TEST_F(WebdavAgainstLighttpd, AnEmptyFolderListsNothing) {
  fs::create_directories(server.root() / "kv");
  EXPECT_EQ(client("kv").list_backups(), Names{});
  EXPECT_EQ(outcome([&] { client("absent").list_backups(); }), "webdav.not_found");
}

TEST_F(WebdavAgainstLighttpd, NamesTravelAsOnePathSegment) {
  fs::create_directories(server.root() / "kv");
  const WebdavClient dav = client("kv");
  const std::string odd = "Kelvarion-backup-from the other PC #1 你好.zip.enc";
  dav.upload(odd, "odd");
  EXPECT_EQ(on_disk("kv/" + odd), "odd");
  EXPECT_EQ(dav.list_backups(), Names{odd});
  EXPECT_EQ(dav.download(odd), "odd");
}

TEST_F(WebdavAgainstLighttpd, ANameThatIsNoUtf8IsListedWithAReplacementCharacter) {
  put_on_disk("kv/Kelvarion-backup-\xFF.zip.enc", "odd");
  put_on_disk("kv/" + kJan1, "first");
  EXPECT_EQ(client("kv").list_backups(), (Names{"Kelvarion-backup-\uFFFD.zip.enc", kJan1}));
}

TEST_F(WebdavAgainstLighttpd, TheFolderUrlIsTrimmedAndTheUserNameToo) {
  fs::create_directories(server.root() / "kv");
  const WebdavClient dav(" \t" + server.url("kv") + "///\n", "  " + server.account().user + " ",
                         server.account().password);
  EXPECT_EQ(dav.base_url(), server.url("kv"));
  dav.upload(kJan1, "x");
  EXPECT_EQ(dav.list_backups(), Names{kJan1});
}

TEST_F(WebdavAgainstLighttpd, WrongCredentialsFailAsAuthFailed) {
  fs::create_directories(server.root() / "kv");
  put_on_disk("kv/" + kJan1, "x");
  const std::string& right = server.account().password;  // ends in a blank
  struct Case {
    const char* name;
    std::string password;
  };
  const Case cases[] = {{"wrong", "wrong"}, {"trimmed", "s3cret pass"}, {"empty", ""}};
  for (const Case& c : cases) {
    ASSERT_NE(c.password, right);
    const WebdavClient dav = client("kv", c.password);
    EXPECT_EQ(outcome([&] { dav.create_folder(); }), "webdav.auth_failed") << c.name;
    EXPECT_EQ(outcome([&] { dav.check_folder(); }), "webdav.auth_failed") << c.name;
    EXPECT_EQ(outcome([&] { dav.list_backups(); }), "webdav.auth_failed") << c.name;
    EXPECT_EQ(outcome([&] { dav.upload(kJan2, "x"); }), "webdav.auth_failed") << c.name;
    EXPECT_EQ(outcome([&] { dav.download(kJan1); }), "webdav.auth_failed") << c.name;
    EXPECT_EQ(outcome([&] { dav.remove(kJan1); }), "webdav.auth_failed") << c.name;
  }
  EXPECT_TRUE(fs::exists(server.root() / "kv" / kJan1));
  EXPECT_FALSE(fs::exists(server.root() / "kv" / kJan2));
}

TEST_F(WebdavAgainstLighttpd, DownloadsToANewPrivateFile) {
  fs::create_directories(server.root() / "kv");
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  put_on_disk("kv/" + kJan1, big);
  test::TempDir dir;
  const WebdavClient dav = client("kv");

  EXPECT_EQ(dav.download_to_file(kJan1, dir.path() / "restore.enc"), big.size());
  EXPECT_EQ(files::read_file(dir.path() / "restore.enc"), big);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "restore.enc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Never over a file that is there, and nothing left behind by a failure.
  std::ofstream(dir.path() / "taken") << "mine";
  EXPECT_THROW(dav.download_to_file(kJan1, dir.path() / "taken"), files::FileError);
  EXPECT_EQ(files::read_file(dir.path() / "taken"), "mine");
  EXPECT_EQ(outcome([&] { dav.download_to_file(kJan2, dir.path() / "absent.enc"); }),
            "webdav.not_found");
  EXPECT_FALSE(fs::exists(dir.path() / "absent.enc"));
}

// A disk that fills up or goes bad while a download streams in: the
// download fails with the system's reason and leaves no part of the file.
TEST_F(WebdavAgainstLighttpd, AFullOrFailingDiskLeavesNoPartOfTheDownload) {
  fs::create_directories(server.root() / "kv");
  put_on_disk("kv/" + kJan1, std::string(1 << 20, 'b'));
  test::TempDir dir;
  const WebdavClient dav = client("kv");
  for (const test::DiskFault& f : test::write_faults(4096)) {
    SCOPED_TRACE(f.name);
    test::FaultyFileEnv env;
    f.arrange(env);
    test::ScopedFileEnv faulty(env);
    try {
      dav.download_to_file(kJan1, dir.path() / "restore.enc");
      ADD_FAILURE() << "downloaded past a failing disk";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.code(), f.code);
      EXPECT_EQ(e.path(), dir.path() / "restore.enc");
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

}  // namespace
}  // namespace kv::qor
