// The official AI call against the real stand-in.
#include "src/qor/bridge/official_ai.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/qor/qor_fixture.hpp"

namespace kv::qor {
namespace {

using test::QorStandin;

class OfficialAiTest : public test::StandinSuite {
 protected:
  void SetUp() override {
    standin().reset();
    ada = test::put_account(standin(), "ada@example.test", "pw");
    session = test::signed_in_session(standin(), ada);
    standin().control("POST", "/_standin/ai-answer", {{"content", "well done"}});
  }

  void start(const QorState& s) {
    home.write_session(s);
    bridge = std::make_unique<QorBridge>(
        app, std::make_unique<QorEngine>(home.session_file(), test::test_engine_options()), HostCallbacks{});
  }
  // Takes a pointer because a missing bridge is one of the cases. Errors come back as text with a
  // "failed: " prefix, so they cannot pass for an answer.
  std::string ask(QorBridge* b) {
    try {
      return official_ai_chat(b, "sys", "user", 0.7);
    } catch (const QorError& e) {
      return std::string("failed: ") + e.display();
    }
  }

  test::QorHome home;
  test::FakeApp app;
  std::unique_ptr<QorBridge> bridge;
  test::StandinAccount ada;
  QorState session;
};

TEST_F(OfficialAiTest, AnswersWhileTheDataKeyIsLocked) {
  start(session);
  ASSERT_FALSE(bridge->engine().status().unlocked);
  EXPECT_EQ(ask(bridge.get()), "well done");
  // The call needs only the access token of the session, which is readable without the password.
  EXPECT_EQ(standin().requests().back()["authorization"], "Bearer " + session.access_token);
}

TEST_F(OfficialAiTest, WithoutTheComponentOrATokenNothingIsSent) {
  // Both refusals must come before any request, so the count may not move.
  const size_t before = standin().requests().size();
  EXPECT_EQ(ask(nullptr), "failed: 状态错误: Qor 组件未初始化");
  QorState no_token = session;
  no_token.access_token.clear();
  start(no_token);
  EXPECT_EQ(ask(bridge.get()), "failed: 尚未登录");
  EXPECT_EQ(standin().requests().size(), before);
}

TEST_F(OfficialAiTest, AnExpiredTokenIsRenewedOnceAndOtherRefusalsAreNot) {
  start(session);
  standin().expire_access_tokens();
  EXPECT_EQ(ask(bridge.get()), "well done");
  EXPECT_EQ(standin().count("POST /auth/refresh"), 1);
  // The first call is refused for its expired token; after one renewal the same call is repeated
  // and succeeds.
  EXPECT_EQ(standin().count("POST /ai/proxy"), 2);

  standin().fault({{"route", "POST /ai/proxy"},
                   {"status", 429},
                   {"body", R"({"error":{"code":"AI_QUOTA_EXCEEDED","message":"used up"}})"}});
  EXPECT_EQ(ask(bridge.get()), "failed: API 错误 [AI_QUOTA_EXCEEDED] used up");
  // Still the one renewal from above: a 429 is handed on as it is.
  EXPECT_EQ(standin().count("POST /auth/refresh"), 1);
}

// The engine lock is free while the service thinks: the status (which
// takes it) answers in the meantime.
TEST_F(OfficialAiTest, TheEngineLockIsFreeWhileTheAnswerIsAwaited) {
  start(session);
  standin().fault({{"route", "POST /ai/proxy"}, {"hold", "ai"}});
  std::string answer;
  std::thread caller([&] { answer = ask(bridge.get()); });
  while (standin().count("POST /ai/proxy") == 0) std::this_thread::yield();
  // If the call held the lock while waiting, this line would block, and the release that ends the
  // wait comes only after it.
  EXPECT_TRUE(bridge->engine().status().logged_in);
  standin().release("ai");
  // The join comes before the answer is read, since the other thread writes it.
  caller.join();
  EXPECT_EQ(answer, "well done");
}

}  // namespace
}  // namespace kv::qor
