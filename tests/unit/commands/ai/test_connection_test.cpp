// test_deepseek_connection against the provider stand-in.
#include <gtest/gtest.h>

#include "src/commands/ai/test_connection.hpp"
#include "tests/unit/commands/ai/review_fixture.hpp"

namespace kv {
namespace {

using Mode = test::ProviderStandin::Mode;

// Runs the connection check with the fixture's database and limits, where the only thing to
// observe is a returned text or an error.
class TestConnectionTest : public test::ReviewFixture {
 protected:
  // Folds both outcomes into one string: the success text, or the key the error maps to. Tests can
  // then compare either with a single check.
  std::string check() {
    try {
      return test_deepseek_connection(db, fast);
    } catch (const AiError& e) {
      return ai_error_key(e);
    }
  }
};

// The missing key must be noticed before the network is used, hence the request count of zero.
TEST_F(TestConnectionTest, WithoutAKeyNothingIsSent) {
  configure("openai_compatible", std::nullopt);
  EXPECT_EQ(check(), "ai.no_api_key");
  EXPECT_EQ(standin.request_count(), 0u);
}

TEST_F(TestConnectionTest, ProbesBothProvidersWithTheFixedTexts) {
  configure("openai_compatible");
  // An arbitrary answer: the check reports its own fixed text and doesn't pass on what the
  // provider said.
  standin.set_answer("whatever the provider says");
  EXPECT_EQ(check(), "连接成功，API 可用");
  EXPECT_EQ(standin.last_request().target, "/v1/chat/completions");
  EXPECT_EQ(standin.last_request().body,
            "{\"model\":\"deepseek-chat\",\"messages\":[{\"role\":\"system\",\"content\":"
            "\"你是一个连通性测试助手。\"},{\"role\":\"user\",\"content\":\"请只回复两个字：正常\"}],"
            "\"stream\":false,\"temperature\":0.7}");

  // A second call replaces the provider setting while the address stays the same. The path and the
  // body format must follow the provider.
  configure("anthropic");
  EXPECT_EQ(check(), "连接成功，API 可用");
  EXPECT_EQ(standin.last_request().target, "/v1/messages");
  EXPECT_EQ(standin.last_request().body,
            "{\"max_tokens\":4096,\"messages\":[{\"content\":\"请只回复两个字：正常\",\"role\":\"user\"}],"
            "\"model\":\"deepseek-chat\",\"system\":\"你是一个连通性测试助手。\",\"temperature\":0.7}");
}

TEST_F(TestConnectionTest, ProviderFailuresKeepTheirKeys) {
  configure("openai_compatible", std::string("sk-wrong"));
  EXPECT_EQ(check(), "ai.unauthorized");
  // Restores the accepted key, so the failures that follow come from the chosen mode.
  configure();
  standin.set_mode(Mode::TooManyRequests);
  EXPECT_EQ(check(),
            "ai.request: HTTP 429 Too Many Requests: "
            "{\"error\":{\"message\":\"Rate limit reached\",\"type\":\"rate_limit\"}}");
  standin.set_mode(Mode::EmptyAnswer);
  EXPECT_EQ(check(), "ai.invalid_response");
  standin.set_mode(Mode::StalledBody);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(check(),
            "ai.request: 解析响应失败: operation timed out: response body not complete within 1500 ms");
  // A loose upper bound, well above the 1.5 second limit, so that a slow machine doesn't fail the
  // test but a hang does.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kv
