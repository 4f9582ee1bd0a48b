/*
 * Checks the engine that holds the account session in memory and mirrors it to a session file.
 * Edits go through update or update_if, which change the memory and then save; status, state and
 * client read from the result. Building a second engine on the same path plays a restart, which
 * shows what is kept on disk and what, like the data key, is not. Several tests put a folder, a
 * pipe or bad text in the file's place to see what the engine falls back to.
 */
#include "src/qor/engine/engine.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "src/qor/engine/state_file.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "tests/support/feeding_pipe.hpp"
#include "tests/support/qor/qor_fixture.hpp"

namespace kv::qor {
namespace {

namespace fs = std::filesystem;

class EngineTest : public ::testing::Test {
 protected:
  // Every call builds a new engine from the same file, so calling it twice in a test amounts to a
  // restart.
  std::unique_ptr<QorEngine> load() const {
    return std::make_unique<QorEngine>(home.session_file(), test::test_engine_options());
  }
  // The wrapped key contains the e-mail, so two accounts made here differ in both of the things a
  // data key is tied to.
  static QorState account(const std::string& email) {
    QorState s;
    s.email = email;
    s.device_id = "dev-1";
    s.salt1 = "00112233445566778899aabbccddeeff";
    s.auth_key = "proof";
    s.wrapped_dek_kek = "W-" + email;
    s.access_token = "at";
    s.refresh_token = "rt";
    s.e2e = true;
    return s;
  }
  // Gives "succeeded" when nothing is thrown, so a step that wrongly passes shows up as a readable
  // mismatch.
  static std::string error_of(const std::function<void()>& step) {
    try {
      step();
      return "succeeded";
    } catch (const QorError& e) {
      return e.what();
    }
  }

