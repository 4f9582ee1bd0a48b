// Choosing the AI service of a review, and the key texts of AI errors.
#include <gtest/gtest.h>

#include "src/ai/review_dispatch.hpp"
#include "tests/standins/provider_standin.hpp"
#include "tests/support/fake_qor.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

class ReviewDispatchTest : public ::testing::Test {
 protected:
  ReviewDispatchTest() {
    fast.limits = {std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)};
  }
  ReviewRequest request(bool official, std::optional<std::string> own_key) {
    return {"openai_compatible", standin.base_url(), own_key, "m", official, "sys", "usr", 0.3};
  }
  // Folds both endings into one string. The "ok: " prefix keeps an empty answer apart from an
  // error key, and an exception other than AiError escapes and fails the test.
  std::string outcome(QorReviewServices* services, const ReviewRequest& r) {
    try {
      return "ok: " + request_ai_review(services, r, fast);
    } catch (const AiError& e) {
      return ai_error_key(e);
    }
  }

  test::ProviderStandin standin;
  test::FakeQor qor;
  http::ClientOptions fast;
  const std::string key = test::ProviderStandin::kKey;
};

TEST_F(ReviewDispatchTest, TheOfficialAnswerIsTakenAsItComes) {
  // An empty answer is still a success: it must not trigger the fallback, although a usable own
  // key is there.
  qor.official_answer = "";
  EXPECT_EQ(outcome(&qor, request(true, key)), "ok: ");
  EXPECT_EQ(qor.last_system, "sys");
  EXPECT_EQ(qor.last_user, "usr");
  EXPECT_EQ(qor.last_temperature, 0.3);
  EXPECT_EQ(standin.request_count(), 0u);
}

TEST_F(ReviewDispatchTest, AnyOfficialFailureFallsBackToTheOwnKey) {
  const std::vector<OfficialAiError> failures = {
      OfficialAiError::api("AI_QUOTA_EXCEEDED", "quota"), OfficialAiError::api("AI_DISABLED", "off"),
      OfficialAiError::not_logged_in(),
      OfficialAiError(OfficialAiError::Kind::Other, "网络错误: timed out")};
  for (const OfficialAiError& failure : failures) {
    qor.official_error = failure;
    EXPECT_EQ(outcome(&qor, request(true, key)), "ok: stand-in answer") << failure.what();
    // The own provider's error replaces the official one, so the page sees the rejected key and
    // not, say, the used quota.
    EXPECT_EQ(outcome(&qor, request(true, std::string("sk-wrong"))), "ai.unauthorized");
  }
  // Four failures with two requests each make 8. The rejected key counts too, and each dispatch
  // sends exactly one request, without a retry.
  EXPECT_EQ(standin.request_count(), 8u);
}

TEST_F(ReviewDispatchTest, OfficialFailuresWithoutAnOwnKey) {
  struct Case {
    OfficialAiError error;
    const char* text;
  };
  // Only the exact codes get a key of their own. Lower case or a trailing blank falls through to
  // "ai.request: " with the full message.
  const Case cases[] = {
      {OfficialAiError::api("AI_QUOTA_EXCEEDED", "daily quota used"), "ai.ai_quota_exceeded"},
      {OfficialAiError::api("AI_DISABLED", "switched off"), "ai.ai_disabled"},
      {OfficialAiError::not_logged_in(), "ai.not_logged_in"},
      {OfficialAiError::api("ai_quota_exceeded", "lower"), "ai.request: API 错误 [ai_quota_exceeded] lower"},
      {OfficialAiError::api("AI_DISABLED ", "blank"), "ai.request: API 错误 [AI_DISABLED ] blank"},
      {OfficialAiError(OfficialAiError::Kind::Other, "网络错误: reset"), "ai.request: 网络错误: reset"},
  };
  for (const Case& c : cases) {
    qor.official_error = c.error;
    EXPECT_EQ(outcome(&qor, request(true, std::nullopt)), c.text);
  }
  // A null service pointer with the switch on is reported as a state error, not dereferenced.
  EXPECT_EQ(outcome(nullptr, request(true, std::nullopt)), "ai.request: 状态错误: Qor 组件未初始化");
  EXPECT_EQ(standin.request_count(), 0u);
}

TEST_F(ReviewDispatchTest, WithTheSwitchOffOnlyTheOwnProviderIsAsked) {
  EXPECT_EQ(outcome(&qor, request(false, std::nullopt)), "ai.ai_not_configured");
  EXPECT_EQ(outcome(nullptr, request(false, std::nullopt)), "ai.ai_not_configured");
  EXPECT_EQ(standin.request_count(), 0u);
  EXPECT_EQ(outcome(&qor, request(false, key)), "ok: stand-in answer");
  // The counter runs over the whole test, so it also covers the request without a key above.
  EXPECT_EQ(qor.official_calls, 0);
  EXPECT_EQ(standin.request_count(), 1u);
}

TEST(AiErrorKey, TextsSentToThePage) {
  EXPECT_EQ(ai_error_key(AiError::no_api_key()), "ai.no_api_key");
  EXPECT_EQ(ai_error_key(AiError::empty_period()), "ai.empty_period");
  EXPECT_EQ(ai_error_key(AiError::project_not_found()), "ai.project_not_found");
  EXPECT_EQ(ai_error_key(AiError::log_not_found()), "ai.log_not_found");
  // An empty detail still leaves the colon and the blank after the key.
  EXPECT_EQ(ai_error_key(AiError::request("")), "ai.request: ");
  EXPECT_EQ(ai_error_key(AiError::request("HTTP 500 Internal Server Error: x")),
            "ai.request: HTTP 500 Internal Server Error: x");
  // A message passes through without a prefix, so its text must already be a complete key.
  EXPECT_EQ(ai_error_key(AiError::message("ai.not_logged_in")), "ai.not_logged_in");
  EXPECT_EQ(ai_error_key(AiError::unauthorized()), "ai.unauthorized");
  EXPECT_EQ(ai_error_key(AiError::insufficient_balance()), "ai.insufficient_balance");
  EXPECT_EQ(ai_error_key(AiError::invalid_response()), "ai.invalid_response");
  EXPECT_EQ(ai_error_key(AiError::io("No such file or directory")), "ai.io: No such file or directory");
  EXPECT_EQ(ai_error_key(AiError::sqlite("disk I/O error")), "ai.sqlite: disk I/O error");
}

}  // namespace
}  // namespace kv
