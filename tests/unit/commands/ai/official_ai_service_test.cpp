// The reviews' official AI through the Qor engine, against the real
// account-service stand-in: the engine's failures become the review's
// OfficialAiError kinds, which decide the message the page shows.
#include "src/commands/ai/official_ai_service.hpp"

#include <gtest/gtest.h>

#include "tests/support/qor/qor_fixture.hpp"

namespace kv {
namespace {

class OfficialAiServiceTest : public test::StandinSuite {
 protected:
  void SetUp() override {
    standin().reset();
    session = test::signed_in_session(standin(), test::put_account(standin(), "ada@example.test", "pw"));
    standin().control("POST", "/_standin/ai-answer", {{"content", "fine work"}});
  }

  // The session file is written before the engine is built on its path. A second call swaps the
  // bridge, so the service is built anew from the new one.
  void start(const qor::QorState& s) {
    home.write_session(s);
    bridge = std::make_unique<qor::QorBridge>(
        app, std::make_unique<qor::QorEngine>(home.session_file(), test::test_engine_options()),
        qor::HostCallbacks{});
    service.emplace(*bridge, rest);
  }
  struct Outcome {
    std::string text;
    std::optional<OfficialAiError::Kind> kind;
    std::string code;
  };
  // Needs start() first, because service is empty until then. An empty kind in the result means
  // success.
  Outcome ask() {
    try {
      return {service->official_ai_chat("s", "u", 0.7), std::nullopt, {}};
    } catch (const OfficialAiError& e) {
      return {e.what(), e.kind(), e.code()};
    }
  }

  test::QorHome home;
  test::FakeApp app;
  SignedOutQorServices rest;
  // Declared after home, app and rest and before service, so destruction runs from the service
  // back to what it was built on.
  std::unique_ptr<qor::QorBridge> bridge;
  std::optional<OfficialAiService> service;
  qor::QorState session;
};

TEST_F(OfficialAiServiceTest, TheEnginesFailuresKeepTheirKindForTheReview) {
  start(session);
  EXPECT_EQ(ask().text, "fine work");
  EXPECT_FALSE(ask().kind);

  standin().fault({{"route", "POST /ai/proxy"},
                   {"status", 429},
                   {"body", R"({"error":{"code":"AI_QUOTA_EXCEEDED","message":"used up"}})"}});
  Outcome quota = ask();
  EXPECT_EQ(quota.kind, OfficialAiError::Kind::Api);
  EXPECT_EQ(quota.code, "AI_QUOTA_EXCEEDED");
  EXPECT_EQ(quota.text, "API 错误 [AI_QUOTA_EXCEEDED] used up");

  standin().fault({{"route", "POST /ai/proxy"}, {"status", 200}, {"body", "junk"}});
  Outcome unreadable = ask();
  EXPECT_EQ(unreadable.kind, OfficialAiError::Kind::Other);
  EXPECT_EQ(unreadable.text.rfind("网络错误: 响应解析失败: ", 0), 0u) << unreadable.text;

  // Clearing the access token alone is enough to count as signed out; the rest of the session
  // stays.
  qor::QorState signed_out = session;
  signed_out.access_token.clear();
  start(signed_out);
  Outcome nobody = ask();
  EXPECT_EQ(nobody.kind, OfficialAiError::Kind::NotLoggedIn);
  EXPECT_EQ(nobody.text, "尚未登录");
}

TEST_F(OfficialAiServiceTest, TheOtherReadsComeFromTheServicesBehindIt) {
  start(session);
  // The session is signed in, yet the signed-out defaults come back, since these two reads go to
  // rest and not to the engine.
  EXPECT_EQ(service->personalization_prompt(true, true).temperature, 0.7);
  EXPECT_FALSE(service->signed_in_work_schedule());
}

}  // namespace
}  // namespace kv
