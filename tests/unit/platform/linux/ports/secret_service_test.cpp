/*
 * Tests the master key's home in the desktop's Secret Service, and the key file used when there is
 * no bus. The first tests need no keyring and check that a missing or silent bus is given up in
 * time. The fixture's tests need a real keyring daemon and switch the bus off and on to see which
 * key seals a value and which values still open.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/linux/ports/key_store.hpp"
#include "src/secrets/master_key.hpp"
#include "src/secrets/sealing.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/env_guard.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

TEST(SecretServiceBoundsTest, NoBusMeansNoServiceWithoutWaiting) {
  test::EnvGuard env;
  env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  EXPECT_FALSE(platform::session_bus_configured());
  // With no address set, a bus could still be found through XDG_RUNTIME_DIR, so that is pointed at
  // a folder that doesn't exist.
  env.unset("DBUS_SESSION_BUS_ADDRESS");
  env.set("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir");
  EXPECT_FALSE(platform::session_bus_configured());
  auto start = Clock::now();
  EXPECT_EQ(platform::SecretServiceKeyStore().lookup_master_key(std::chrono::seconds(30)).outcome,
            KeyStore::Outcome::Unavailable);
  // Far below the 30 seconds allowed, which shows that the lookup returned without waiting for its
  // limit.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST(SecretServiceBoundsTest, BusThatNeverAnswersIsGivenUpOnTime) {
  // A socket that accepts connections into its backlog and never speaks: the
  // worst case of a hung bus or keyring daemon.
  test::TempDir dir;
  const auto path = (dir.path() / "bus").string();
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes connections from the backlog without an accept call, so the client
  // connects and then waits for a reply that never comes.
  ASSERT_EQ(::listen(fd, 8), 0);

  test::EnvGuard env;
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
  auto start = Clock::now();
  EXPECT_EQ(
      platform::SecretServiceKeyStore().lookup_master_key(std::chrono::milliseconds(300)).outcome,
      KeyStore::Outcome::Unavailable);
  EXPECT_FALSE(platform::SecretServiceKeyStore().store_master_key("not-a-real-key",
                                                                  std::chrono::milliseconds(300)));
  // Two calls of 300 ms each, with ample room for a slow machine.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
  ::close(fd);
}

// These run under with_keyring.sh: a private session bus with an unlocked
// keyring daemon in a throw-away home folder.
class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* flag = std::getenv("KV_TEST_SECRET_SERVICE");
    // Skipping in SetUp also keeps the test body from running, so a plain run without the keyring
    // script doesn't fail.
    if (!flag || std::string(flag) != "1") GTEST_SKIP() << "needs a keyring daemon (ctest runs it)";
    // Kept so that with_bus can put the address back after without_bus has replaced it.
    bus_ = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    env_.set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    secrets::forget_master_keys();
  }
  void TearDown() override { secrets::forget_master_keys(); }
  fs::path key_file() const { return dir_.path() / "config" / "Kelvarion" / "master.key"; }
  // Changing the address is not enough: keys already held in memory must be forgotten too, or the
  // next call would go on using them.
  void without_bus() {
    env_.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    secrets::forget_master_keys();
  }
  void with_bus() {
    env_.set("DBUS_SESSION_BUS_ADDRESS", bus_);
    secrets::forget_master_keys();
  }

  test::TempDir dir_;
  test::EnvGuard env_;
  std::string bus_;
};

TEST_F(SecretServiceTest, SealsUnderTheServiceKeyAndKeepsNoKeyOnDisk) {
  const std::string sealed = seal_secret("sk-service");
  // The letter after the version tells which key sealed the value: s for the service, f for the
  // file.
  EXPECT_EQ(sealed.rfind("kvsealed:1:s:", 0), 0u) << sealed;
  EXPECT_FALSE(fs::exists(key_file()));
  EXPECT_EQ(platform::SecretServiceKeyStore().lookup_master_key(std::chrono::seconds(10)).outcome,
            KeyStore::Outcome::Found);
  secrets::forget_master_keys();  // a restart: the key comes back from the service
  EXPECT_EQ(unseal_secret(sealed), "sk-service");
  EXPECT_EQ(unseal_secret(seal_secret("second")), "second");
}

TEST_F(SecretServiceTest, EitherKeysValuesOpenWhateverHomeIsInUse) {
  // Seals one value under each key, then opens both with the bus present.
  without_bus();
  const std::string by_file = seal_secret("sealed-by-file");
  EXPECT_EQ(by_file.rfind("kvsealed:1:f:", 0), 0u);
  with_bus();
  const std::string by_service = seal_secret("sealed-by-service");
  EXPECT_EQ(by_service.rfind("kvsealed:1:s:", 0), 0u);
  EXPECT_EQ(unseal_secret(by_file), "sealed-by-file");
  EXPECT_EQ(unseal_secret(by_service), "sealed-by-service");

  // The service gone: its values read as absent, the file's still open.
  without_bus();
  // A value whose key can't be reached gives nullopt, not an exception.
  EXPECT_EQ(unseal_secret(by_service), std::nullopt);
  EXPECT_EQ(unseal_secret(by_file), "sealed-by-file");
}

}  // namespace
}  // namespace kv
