#include "src/secrets/sealing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "src/secrets/key_file.hpp"
#include "src/secrets/master_key.hpp"
#include "src/secrets/secrets_error.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The key-file path: no session bus, a private configuration folder.
class SealingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env_.set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    secrets::forget_master_keys();
  }
  void TearDown() override { secrets::forget_master_keys(); }
  fs::path key_file() const { return dir_.path() / "config" / "Kelvarion" / "master.key"; }
  // A restart of the program: nothing cached, only what is on disk.
  void restart() { secrets::forget_master_keys(); }
  static std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static unsigned mode_of(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
  }
  // The error text of sealing a new value, which must not succeed.
  static std::string sealing_failure() {
    try {
      seal_secret("sk-new");
      return "sealed";
    } catch (const SecretsError& e) {
      EXPECT_EQ(std::string(e.what()).find("sk-new"), std::string::npos);
      return e.what();
    }
  }

  test::TempDir dir_;
  test::EnvGuard env_;
};

TEST_F(SealingTest, RoundTripsAndHidesThePlainText) {
  for (const std::string& plain : std::vector<std::string>{"sk-0123456789abcdef", "", "密钥 with ünïcödé",
                                                           std::string(5000, 'x')}) {
    std::string sealed = seal_secret(plain);
    EXPECT_TRUE(is_sealed(sealed));
    EXPECT_EQ(sealed.rfind("kvsealed:1:f:", 0), 0u) << sealed;
    if (plain.size() > 3) {
      EXPECT_EQ(sealed.find(plain), std::string::npos);
    }
    EXPECT_EQ(unseal_secret(sealed), plain);
    restart();
    EXPECT_EQ(unseal_secret(sealed), plain);
  }
  // A random nonce each time: equal secrets do not give equal stored values.
  EXPECT_NE(seal_secret("same"), seal_secret("same"));
}

TEST_F(SealingTest, KeyFileIsPrivateAndOutsideTheDataFolder) {
  seal_secret("x");
  struct stat st{};
  ASSERT_EQ(::stat(key_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(key_file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(secrets::key_file_path(), key_file());
  // Nothing but the key file is left in its folder (no temporary files).
  EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SealingTest, PlainValuesWrittenEarlierReadAsThemselves) {
  EXPECT_FALSE(is_sealed("sk-plain-key"));
  EXPECT_EQ(unseal_secret("sk-plain-key"), "sk-plain-key");
  EXPECT_EQ(unseal_secret(""), "");
  // Reading a plain value needs no key and creates none.
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(SealingTest, DamagedOrForeignValuesReadAsAbsent) {
  const std::string sealed = seal_secret("sk-secret");
  const std::string payload = sealed.substr(13);
  std::string flipped = sealed;
  flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
  const std::vector<std::string> broken = {
      flipped,
      sealed.substr(0, sealed.size() - 8),
      "kvsealed:1:s:" + payload,  // the header is authenticated: another home does not open it
      "kvsealed:2:f:" + payload,
      "kvsealed:1:x:" + payload,
      "kvsealed:1:f:not base64!",
      "kvsealed:1:f:",
      "kvsealed:",
  };
  for (const auto& value : broken) {
    EXPECT_TRUE(is_sealed(value));
    EXPECT_EQ(unseal_secret(value), std::nullopt) << value;
  }
}

TEST_F(SealingTest, ValueSealedUnderAnotherKeyReadsAsAbsent) {
  const std::string sealed = seal_secret("sk-secret");
  // A copied data folder on another machine, or a lost key file.
  fs::remove(key_file());
  restart();
  EXPECT_EQ(unseal_secret(sealed), std::nullopt);
  EXPECT_FALSE(fs::exists(key_file())) << "opening must not create a key";
  const std::string again = seal_secret("sk-secret");
  EXPECT_EQ(unseal_secret(again), "sk-secret");
  EXPECT_EQ(unseal_secret(sealed), std::nullopt);
}

TEST_F(SealingTest, DamagedKeyFileReadsAsNoKeyAndIsSetAsideWhenANewKeyIsSaved) {
  test::ScopedTimeZone zone("UTC");
  test::ScopedClock at(test::local_time(2025, 3, 14, 9, 30, 5));
  struct Case {
    std::string content;
    std::string set_aside_as;  // all in the same second: the later ones get a number
  };
  const Case cases[] = {
      {"not a key\n", "master.key.corrupt-20250314-093005"},
      {"AAAAAAAAAAAAAAAAAAAAAA==\n", "master.key.corrupt-20250314-093005-1"},  // 16 bytes
      {"", "master.key.corrupt-20250314-093005-2"},
  };
  for (const Case& c : cases) {
    const std::string sealed = seal_secret("sk-old");
    { std::ofstream(key_file(), std::ios::trunc) << c.content; }
    restart();
    EXPECT_EQ(unseal_secret(sealed), std::nullopt) << c.content;
    EXPECT_EQ(read_text(key_file()), c.content) << "reading leaves the file where it is";

    const std::string fresh = seal_secret("sk-new");
    restart();
    EXPECT_EQ(unseal_secret(fresh), "sk-new") << c.content;
    EXPECT_EQ(unseal_secret(sealed), std::nullopt);
    EXPECT_EQ(read_text(key_file().parent_path() / c.set_aside_as), c.content);
    EXPECT_EQ(mode_of(key_file()), 0600u);
  }
  // The key file and the three set aside; no temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), fs::directory_iterator()), 4);
}

TEST_F(SealingTest, AKeyFileOthersCanReadIsMadePrivateAndKeepsItsKey) {
  const std::string sealed = seal_secret("sk-secret");
  for (mode_t loose : {0644, 0640, 0604, 0666, 0777}) {
    ASSERT_EQ(::chmod(key_file().c_str(), loose), 0);
    restart();
    EXPECT_EQ(unseal_secret(sealed), "sk-secret") << std::oct << loose;
    EXPECT_EQ(mode_of(key_file()), 0600u) << std::oct << loose;

    ASSERT_EQ(::chmod(key_file().c_str(), loose), 0);
    restart();
    EXPECT_EQ(unseal_secret(seal_secret("sk-other")), "sk-other");
    EXPECT_EQ(mode_of(key_file()), 0600u) << std::oct << loose;
  }
  EXPECT_EQ(unseal_secret(sealed), "sk-secret");
}

TEST_F(SealingTest, AKeyFileThatIsNotARegularFileIsRefusedAndLeftInPlace) {
  const std::string sealed = seal_secret("sk-secret");
  // A valid key kept elsewhere: a planted link to it is still not used.
  const fs::path elsewhere = dir_.path() / "elsewhere.key";
  fs::rename(key_file(), elsewhere);
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string refusal;
  };
  const Case cases[] = {
      {"link to a valid key", [&] { fs::create_symlink(elsewhere, key_file()); }, "is a symbolic link"},
      {"dangling link", [&] { fs::create_symlink(dir_.path() / "none", key_file()); }, "is a symbolic link"},
      // Opening a FIFO for reading would wait for a writer: the test would hang.
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(key_file().c_str(), 0600), 0); }, "is not a regular file"},
      {"folder", [&] { fs::create_directory(key_file()); }, "is not a regular file"},
  };
  for (const Case& c : cases) {
    c.plant();
    restart();
    EXPECT_EQ(unseal_secret(sealed), std::nullopt) << c.name;
    EXPECT_EQ(sealing_failure(), "secrets.unavailable: the key file " + key_file().string() + " " +
                                     c.refusal + "; it is not used")
        << c.name;
    struct stat st {};
    ASSERT_EQ(::lstat(key_file().c_str(), &st), 0) << c.name << " was removed";
    EXPECT_FALSE(S_ISREG(st.st_mode)) << c.name << " was replaced";
    EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), fs::directory_iterator()), 1)
        << c.name;
    fs::remove(key_file());
  }
  EXPECT_EQ(mode_of(elsewhere), 0600u);
}

