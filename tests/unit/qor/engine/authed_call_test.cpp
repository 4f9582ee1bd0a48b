// The refresh rule of account-bound calls, against the real stand-in.
#include "src/qor/engine/authed_call.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "src/qor/client/account_calls.hpp"
#include "tests/support/qor/qor_fixture.hpp"

namespace kv::qor {
namespace {

using test::QorStandin;

class AuthedCallTest : public test::StandinSuite {
 protected:
  // The order matters: the engine is given the path of the session file, so the session has to be
  // written before the engine is built. A test may call this again in mid-run for a clean request
  // log and fresh tokens.
  void SetUp() override {
    standin().reset();
    account = test::put_account(standin(), "ada@example.test", "pw", true, false);
    session = test::signed_in_session(standin(), account);
    home.write_session(session);
    engine = std::make_unique<QorEngine>(home.session_file(), test::test_engine_options());
  }

  // The data-key upload, an account-bound call with a body worth checking.
  std::string upload(const std::string& wrapped = "NEW") {
    // The outcome comes back as text, "ok" or the error's message, so that tables can compare it
    // directly. An exception of another type is not caught here and fails the test.
    try {
      // The token is an argument of the callback rather than a capture, which is what lets the
      // second try carry the renewed one. The body comes from the captured text and so is the same
      // both times.
      authed_call(*engine, [&](const ApiClient& client, const std::string& token) {
        api_store_data_key(client, token, wrapped);
      });
      return "ok";
    } catch (const QorError& e) {
      return e.what();
    }
  }
  Json uploads() const {
    Json out = Json::array();
    for (const Json& r : standin().requests())
      if (r["path"] == "/auth/dek") out.push_back(r);
    return out;
  }

