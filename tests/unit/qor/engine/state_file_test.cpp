/*
 * Checks the reading and writing of the session file. A save seals the three secrets, writes a
 * fixed JSON layout with private permissions and replaces the earlier file as a whole; a read
 * checks size, encoding, syntax and server address and then opens the secrets. Texts built by
 * file_text serve both as input for reads and as the expected result of saves. Keys are cached in
 * the process, so a test that changes the configuration folder has to drop them as well.
 */
#include "src/qor/engine/state_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "src/qor/errors/qor_error.hpp"
#include "src/secrets/master_key.hpp"
#include "src/secrets/sealing.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/support/feeding_pipe.hpp"
#include "tests/support/test_support.hpp"

namespace kv::qor {
namespace {

namespace fs = std::filesystem;

// Secrets sealed with a key file in the test's own configuration folder.
class StateFileTest : public ::testing::Test {
 protected:
  // Without a session bus the sealing key comes from the configuration folder, which is pointed at
  // the temporary one. The cached keys go last, or a key left by an earlier test would be used
  // instead of one from this folder.
  void SetUp() override {
    env_.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env_.set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    secrets::forget_master_keys();
  }
  // Leaves no key of this test's folder in the cache for whatever runs next in the process.
  void TearDown() override { secrets::forget_master_keys(); }