TEST_F(SealingTest, AnotherUsersKeyFileIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string sealed = seal_secret("sk-secret");
  ASSERT_EQ(::chown(key_file().c_str(), 65534, 65534), 0);
  restart();
  EXPECT_EQ(unseal_secret(sealed), std::nullopt);
  EXPECT_EQ(sealing_failure(),
            "secrets.unavailable: the key file " + key_file().string() + " belongs to another user; it is not used");
  struct stat st {};
  ASSERT_EQ(::stat(key_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(SealingTest, UnusableConfigFolderFailsSealingClearly) {
  // The configuration folder is a file: no key can be kept (this holds for
  // root too, unlike a folder without write permission).
  { std::ofstream(dir_.path() / "config") << "a file"; }
  EXPECT_THROW(seal_secret("x"), SecretsError);
  EXPECT_EQ(unseal_secret("kvsealed:1:f:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), std::nullopt);
}

// A disk that fills up or goes bad part way through a new key, an fsync that
// reports a failed write, and a system that refuses to link it into place:
// sealing fails naming the step, no key file is left (half-written or whole)
// and no temporary file stays; on a sound disk the next attempt creates the
// key.
TEST_F(SealingTest, AFullDiskOrARefusedLinkLeavesNoKeyFile) {
  struct Case {
    const char* fault;
    void (*arrange)(test::FaultyFileEnv&);
    std::string error_start;
    std::string error_end;
  } cases[] = {
      {"full disk", [](test::FaultyFileEnv& env) { env.fill_disk_after(10); },
       "secrets.unavailable: cannot write the key file " + key_file().string() + ".",
       ".tmp: No space left on device"},
      {"link refused", [](test::FaultyFileEnv& env) { env.refuse_renames(EIO); },
       "secrets.unavailable: cannot create the key file " + key_file().string(),
       ": Input/output error"},
      {"bad disk", [](test::FaultyFileEnv& env) { env.break_disk_after(10); },
       "secrets.unavailable: cannot write the key file " + key_file().string() + ".",
       ".tmp: Input/output error"},
      {"failed sync", [](test::FaultyFileEnv& env) { env.fail_syncs(); },
       "secrets.unavailable: cannot write the key file " + key_file().string() + ".",
       ".tmp: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    test::FaultyFileEnv env;
    c.arrange(env);
    std::string error;
    {
      test::ScopedFileEnv faulty(env);
      error = sealing_failure();
    }
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
    EXPECT_TRUE(error.ends_with(c.error_end)) << error;
    EXPECT_TRUE(fs::is_empty(key_file().parent_path()));
    restart();
  }
  EXPECT_NE(seal_secret("sk-new"), "sk-new");
  EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SealingTest, ProgramsCreatingTheKeyAtOnceShareOneKey) {
  std::vector<secrets::KeyBytes> keys(8);
  std::vector<std::thread> threads;
  for (auto& key : keys) threads.emplace_back([&key] { key = secrets::read_or_create_key_file(); });
  for (auto& t : threads) t.join();
  std::set<secrets::KeyBytes> distinct(keys.begin(), keys.end());
  EXPECT_EQ(distinct.size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kv
