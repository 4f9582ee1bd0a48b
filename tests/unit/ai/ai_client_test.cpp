// The own-provider chat request against the loopback provider stand-in.
#include <gtest/gtest.h>

#include "src/ai/ai_client.hpp"
#include "tests/standins/provider_standin.hpp"

namespace kv {
namespace {

using namespace std::chrono_literals;
using Mode = test::ProviderStandin::Mode;

// Short waits keep the time-out tests quick. The 800 ms also appear in the error texts those tests
// expect, so the two must change together.
http::ClientOptions short_limits() {
  http::ClientOptions o;
  o.limits.head = 800ms;
  o.limits.body = 800ms;
  return o;
}

class AiClientTest : public ::testing::Test {
 protected:
  AiChatInput input(const std::string& provider, double temperature = 0.7) {
    return {provider, standin.base_url(), test::ProviderStandin::kKey, "deepseek-chat",
            "sys \"prompt\"\nline", "用户 message\t\x01", temperature};
  }
  // The key text of the failure, or "ok: answer".
  std::string outcome(const AiChatInput& in, const http::ClientOptions& options = short_limits()) {
    // Only AiError is turned into text. An exception of another type leaves this function and
    // fails the test, so a transport error that was not converted would be noticed.
    try {
      return "ok: " + ai_chat_request(in, options);
    } catch (const AiError& e) {
      return ai_error_key(e);
    }
  }
  // Sets the mode as well as the reply, so it replaces a mode chosen earlier in the same test. The
  // reply stays in force for later requests until it is changed.
  void answer_raw(int status, std::string body) {
    standin.set_mode(Mode::Raw);
    standin.set_raw({status, {{"Content-Type", "application/json"}}, std::move(body), {}, false});
  }