  test::QorHome home;
  test::StandinAccount account;
  QorState session;
  std::unique_ptr<QorEngine> engine;
};

TEST_F(AuthedCallTest, WithoutAnAccessTokenNothingIsSent) {
  // The refresh token stays in place. The call must still stop here: a missing access token means
  // not signed in, not a token to renew.
  engine->update([](Session& s) { s.state.access_token.clear(); });
  EXPECT_EQ(upload(), "尚未登录");
  EXPECT_EQ(standin().count("POST /auth/dek"), 0);
}

TEST_F(AuthedCallTest, ARefusedTokenIsRenewedStoredAndTheCallMadeOnceMore) {
  for (const char* code : {"UNAUTHORIZED", "INVALID_TOKEN"}) {
    // Each code needs its own clean start, otherwise the second round would find two refreshes in
    // the log where it expects one.
    SetUp();
    standin().expire_access_tokens();
    if (std::string(code) == "INVALID_TOKEN")
      standin().fault({{"route", "POST /auth/dek"},
                       {"status", 401},
                       {"body", R"({"error":{"code":"INVALID_TOKEN","message":"x"}})"}});
    EXPECT_EQ(upload(), "ok") << code;
    EXPECT_EQ(standin().count("POST /auth/refresh"), 1) << code;
    Json sent = uploads();
    // Has to be an ASSERT, because the lines below index both entries.
    ASSERT_EQ(sent.size(), 2u) << code;
    const std::string renewed = engine->state().access_token;
    EXPECT_NE(renewed, session.access_token);
    EXPECT_EQ(sent[0]["authorization"], "Bearer " + session.access_token);
    EXPECT_EQ(sent[1]["authorization"], "Bearer " + renewed);
    EXPECT_EQ(sent[1]["body"], sent[0]["body"]);
    // Stored and saved; the refresh token is never renewed by the rule.
    EXPECT_EQ(home.read_session().access_token, renewed);
    EXPECT_EQ(home.read_session().refresh_token, session.refresh_token);
  }
}

TEST_F(AuthedCallTest, OnlyTheTwoExactCodesStartARefresh) {
  // Near misses of the two codes: other case, a longer code with the same beginning, a bare 401.
  // In the last two rows the body holds no error object, so the status line stands in for the code
  // and the raw body for the message; an empty body leaves the space at the end.
  const struct {
    const char* name;
    int status;
    const char* body;
    const char* outcome;
  } cases[] = {
      {"lower case", 401, R"({"error":{"code":"unauthorized","message":"m"}})", "API 错误 [unauthorized] m"},
      {"another code", 403, R"({"error":{"code":"FORBIDDEN","message":"m"}})", "API 错误 [FORBIDDEN] m"},
      {"longer code", 401, R"({"error":{"code":"UNAUTHORIZED_DEVICE","message":"m"}})",
       "API 错误 [UNAUTHORIZED_DEVICE] m"},
      {"401 without a code", 401, "denied", "API 错误 [401 Unauthorized] denied"},
      {"server error", 500, "", "API 错误 [500 Internal Server Error] "},
  };
  for (const auto& c : cases) {
    // One fault serves one row, since no retry follows to use up another. The tokens stay as they
    // were for the next row.
    standin().fault({{"route", "POST /auth/dek"}, {"status", c.status}, {"body", c.body}});
    EXPECT_EQ(upload(), c.outcome) << c.name;
  }
  // Counted once over the whole table, as the log is not reset between rows.
  EXPECT_EQ(standin().count("POST /auth/refresh"), 0);
}

TEST_F(AuthedCallTest, ASecondRefusalIsTheAnswerAfterOneRefresh) {
  // Two faults cover the first try and the retry. A third try would get past them and return "ok",
  // so the error text and the count of 2 together show that the rule stops after one renewal.
  standin().fault({{"route", "POST /auth/dek"},
                   {"times", 2},
                   {"status", 401},
                   {"body", R"({"error":{"code":"UNAUTHORIZED","message":"again"}})"}});
  EXPECT_EQ(upload(), "API 错误 [UNAUTHORIZED] again");
  EXPECT_EQ(standin().count("POST /auth/refresh"), 1);
  EXPECT_EQ(standin().count("POST /auth/dek"), 2);
}

TEST_F(AuthedCallTest, EachWayARefreshFailsIsTheCallsAnswer) {
  // The expected outcome is a beginning, not the whole text: the "not JSON" row goes on with the
  // parser's own words, which the test leaves open.
  const struct {
    const char* name;
    Json fault;
    const char* outcome;
  } cases[] = {
      {"refused", {{"status", 401}, {"body", R"({"error":{"code":"INVALID_REFRESH_TOKEN","message":"gone"}})"}},
       "API 错误 [INVALID_REFRESH_TOKEN] gone"},
      {"no access token", {{"mutate", {{"drop", "access_token"}}}}, "网络错误: 刷新响应缺少令牌"},
      {"token not a string", {{"mutate", {{"set", {{"access_token", 7}}}}}}, "网络错误: 刷新响应缺少令牌"},
      {"not an object", {{"status", 200}, {"body", R"(["at-1"])"}}, "网络错误: 刷新响应缺少令牌"},
      {"not JSON", {{"status", 200}, {"body", "{"}}, "网络错误: 响应解析失败: "},
  };
  for (const auto& c : cases) {
    standin().expire_access_tokens();
    // The table is const, so the route shared by all rows is added to a copy.
    Json fault = c.fault;
    fault["route"] = "POST /auth/refresh";
    standin().fault(fault);
    std::string outcome = upload();
    EXPECT_EQ(outcome.substr(0, std::string(c.outcome).size()), c.outcome) << c.name << ": " << outcome;
    // A failed renewal must leave the old token in place, which also gives the next row the same
    // starting point.
    EXPECT_EQ(engine->state().access_token, session.access_token) << c.name;
  }
}

TEST_F(AuthedCallTest, ARenewedTokenOfAnotherShapeIsStillStoredAlone) {
  standin().expire_access_tokens();
  standin().fault({{"route", "POST /auth/refresh"},
                   {"mutate", {{"set", {{"refresh_token", "rt-new"}, {"access_token", ""}}}}}});
  // An empty token is a token: stored, saved, and sent on the retry.
  EXPECT_EQ(upload(), "API 错误 [INVALID_TOKEN] unknown access token");
  EXPECT_EQ(engine->state().access_token, "");
  EXPECT_EQ(engine->state().refresh_token, session.refresh_token);
  // The empty token is now the stored one, so this call ends at the check for a missing token
  // instead of starting another refresh.
  EXPECT_EQ(upload(), "尚未登录");
}

TEST_F(AuthedCallTest, AnEmptyRefreshTokenIsSentAllTheSame) {
  engine->update([](Session& s) { s.state.refresh_token.clear(); });
  standin().expire_access_tokens();
  EXPECT_EQ(upload(), "API 错误 [INVALID_REFRESH_TOKEN] unknown refresh token");
  // The refresh is the last request in the log because its refusal ends the call without a retry.
  Json refresh = standin().requests().back();
  EXPECT_EQ(refresh["body"], R"({"refresh_token":""})");
}

TEST_F(AuthedCallTest, ARenewedTokenThatCannotBeSavedIsKeptInMemoryAndNotUsed) {
  standin().expire_access_tokens();
  std::filesystem::remove(home.session_file());
  // A folder at the path of the session file makes the save fail while the refresh itself
  // succeeds.
  std::filesystem::create_directories(home.session_file());
  std::string outcome = upload();
  EXPECT_EQ(outcome.rfind("状态文件读写失败: ", 0), 0u) << outcome;
  EXPECT_NE(engine->state().access_token, session.access_token);
  // One upload means the failed save came before the retry and ended the call.
  EXPECT_EQ(uploads().size(), 1u);
}

// The refresh answer arrives after the user signed out: the new token is
// not written into the cleared session, and the call ends with the refusal.
TEST_F(AuthedCallTest, ARenewalForASessionThatEndedMeanwhileIsDropped) {
  standin().expire_access_tokens();
  standin().fault({{"route", "POST /auth/refresh"}, {"hold", "refresh"}});
  auto call = std::async(std::launch::async, [&] { return upload(); });
  while (standin().count("POST /auth/refresh") == 0) std::this_thread::yield();
  // Waiting for the refresh to show up in the log matters: an earlier sign-out would end the call
  // as not signed in. This update must also get through while the call is still waiting for its
  // answer; if the engine were locked during the request, neither side could go on.
  engine->update([&](Session& s) {
    s.state = QorState{};
    s.state.server_url = session.server_url;
  });
  // Must come before call.get(), which would otherwise wait for an answer that is still held.
  standin().release("refresh");
  // The caller gets the first refusal, not a text about the refresh, whose answer was a good one.
  EXPECT_EQ(call.get(), "API 错误 [UNAUTHORIZED] access token expired");
  EXPECT_EQ(engine->state().access_token, "");
  EXPECT_EQ(home.read_session().email, "");
  EXPECT_EQ(uploads().size(), 1u);
}

}  // namespace
}  // namespace kv::qor