  fs::path file() const { return dir_.path() / "data" / kStateFileName; }
  // Binary mode keeps the bytes as given, which the rows with invalid UTF-8 and exact sizes rely
  // on.
  void put(const std::string& text) {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string text() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The mask removes the file type and keeps the permission bits together with the set-id and
  // sticky bits, so a stray one of those would show too.
  unsigned mode() const {
    struct stat st {};
    EXPECT_EQ(::stat(file().c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  static QorState signed_in() {
    QorState s;
    s.server_url = "https://accounts.example.test";
    s.email = "ada@example.test";
    s.device_id = "5e0c1bde-29a6-4f55-a3f4-2ffa4a1f0d61";
    s.salt1 = "00112233445566778899aabbccddeeff";
    s.salt2 = "ffeeddccbbaa99887766554433221100";
    s.auth_key = std::string(64, 'a');
    s.wrapped_dek_kek = std::string(80, 'W');
    s.access_token = "access-1";
    s.refresh_token = "refresh-1";
    s.e2e = true;
    return s;
  }

  test::TempDir dir_;
  test::EnvGuard env_;
};

std::string file_text(const QorState& s, const std::string& auth, const std::string& access,
                      const std::string& refresh) {
  return "{\n  \"serverUrl\": \"" + s.server_url + "\",\n  \"email\": \"" + s.email +
         "\",\n  \"deviceId\": \"" + s.device_id + "\",\n  \"salt1\": \"" + s.salt1 +
         "\",\n  \"salt2\": \"" + s.salt2 + "\",\n  \"authKey\": \"" + auth +
         "\",\n  \"wrappedDekKek\": \"" + s.wrapped_dek_kek + "\",\n  \"accessToken\": \"" + access +
         "\",\n  \"refreshToken\": \"" + refresh + "\",\n  \"e2e\": " + (s.e2e ? "true" : "false") + "\n}";
}

TEST_F(StateFileTest, ReadsEachFixtureOrRefusesItWithTheReadersText) {
  const QorState full = signed_in();
  QorState no_e2e_key = full;
  // Said outright because the text read for this record has no e2e key: a missing key reads as
  // true.
  no_e2e_key.e2e = true;
  QorState snake_case;
  // None of the snake_case keys is recognised, so the file counts as a record with no known key at
  // all. What is left is an empty session with e2e on.
  snake_case.e2e = true;
  QorState trailing_slashes = full;
  trailing_slashes.server_url = "https://accounts.example.test//";
  const std::string plain = file_text(full, full.auth_key, full.access_token, full.refresh_token);
  const std::string sealed = file_text(full, seal_secret(full.auth_key), seal_secret(full.access_token),
                                       seal_secret(full.refresh_token));
  std::string without_e2e = plain;
  without_e2e.replace(without_e2e.find(",\n  \"e2e\": true"), 15, "");
  std::string null_email = plain;
  null_email.replace(null_email.find("\"ada@example.test\""), 18, "null");
  std::string duplicate = plain;
  duplicate.insert(duplicate.find("  \"e2e\""), "  \"email\": \"eve@example.test\",\n");
  std::string unknown = plain;
  // Unknown keys may hold any kind of value and may even repeat, unlike a known key, which is
  // refused the second time.
  unknown.insert(unknown.find("  \"e2e\""), "  \"theme\": {\"dark\": [1, 2]},\n  \"theme\": 3,\n");
  std::string slashes = plain;
  // The first match is the one in the server address, which comes before the e-mail in the layout.
  slashes.replace(slashes.find("example.test\""), 13, "example.test//\"");
  // White space after the record is allowed, so only the size is at fault.
  std::string at_limit = plain + std::string(kStateFileLimit - plain.size(), ' ');

  const struct {
    const char* name;
    std::optional<std::string> content;  // none: no file at all
    std::optional<QorState> record;      // none: refused
    const char* error;
  } cases[] = {
      {"no file", std::nullopt, QorState{}, ""},
      {"plain values", plain, full, ""},
      {"sealed values", sealed, full, ""},
      {"e2e missing", without_e2e, no_e2e_key, ""},
      {"unknown keys, also repeated", unknown, full, ""},
      {"snake_case keys", "{\"server_url\": \"x\", \"email_address\": \"a\", \"auth_key\": \"k\"}",
       snake_case, ""},
      {"trailing slashes kept", slashes, trailing_slashes, ""},
      {"email null", null_email, std::nullopt,
       "会话状态解析失败: invalid type: null, expected a string at line 3 column 15"},
      {"duplicate key", duplicate, std::nullopt, "会话状态解析失败: duplicate field `email` at line 11 column 9"},
      {"trailing text", plain + "\n{}", std::nullopt,
       "会话状态解析失败: trailing characters at line 13 column 1"},
      {"e2e as text", "{\"e2e\": \"yes\"}", std::nullopt,
       "会话状态解析失败: invalid type: string \"yes\", expected a boolean at line 1 column 13"},
      {"not an object", "\"session\"", std::nullopt,
       "会话状态解析失败: invalid type: string \"session\", expected struct QorState at line 1 column 9"},
      {"empty file", "", std::nullopt, "会话状态解析失败: EOF while parsing a value at line 1 column 0"},
      {"not UTF-8", "{\"email\": \"\xff\"}", std::nullopt,
       "读取会话状态失败: stream did not contain valid UTF-8"},
      {"plain http to another host", "{\"serverUrl\": \"http://accounts.example.test\"}", std::nullopt,
       "会话状态解析失败: the server address must begin with https:// (http:// is for this computer only)"},
      {"the values as an array",
       R"(["http://127.0.0.1:8080", "ada@example.test", "dev-1", "", "", "proof", "W", "at", "rt", true])",
       std::nullopt, "会话状态解析失败: invalid type: sequence, expected struct QorState at line 1 column 1"},
      {"1 MiB", at_limit, full, ""},
      {"over 1 MiB", at_limit + " ", std::nullopt, "读取会话状态失败: File too large"},
  };
  for (const auto& c : cases) {
    // Clears away the previous row's file, which the row without a file depends on.
    fs::remove(file());
    if (c.content) put(*c.content);
    try {
      QorState read = read_state_file(file());
      // Must stop the test here, since the next line dereferences the record.
      ASSERT_TRUE(c.record) << c.name << ": read where it should fail";
      EXPECT_EQ(read, *c.record) << c.name;
    } catch (const QorError& e) {
      EXPECT_FALSE(c.record) << c.name << ": " << e.what();
      EXPECT_EQ(e.kind(), QorError::Kind::StateFile) << c.name;
      // detail() is the text without the general prefix that what() puts in front of it.
      EXPECT_EQ(e.detail(), c.error) << c.name;
    }
  }
}

TEST_F(StateFileTest, APipeInItsPlaceIsRefusedWithoutWaitingOnIt) {
  const QorState s = signed_in();
  // The folder has to exist before the pipe can be created in it.
  fs::create_directories(file().parent_path());
  // Fed after a while to a reader that waits on it: it would sign in.
  test::FeedingPipe pipe(file(), file_text(s, s.auth_key, s.access_token, s.refresh_token));
  try {
    QorState read = read_state_file(file());
    ADD_FAILURE() << "read the pipe, e-mail \"" << read.email << "\"";
  } catch (const QorError& e) {
    EXPECT_EQ(e.kind(), QorError::Kind::StateFile);
    // The refusal names the kind of file, so it is made without needing any of the content.
    EXPECT_EQ(e.detail(), "读取会话状态失败: Not a regular file");
  }
}

TEST_F(StateFileTest, WritesTheFixedLayoutWithSecretsSealedAndPrivate) {
  const QorState s = signed_in();
  write_state_file(s, file());
  EXPECT_EQ(mode(), 0600u);
  std::string written = text();
  for (const std::string& secret : {s.auth_key, s.access_token, s.refresh_token})
    EXPECT_EQ(written.find(secret), std::string::npos) << secret;
  // parse_state_text leaves the secrets sealed, where read_state_file would open them. That makes
  // it possible to see the stored form and to build the expected text from it.
  QorState stored = parse_state_text(written);
  EXPECT_TRUE(is_sealed(stored.auth_key));
  EXPECT_TRUE(is_sealed(stored.access_token));
  EXPECT_TRUE(is_sealed(stored.refresh_token));
  EXPECT_EQ(written, file_text(s, stored.auth_key, stored.access_token, stored.refresh_token));
  // The full round trip: the sealed values open again to the record that was saved.
  EXPECT_EQ(read_state_file(file()), s);
}

TEST_F(StateFileTest, APlainFileIsSealedAtTheNextSaveAndEmptySecretsStayEmpty) {
  QorState s = signed_in();
  put(file_text(s, s.auth_key, s.access_token, s.refresh_token));
  ::chmod(file().c_str(), 0644);
  // Reading accepts plain secrets and writing always seals them, so one load and save converts an
  // old file. The mode must also drop from 0644 to 0600 rather than be carried over.
  write_state_file(read_state_file(file()), file());
  EXPECT_EQ(mode(), 0600u);
  EXPECT_EQ(text().find(s.access_token), std::string::npos);

  QorState signed_out;
  signed_out.server_url = s.server_url;
  write_state_file(signed_out, file());
  // An empty secret is written as an empty string and not as the seal of one, so the whole text
  // can be predicted here.
  EXPECT_EQ(text(), file_text(signed_out, "", "", ""));
}

TEST_F(StateFileTest, ASealedValueThatCannotBeOpenedReadsAsEmpty) {
  QorState s = signed_in();
  write_state_file(s, file());
  // Another user's or another machine's key: the values no longer open.
  fs::remove_all(dir_.path() / "config");
  // Deleting the folder is not enough: the key is still cached in the process and would go on
  // opening the values.
  secrets::forget_master_keys();
  QorState read = read_state_file(file());
  // Losing the key costs the secrets but not the record. The read succeeds, and the plain fields
  // are still there.
  EXPECT_EQ(read.email, s.email);
  EXPECT_EQ(read.auth_key, "");
  EXPECT_EQ(read.access_token, "");
  EXPECT_EQ(read.refresh_token, "");
}

TEST_F(StateFileTest, SavingRecreatesADeletedDataFolder) {
  write_state_file(signed_in(), file());
  fs::remove_all(file().parent_path());
  write_state_file(signed_in(), file());
  EXPECT_EQ(read_state_file(file()), signed_in());
}

TEST_F(StateFileTest, ReportsTheStepThatFailed) {
  // A file where the folder should be.
  fs::create_directories(dir_.path());
  // A regular file named like the data folder makes creating the folder fail, before any session
  // text is written.
  std::ofstream(dir_.path() / "data") << "x";
  try {
    write_state_file(signed_in(), file());
    FAIL() << "saved";
  } catch (const QorError& e) {
    EXPECT_EQ(std::string(e.detail()).rfind("创建数据目录失败: ", 0), 0u) << e.detail();
  }
  // Has to go before the next case, whose folders are created below this same path.
  fs::remove(dir_.path() / "data");
  // A folder where the file should be.
  fs::create_directories(file());
  try {
    write_state_file(signed_in(), file());
    FAIL() << "saved";
  } catch (const QorError& e) {
    // Checked by its beginning because the system's own reason follows.
    EXPECT_EQ(std::string(e.detail()).rfind("写入会话状态失败: ", 0), 0u) << e.detail();
  }
  try {
    read_state_file(file());
    FAIL() << "read";
  } catch (const QorError& e) {
    EXPECT_EQ(e.detail(), "读取会话状态失败: Is a directory");
  }
}

// A save on a disk that fills up or goes bad, whose fsync reports a failed
// write, or that refuses the rename: the save fails with the system's reason
// and the earlier session file stays whole, with nothing beside it.
TEST_F(StateFileTest, AFullOrFailingDiskKeepsTheEarlierFile) {
  write_state_file(signed_in(), file());
  const std::string earlier = text();
  QorState other = signed_in();
  // Another e-mail makes the two records differ, so a replaced file could not pass for the earlier
  // one.
  other.email = "grace@example.test";
  std::vector<test::DiskFault> faults = test::disk_faults(20);
  faults.push_back(test::refused_rename());
  for (const test::DiskFault& f : faults) {
    SCOPED_TRACE(f.name);
    // A new environment for each fault, so nothing arranged for one carries over to the next.
    test::FaultyFileEnv env;
    f.arrange(env);
    try {
      // Lives inside the try block, so the faulty environment is gone again before the checks
      // below look at the disk.
      test::ScopedFileEnv faulty(env);
      write_state_file(other, file());
      ADD_FAILURE() << "saved";
    } catch (const QorError& e) {
      // The reason has to be that of the fault itself, not of some later clean-up step that may
      // have changed errno.
      EXPECT_EQ(e.detail(), std::string("写入会话状态失败: ") + std::strerror(f.code));
    }
    EXPECT_EQ(text(), earlier);
    EXPECT_EQ(mode(), 0600u);
    // One entry in the folder is the session file itself; a second would be a temporary file left
    // behind by the failed save.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
  }
  // Read once more after all the faults: the earlier file still opens, secrets included.
  EXPECT_EQ(read_state_file(file()), signed_in());
}

}  // namespace
}  // namespace kv::qor