  test::ProviderStandin standin;
};

// The blanks around the answer must survive, as the text is handed on untrimmed.
TEST_F(AiClientTest, ChatCompletionsRequestIsExact) {
  standin.set_answer("  two blanks around  ");
  AiChatInput in = input("openai_compatible", 1.5);
  // Trailing slashes are removed before the path is appended; otherwise the target would contain a
  // run of slashes.
  in.base_url += "///";
  EXPECT_EQ(outcome(in), "ok:   two blanks around  ");
  test::ReceivedRequest req = standin.last_request();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/chat/completions");
  EXPECT_EQ(req.header("Authorization"), "Bearer sk-standin-key");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_FALSE(req.header("x-api-key").has_value());
  // The body is compared as text, so the order of the members counts too. The temperature of 1.5
  // goes out unchanged here, unlike in the messages request.
  EXPECT_EQ(req.body,
            "{\"model\":\"deepseek-chat\",\"messages\":[{\"role\":\"system\",\"content\":"
            "\"sys \\\"prompt\\\"\\nline\"},{\"role\":\"user\",\"content\":\"用户 message\\t\\u0001\"}],"
            "\"stream\":false,\"temperature\":1.5}");
}

TEST_F(AiClientTest, MessagesRequestIsExactAndClampsTheTemperature) {
  standin.set_answer("回答");
  // The messages request limits the temperature to 1.0, so 1.5 is lowered to that.
  EXPECT_EQ(outcome(input("anthropic", 1.5)), "ok: 回答");
  test::ReceivedRequest req = standin.last_request();
  EXPECT_EQ(req.target, "/v1/messages");
  EXPECT_EQ(req.header("x-api-key"), "sk-standin-key");
  EXPECT_EQ(req.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_FALSE(req.header("Authorization").has_value());
  // This body has its members in alphabetical order, and the system prompt is a member of its own
  // instead of a first message.
  EXPECT_EQ(req.body,
            "{\"max_tokens\":4096,\"messages\":[{\"content\":\"用户 message\\t\\u0001\",\"role\":\"user\"}],"
            "\"model\":\"deepseek-chat\",\"system\":\"sys \\\"prompt\\\"\\nline\",\"temperature\":1.0}");

  outcome(input("anthropic", 0.7));
  // The closing brace is part of the search text, so a longer number such as 0.70000001 would not
  // match.
  EXPECT_NE(standin.last_request().body.find("\"temperature\":0.7}"), std::string::npos);
  outcome(input("anthropic", 0.0));
  EXPECT_NE(standin.last_request().body.find("\"temperature\":0.0}"), std::string::npos);
}

TEST_F(AiClientTest, OnlyTheExactProviderTextSelectsTheMessagesApi) {
  // The provider text is compared as it stands. A capital letter, a trailing blank or an empty
  // string all lead to the chat-completions request.
  for (const char* provider : {"Anthropic", "anthropic ", "openai_compatible", "kelvarion", ""}) {
    EXPECT_EQ(outcome(input(provider)), "ok: stand-in answer") << provider;
    EXPECT_EQ(standin.last_request().target, "/v1/chat/completions") << provider;
  }
}

TEST_F(AiClientTest, UnusableBaseUrlsFailBeforeSending) {
  // The four cases are an empty base, one that is empty once its slash is removed, one without a
  // scheme and one with a scheme other than HTTP.
  for (const char* base : {"", "/", "127.0.0.1:1/v1", "ftp://127.0.0.1/v1"}) {
    AiChatInput in = input("openai_compatible");
    in.base_url = base;
    // rfind with position 0 asks whether the text begins with the prefix. The wording after the
    // prefix is left open.
    EXPECT_EQ(outcome(in).rfind("ai.request: ", 0), 0u) << base;
  }
  EXPECT_EQ(standin.request_count(), 0u);
}

TEST_F(AiClientTest, AKeyThatIsNotAHeaderValueIsARequestError) {
  AiChatInput in = input("anthropic");
  // A line break would end the header line early, so the key is refused before a connection is
  // used. The message names the header and leaves out the key, which keeps the key out of whatever
  // displays the error.
  in.api_key = "sk-\nbroken";
  EXPECT_EQ(outcome(in), "ai.request: invalid header value for `x-api-key`");
  in.provider = "openai_compatible";
  EXPECT_EQ(outcome(in), "ai.request: invalid header value for `Authorization`");
  EXPECT_EQ(standin.request_count(), 0u);
}

TEST_F(AiClientTest, StatusFailures) {
  // A rejected key must give the same error key for both request formats, although they send it in
  // different headers.
  AiChatInput wrong_key = input("openai_compatible");
  wrong_key.api_key = "sk-wrong";
  EXPECT_EQ(outcome(wrong_key), "ai.unauthorized");
  wrong_key.provider = "anthropic";
  EXPECT_EQ(outcome(wrong_key), "ai.unauthorized");

  standin.set_mode(Mode::InsufficientBalance);
  EXPECT_EQ(outcome(input("openai_compatible")), "ai.insufficient_balance");
  EXPECT_EQ(outcome(input("anthropic")), "ai.insufficient_balance");

  standin.set_mode(Mode::TooManyRequests);
  // An error body is cut to 200 characters before it goes into the message.
  standin.set_error_body(std::string(1000, 'r'));
  EXPECT_EQ(outcome(input("openai_compatible")),
            "ai.request: HTTP 429 Too Many Requests: " + std::string(200, 'r'));
  // Each of these characters takes three bytes in UTF-8, so 200 of them are 600 bytes. A cut after
  // 200 bytes would keep 66 characters and break the next one.
  std::string han;
  for (int i = 0; i < 300; ++i) han += "限";
  standin.set_error_body(han);
  EXPECT_EQ(outcome(input("anthropic")),
            "ai.request: HTTP 429 Too Many Requests: " + han.substr(0, 200 * 3));

  answer_raw(500, "oops");
  EXPECT_EQ(outcome(input("openai_compatible")), "ai.request: HTTP 500 Internal Server Error: oops");
  // The bytes \xff and \xfe become one replacement character each. The last two bytes begin a
  // three-byte character that is not completed, and together they become one more.
  answer_raw(503, "\xff\xfe down \xe4\xb8");  // broken UTF-8 is replaced, not dropped
  EXPECT_EQ(outcome(input("openai_compatible")),
            "ai.request: HTTP 503 Service Unavailable: \uFFFD\uFFFD down \uFFFD");
  // A status without a known reason phrase still gets text in its place, and the empty body leaves
  // the message ending in a colon and a blank.
  answer_raw(599, "");
  EXPECT_EQ(outcome(input("openai_compatible")), "ai.request: HTTP 599 <unknown status code>: ");
  // A 401 or 402 wins whatever the body says.
  answer_raw(402, R"({"choices":[{"message":{"content":"fine"}}]})");
  EXPECT_EQ(outcome(input("openai_compatible")), "ai.insufficient_balance");
}

TEST_F(AiClientTest, BodiesThatDoNotParse) {
  // A body that cannot be understood is an ai.request error with a parsing prefix.
  // ai.invalid_response, in the next test, is kept for replies that were read but hold no answer.
  standin.set_mode(Mode::NotJson);
  for (const char* provider : {"openai_compatible", "anthropic"})
    EXPECT_EQ(outcome(input(provider)).rfind("ai.request: 解析响应失败: ", 0), 0u) << provider;

  // These are well-formed JSON of the wrong shape. The third shows that every entry of choices is
  // checked: the first holds a usable answer, yet the second has no message and the whole reply
  // fails.
  for (const char* body : {R"({"choices":[{"message":{"content":"a"}}],"choices":[]})",
                           R"({"choices":[{"message":{"content":5}}]})",
                           R"({"choices":[{"message":{"content":"a"}},{"nomessage":1}]})",
                           R"({"data":[]})", R"([1,2])", R"({"choices":{}})"}) {
    answer_raw(200, body);
    EXPECT_EQ(outcome(input("openai_compatible")).rfind("ai.request: 解析响应失败: ", 0), 0u) << body;
  }
}

TEST_F(AiClientTest, ParsedButNoUsableAnswer) {
  standin.set_mode(Mode::EmptyAnswer);
  EXPECT_EQ(outcome(input("openai_compatible")), "ai.invalid_response");
  EXPECT_EQ(outcome(input("anthropic")), "ai.invalid_response");

  // Missing, null and blank content all count as no answer. The last body shows that blank
  // includes the ideographic space U+3000 and not just ASCII whitespace.
  for (const char* body : {R"({"choices":[]})", R"({"choices":[{"message":{"content":null}}]})",
                           R"({"choices":[{"message":{}}]})",
                           R"({"choices":[{"message":{"content":"   "}}]})",
                           "{\"choices\":[{\"message\":{\"content\":\"\\u3000\\n\"}}]}"}) {
    answer_raw(200, body);
    EXPECT_EQ(outcome(input("openai_compatible")), "ai.invalid_response") << body;
  }
  // The messages reader is more lenient about shape: a wrong type or a missing member gives
  // ai.invalid_response, where the chat-completions reader reports a parsing error. In the fourth
  // body the text comes in the second block and is not looked for.
  for (const char* body : {R"({"content":[]})", R"({"content":"text"})", R"({"other":1})",
                           R"({"content":[{"type":"image"},{"type":"text","text":"late"}]})",
                           R"({"content":[{"text":5}]})", R"({"content":[{"text":"  "}]})", "[]"}) {
    answer_raw(200, body);
    EXPECT_EQ(outcome(input("anthropic")), "ai.invalid_response") << body;
  }
}

TEST_F(AiClientTest, ExtraMembersAreIgnored) {
  // The second choice has null content, which is allowed because the answer is taken from the
  // first.
  answer_raw(200, R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":"ok","x":[1]},)"
                  R"("logprobs":null},{"message":{"content":null}}],"usage":{"total_tokens":3}})");
  EXPECT_EQ(outcome(input("openai_compatible")), "ok: ok");
}

// Providers may repeat members the reader passes over; in a chat-completions
// reply a repeat of a member it reads leaves the answer ambiguous and makes
// the body unreadable.
TEST_F(AiClientTest, OnlyRepeatsOfTheMembersReadMakeABodyUnreadable) {
  // The backquoted name of the repeated member follows this prefix. Equal copies are refused as
  // well: two content members that both say "ok" still fail, and so does a repeat in a choice that
  // does not supply the answer.
  const std::string unreadable = "ai.request: 解析响应失败: duplicate field ";
  struct Case {
    const char* provider;
    const char* body;
    std::string outcome;
  } cases[] = {
      {"openai_compatible",
       R"({"choices":[{"message":{"content":"ok"}}],"usage":{"total_tokens":1},"usage":{"total_tokens":2}})",
       "ok: ok"},
      {"openai_compatible", R"({"id":"a","id":"a","choices":[{"index":0,"index":1,"message":{"content":"ok"}}]})",
       "ok: ok"},
      {"openai_compatible", R"({"choices":[{"message":{"role":"assistant","role":"user","content":"ok"}}]})",
       "ok: ok"},
      // The names the reader looks for, repeated inside members it skips.
      {"openai_compatible",
       R"({"choices":[{"message":{"content":"ok"}}],"usage":{"choices":1,"choices":2},"x":[{"message":1,"message":2}]})",
       "ok: ok"},
      {"openai_compatible", R"({"choices":[{"message":{"content":"ok"}}],"choices":[{"message":{"content":"ok"}}]})",
       unreadable + "`choices`"},
      {"openai_compatible", R"({"choices":[{"message":{"content":"ok"}},{"message":{},"message":{}}]})",
       unreadable + "`message`"},
      {"openai_compatible", R"({"choices":[{"message":{"content":"ok","content":"ok"}}]})",
       unreadable + "`content`"},
      {"anthropic",
       R"({"content":[{"type":"text","text":"ok"}],"usage":{"input_tokens":1},"usage":{"input_tokens":2}})",
       "ok: ok"},
      {"anthropic", R"({"id":"a","id":"b","content":[{"type":"text","type":"text","text":"ok"}]})", "ok: ok"},
      // Only the first content block is read.
      {"anthropic", R"({"content":[{"text":"ok"},{"text":"a","text":"b"}]})", "ok: ok"},
      {"anthropic", R"({"usage":{"content":1,"content":2},"content":[{"text":"ok"}]})", "ok: ok"},
      // A messages reply has no rule against repeats: the last copy counts.
      {"anthropic", R"({"content":[{"text":"first"}],"content":[{"text":"second"}]})", "ok: second"},
      {"anthropic", R"({"content":[{"text":"first","text":"second"}]})", "ok: second"},
  };
  for (const Case& c : cases) {
    answer_raw(200, c.body);
    EXPECT_EQ(outcome(input(c.provider)), c.outcome) << c.provider << " " << c.body;
  }
}

TEST_F(AiClientTest, TimeOutsEndTheRequestWellWithinTheLimits) {
  standin.set_mode(Mode::SlowHead);
  // The delay is far longer than the limits, so an early end can only come from the client's own
  // deadline.
  standin.set_delay(20s);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(input("openai_compatible")),
            "ai.request: operation timed out: no response head within 800 ms");
  standin.set_mode(Mode::StalledBody);
  // The head has arrived by now, so the failure falls in reading the response and carries the
  // parsing prefix that the head time-out above lacks.
  EXPECT_EQ(outcome(input("anthropic")),
            "ai.request: 解析响应失败: operation timed out: response body not complete within 800 ms");
  // Two waits of 800 ms come to about 1.6 s. The bound leaves room for a slow machine and is still
  // well below the 20 s delay.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
}

TEST_F(AiClientTest, AnAnswerOfSixteenMebibytesIsReadAndOneByteMoreIsNot) {
  const std::string open = R"({"choices":[{"message":{"content":")", close = R"("}}]})";
  // The size limit applies to the whole body, so the JSON around the answer is subtracted to make
  // the total exactly 16 MiB.
  std::string answer((16u << 20) - open.size() - close.size(), 'a');
  answer_raw(200, open + answer + close);
  // Sixteen mebibytes over loopback can take longer than the short limits on
  // a busy machine; the size limit is what this case is about.
  std::string got = outcome(input("openai_compatible"), own_provider_client_options());
  // The four extra characters are the "ok: " that outcome puts in front.
  EXPECT_EQ(got.size(), answer.size() + 4);
  // EXPECT_TRUE with a short excerpt keeps a failure from printing two strings of 16 MiB each.
  EXPECT_TRUE(got == "ok: " + answer) << got.substr(0, 100);

  answer_raw(200, open + answer + "a" + close);
  EXPECT_EQ(outcome(input("openai_compatible"), own_provider_client_options()),
            "ai.request: 解析响应失败: response body larger than 16 MiB");
}

TEST(AiClientReplySize, HugeRepliesFailWithoutBeingReadAndErrorBodiesAreCut) {
  constexpr uint64_t kGiB = 1ull << 30;
  // A client that kept reading would meet the body deadline first, a
  // different error; the deadline is short so that it could not read for long.
  http::ClientOptions options = short_limits();
  options.limits.body = 2s;
  struct Case {
    test::FillerResponse reply;
    std::string outcome;
  };
  const std::string too_large = "ai.request: 解析响应失败: response body larger than 16 MiB";
  // A failed status is reported as such even when its body is huge or endless: the first 200
  // characters are enough for the message, so the rest need not be read.
  const std::string cut_500 = "ai.request: HTTP 500 Internal Server Error: " + std::string(200, 'x');
  const Case cases[] = {
      {{200, kGiB, true}, too_large},
      {{200, kGiB, false}, too_large},
      {{200, test::FillerResponse::kEndless, false}, too_large},
      {{500, kGiB, true}, cut_500},
      {{500, test::FillerResponse::kEndless, false}, cut_500},
  };
  // Each case has its own server, so the byte count below belongs to one request. Its bound of 64
  // MiB is far below the 1 GiB on offer, so a client that went on reading would exceed it.
  for (const Case& c : cases) {
    test::LoopbackServer server(c.reply);
    AiChatInput in{"openai_compatible", server.origin() + "/v1", "key", "m", "s", "u", 0.5};
    try {
      ai_chat_request(in, options);
      ADD_FAILURE() << "no failure for " << c.reply.status;
    } catch (const AiError& e) {
      EXPECT_EQ(ai_error_key(e), c.outcome) << c.reply.status << " " << c.reply.size;
    }
    // What the server could push into the connection's buffers, no more.
    EXPECT_LT(server.filler_bytes_sent(), 64u << 20);
  }
}

// The other tests mostly use short limits, so the waits used for real requests are fixed here.
TEST(AiClientLimits, OwnProviderWaitsNinetySecondsForHeadAndBody) {
  http::ClientOptions o = own_provider_client_options();
  EXPECT_EQ(o.limits.head, std::chrono::seconds(90));
  EXPECT_EQ(o.limits.body, std::chrono::seconds(90));
}

}  // namespace
}  // namespace kv