  test::QorHome home;
};

TEST_F(EngineTest, AFirstStartIsSignedOutOnTheDefaultServer) {
  QorStatus s = load()->status();
  EXPECT_EQ(s.server_url, "https://accounts.kelvarion.invalid");
  EXPECT_FALSE(s.logged_in);
  // With e2e off there is nothing to unlock, so this is true even though nobody is signed in.
  EXPECT_TRUE(s.unlocked);
  EXPECT_FALSE(s.e2e);
  EXPECT_EQ(s.email, std::nullopt);
  EXPECT_EQ(s.device_id, "");
  // Loading alone must not create the file; that is left to the first save.
  EXPECT_FALSE(home.session_file_exists());
}

TEST_F(EngineTest, TheClientDropsTrailingSlashesWhileTheRecordKeepsThem) {
  QorState s = account("ada@example.test");
  s.server_url = "https://accounts.example.test///";
  home.write_session(s);
  auto engine = load();
  EXPECT_EQ(engine->status().server_url, "https://accounts.example.test");
  EXPECT_EQ(engine->client().base_url(), "https://accounts.example.test");
  EXPECT_EQ(engine->state().server_url, "https://accounts.example.test///");
  // Signed in after a restart, and locked: the data key is never on disk.
  EXPECT_TRUE(engine->status().logged_in);
  EXPECT_FALSE(engine->status().unlocked);
}

TEST_F(EngineTest, AnUnusableFileGivesTheEmptySessionAndStaysUntilTheNextSave) {
  fs::create_directories(home.data());
  // A null where a string belongs makes the reader refuse the whole file.
  std::ofstream(home.session_file()) << R"({"email": null})";
  auto engine = load();
  EXPECT_EQ(engine->state(), QorState{});
  // Starting up must not overwrite a file it could not read. The text stays byte for byte until an
  // edit is saved over it.
  EXPECT_EQ(home.session_text(), R"({"email": null})");
  engine->update([](Session& s) { s.state.email = "ada@example.test"; });
  EXPECT_EQ(home.read_session().email, "ada@example.test");
}

TEST_F(EngineTest, APipeAsTheSessionFileStartsSignedOutWithoutWaitingOnIt) {
  home.write_session(account("ada@example.test"));
  // Taking the text from a real save gives the pipe a session that would load well, so a
  // signed-out start can only mean that the pipe was not read.
  const std::string signed_in = home.session_text();
  fs::remove(home.session_file());
  {
    // Fed after a while to a start that waits on it: that start would be
    // signed in.
    test::FeedingPipe pipe(home.session_file(), signed_in);
    QorStatus s = load()->status();
    EXPECT_FALSE(s.logged_in);
    EXPECT_EQ(s.email, std::nullopt);
  }
  // The start also left the pipe where it was and did not put a file in its place.
  EXPECT_TRUE(fs::is_fifo(home.session_file()));
}

TEST_F(EngineTest, TheSharedStepsTellWhatIsMissing) {
  QorState s;
  s.email = "ada@example.test";
  s.e2e = false;
  home.write_session(s);
  auto engine = load();
  // An e-mail alone is a session for the per-account rows.
  EXPECT_EQ(engine->require_session(), "ada@example.test");
  // Being logged in takes more than the e-mail that satisfies require_session; this record has no
  // tokens.
  EXPECT_FALSE(engine->status().logged_in);
  EXPECT_TRUE(engine->status().unlocked);
  // Without e2e the status says unlocked, yet there is no key to hand out.
  EXPECT_EQ(error_of([&] { engine->current_data_key(); }), "状态错误: 会话已锁定，请先输入密码解锁");
  engine->update([](Session& now) { now.state = QorState{}; });
  EXPECT_EQ(error_of([&] { engine->require_session(); }), "状态错误: 尚未登录");
}

TEST_F(EngineTest, AKeyBelongsToTheAccountAndWrappedKeyItWasOpenedFrom) {
  auto engine = load();
  const Key32 key = random_data_key();
  // The account is replaced before the key is set, within one edit, so the key counts for the new
  // account and survives the save.
  engine->update([&](Session& s) {
    s.state = account("ada@example.test");
    s.set_data_key(key);
  });
  EXPECT_EQ(engine->current_data_key(), key);
  // Tokens change: the key stays.
  engine->update([](Session& s) { s.state.access_token = "at-2"; });
  EXPECT_EQ(engine->current_data_key(), key);
  // Another account without a key of its own: the old key is gone.
  engine->update([](Session& s) { s.state = account("eve@example.test"); });
  EXPECT_FALSE(engine->status().unlocked);
  // Another wrapped key for the same account: gone as well.
  engine->update([&](Session& s) { s.set_data_key(key); });
  engine->update([](Session& s) { s.state.wrapped_dek_kek = "W-new"; });
  EXPECT_FALSE(engine->status().unlocked);
}

TEST_F(EngineTest, AChangeThatCannotBeSavedStaysInMemory) {
  auto engine = load();
  // This save creates the data folder and the file, so there is something to swap for a folder
  // below.
  engine->update([](Session& s) { s.state.email = "ada@example.test"; });
  fs::remove(home.session_file());
  fs::create_directories(home.session_file());  // a folder in the file's place
  std::string error = error_of([&] { engine->update([](Session& s) { s.state.email = "eve@example.test"; }); });
  EXPECT_EQ(error.rfind("状态文件读写失败: 写入会话状态失败: ", 0), 0u) << error;
  // The edit is not rolled back when its save fails: memory is ahead of the disk until a later
  // save succeeds.
  EXPECT_EQ(engine->status().email, "eve@example.test");
}

TEST_F(EngineTest, AnEditThatDeclinesChangesAndWritesNothing) {
  auto engine = load();
  // The edit has already changed the session it was given when it returns false, so the engine
  // must throw that change away as well as skip the save.
  EXPECT_FALSE(engine->update_if([](Session& s) {
    s.state.email = "ada@example.test";
    return false;
  }));
  EXPECT_EQ(engine->state().email, "");
  EXPECT_FALSE(home.session_file_exists());
}

TEST_F(EngineTest, AnotherServerGivesTheNextClientItsAddress) {
  auto engine = load();
  // This client is taken before the change and keeps its own address. Work already begun with it
  // stays on the old server, and a caller has to ask the engine again to reach the new one.
  ApiClient before = engine->client();
  engine->update([](Session& s) { s.state.server_url = "https://other.example.test/"; });
  EXPECT_EQ(before.base_url(), "https://accounts.kelvarion.invalid");
  EXPECT_EQ(engine->client().base_url(), "https://other.example.test");
  EXPECT_EQ(engine->status().server_url, "https://other.example.test");
}

// Changes from many threads reach the file in the order they reach memory:
// the last write is always the newest session.
TEST_F(EngineTest, SavesAreOrderedWithTheChangesTheyFollow) {
  auto engine = load();
  std::vector<std::thread> writers;
  // Eight threads make 25 edits each, 200 in all, and each token is unique, such as "3-17". If a
  // save could fall behind a later change, an older token might be left in the file.
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i)
        engine->update([&](Session& s) { s.state.access_token = std::to_string(t) + "-" + std::to_string(i); });
    });
  }
  for (auto& w : writers) w.join();
  // Comparable only after the joins, when no writer can move memory on between the two reads.
  EXPECT_EQ(home.read_session(), engine->state());
}

TEST_F(EngineTest, TheDeviceIdIsMadeOnceAndKeptInTheDataFolder) {
  std::string id = load()->device_id();
  // The length of a UUID in text form: 32 hex digits and 4 dashes.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(load()->device_id(), id);
  // A damaged id file is not taken as it is: a new id is made and, as the last check shows, stored
  // in its place.
  std::ofstream(home.data() / "qor-device-id", std::ios::trunc) << "not an id";
  std::string fresh = load()->device_id();
  EXPECT_NE(fresh, id);
  EXPECT_EQ(load()->device_id(), fresh);
}

}  // namespace
}  // namespace kv::qor
