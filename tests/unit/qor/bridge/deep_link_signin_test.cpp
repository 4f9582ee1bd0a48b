// Sign-in handed over from the web site, against the real stand-in: the
// token rule, the exchange and its events, and the page's answer.
#include "src/qor/bridge/deep_link_signin.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "src/qor/bridge/qor_bridge.hpp"
#include "src/router/managed_state.hpp"
#include "tests/support/qor/qor_fixture.hpp"

namespace kv::qor {
namespace {

using test::QorStandin;

// The token is whatever follows the first "tt=" up to the next "tt=", with blanks trimmed at both
// ends. In "tt=one&tt=two" the second "tt=" ends the piece, which leaves "one&", while a lone "&"
// ends nothing, so "abc&lang=en" stays whole. The search knows no parameter names ("att=x" gives
// "x"), minds the case and does not decode "%20".
TEST(TransferToken, IsCutFromTheLinkByTheFirstTtAlone) {
  const struct {
    const char* url;
    // No value means the link carries no token; a piece that is empty after trimming counts as
    // none.
    std::optional<std::string> token;
  } rows[] = {
      {"kelvarion://signin?tt=abc", "abc"},
      {"kelvarion://signin?tt=abc&lang=en", "abc&lang=en"},
      {"kelvarion://signin?tt=one&tt=two", "one&"},
      {"kelvarion://signin?tt=  spaced \t", "spaced"},
      {"kelvarion://signin?tt=a%20b", "a%20b"},
      {"kelvarion://signin?att=x", "x"},
      {"kelvarion://signin?TT=abc", std::nullopt},
      {"kelvarion://signin?tt=", std::nullopt},
      {"kelvarion://signin?tt=   ", std::nullopt},
      {"kelvarion://", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(transfer_token(row.url), row.token) << row.url;
}

// The link handler only queues the exchange through the Post it is given; a link without a token
// must not even queue a job.
TEST(SignInLink, OnlyALinkWithATokenStartsAnExchange) {
  // No bridge is ever put into this state, so the queued job has to cope with finding none when it
  // runs.
  ManagedState state;
  std::vector<std::function<void()>> posted;
  const Post post = [&](std::function<void()> job) { posted.push_back(std::move(job)); };
  handle_signin_link(state, post, "kelvarion://signin?tt=");
  handle_signin_link(state, post, "kelvarion://signin");
  EXPECT_TRUE(posted.empty());
  handle_signin_link(state, post, "kelvarion://signin?tt=x");
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();  // without the engine: nothing to do, nothing sent
}

class DeepLinkSignInTest : public test::StandinSuite {
 protected:
  // Ada has an end-to-end key and Bob has none, so after a web sign-in Ada's session is still
  // locked while Bob's is unlocked at once.
  void SetUp() override {
    standin().reset();
    ada = test::put_account(standin(), "ada@example.test", "pw");
    bob = test::put_account(standin(), "bob@example.test", "pw2", false);
  }

  // Can be called again within one test: each call writes the session file first and then builds a
  // new engine and bridge on it, so anything waiting in the old bridge is gone. The app is not
  // renewed, so its recorded events add up across calls.
  void start(QorState session) {
    if (session.server_url.empty()) session.server_url = standin().base_url();
    home.write_session(session);
    bridge = std::make_unique<QorBridge>(
        app, std::make_unique<QorEngine>(home.session_file(), test::test_engine_options()), HostCallbacks{});
  }
  void start_signed_out() { start(QorState{}); }
  static std::string mint(const std::string& email) {
    return standin().control("POST", "/_standin/transfer-token", {{"email", email}})["token"];
  }
  // Sign-in events alone, oldest first, as text. Keys come out sorted, so a whole payload can be
  // compared with a literal.
  std::vector<std::string> payloads() const {
    std::vector<std::string> out;
    for (const auto& [name, payload] : app.events())
      if (name == kSignInStateEvent) out.push_back(payload.dump());
    return out;
  }
  // Returns the error's text, or "succeeded" when nothing was thrown, so that an unexpected
  // success shows up as a plain mismatch in the comparison.
  std::string confirm_failure(bool accept) {
    try {
      confirm_signin(*bridge, accept);
      return "succeeded";
    } catch (const QorError& e) {
      return e.what();
    }
  }
  QorEngine& engine() { return bridge->engine(); }

  // The bridge refers to the app and its engine works on a file of this home, so both are declared
  // before it and are destroyed after it.
  test::QorHome home;
  test::FakeApp app;
  std::unique_ptr<QorBridge> bridge;
  test::StandinAccount ada, bob;
};

TEST_F(DeepLinkSignInTest, TheReceivedSessionWaitsForThePageAndIsStoredWhenItAgrees) {
  start_signed_out();
  signin_exchange_task(*bridge, mint("ada@example.test"));
  EXPECT_EQ(payloads(), (std::vector<std::string>{R"({"phase":"start"})",
                                                  R"({"email":"ada@example.test","phase":"confirm"})"}));
  // Nothing is replaced before the answer; the status names the waiting
  // account, in its place among the sorted keys.
  EXPECT_EQ(engine().state().email, "");
  // The status is built by hand, without the waiting account, to show that with_pending_signin
  // adds just that one member and leaves the others as they were.
  const Json status = with_pending_signin(
      Json{{"deviceId", ""}, {"e2e", false}, {"email", nullptr}, {"loggedIn", false}, {"qorBuild", true}},
      bridge->pending_signin());
  EXPECT_EQ(status.dump(),
            R"({"deviceId":"","e2e":false,"email":null,"loggedIn":false,"pendingSignIn":"ada@example.test",)"
            R"("qorBuild":true})");

  confirm_signin(*bridge, true);
  EXPECT_EQ(payloads().back(), R"({"phase":"ok"})");
  // Read back from the file rather than the engine, which shows that accepting also stored the
  // session.
  const QorState saved = home.read_session();
  EXPECT_EQ(saved.email, "ada@example.test");
  EXPECT_EQ(saved.auth_key, ada.auth_key);
  EXPECT_EQ(saved.wrapped_dek_kek, ada.wrapped_dek_kek);
  EXPECT_EQ(saved.server_url, standin().base_url());
  EXPECT_EQ(saved.device_id, engine().device_id());
  EXPECT_TRUE(saved.e2e);
  EXPECT_TRUE(engine().status().logged_in);
  EXPECT_FALSE(engine().status().unlocked);  // the password opens the key later
  EXPECT_FALSE(bridge->pending_signin().email());

  // The exchange is still the last request after the confirmation: the answer is handled locally,
  // without another call to the service.
  const Json sent = standin().requests().back();
  EXPECT_EQ(sent["path"], "/auth/exchange");
  // The transfer token in the body is the only proof of identity here; no bearer token goes along.
  EXPECT_TRUE(sent["authorization"].is_null());
  EXPECT_EQ(parse_json(sent["body"].get<std::string>())["device_id"], engine().device_id());
}

TEST_F(DeepLinkSignInTest, TheSessionsOwnDeviceIdIsSentAndKept) {
  QorState s;
  // A session may have a device id with nobody signed in. The exchange must send that id and
  // storing the new session must not replace it, or the service would list the same machine as
  // another device.
  s.device_id = "dev-kept";
  start(s);
  signin_exchange_task(*bridge, mint("bob@example.test"));
  confirm_signin(*bridge, true);
  EXPECT_EQ(home.read_session().device_id, "dev-kept");
  EXPECT_TRUE(engine().status().unlocked);  // no end-to-end key to open
  EXPECT_EQ(standin().state()["devices"]["bob@example.test"]["dev-kept"]["platform"], "desktop");
}

// Declining drops the waiting session and touches nothing else: the comparison covers the whole
// stored session, tokens included.
TEST_F(DeepLinkSignInTest, DecliningKeepsTheSignedInAccount) {
  const QorState ada_session = test::signed_in_session(standin(), ada);
  start(ada_session);
  signin_exchange_task(*bridge, mint("bob@example.test"));
  EXPECT_EQ(payloads().back(), R"({"email":"bob@example.test","phase":"confirm"})");
  confirm_signin(*bridge, false);
  EXPECT_EQ(home.read_session(), ada_session);
  EXPECT_FALSE(bridge->pending_signin().email());
  // Nothing waits any more: a late "yes" stores nothing.
  EXPECT_EQ(confirm_failure(true), "状态错误: 没有等待确认的网页登录");
  EXPECT_EQ(home.read_session(), ada_session);
}

// An answer counts only for the session that was current when the exchange was made. If account or
// server has changed since, confirming throws, reports "fail" to the page and leaves the changed
// session as it is.
TEST_F(DeepLinkSignInTest, AnswerForASessionThatChangedMeanwhileIsDropped) {
  const QorState ada_session = test::signed_in_session(standin(), ada);
  // Each change alters one thing the check must notice. Signing out keeps server and device id, so
  // there the account alone differs.
  const std::vector<std::pair<const char*, std::function<void(QorState&)>>> changes = {
      {"signed out",
       [](QorState& s) {
         QorState out;
         out.server_url = s.server_url;
         out.device_id = s.device_id;
         s = out;
       }},
      {"another account", [](QorState& s) { s.email = "carol@example.test"; }},
      {"another server", [](QorState& s) { s.server_url = "http://127.0.0.1:1"; }},
  };
  for (const auto& [name, change] : changes) {
    // Every row begins again from Ada's stored session with nothing waiting.
    start(ada_session);
    signin_exchange_task(*bridge, mint("bob@example.test"));
    engine().update([&](Session& session) { change(session.state); });
    // Taken after the change and before the answer; the file must still hold exactly this
    // afterwards, neither Bob's session nor Ada's former one.
    const QorState changed = engine().state();
    EXPECT_EQ(confirm_failure(true), "状态错误: 会话已变化，网页登录未保存，请重新打开登录链接") << name;
    EXPECT_EQ(home.read_session(), changed) << name;
    EXPECT_EQ(parse_json(payloads().back())["phase"], "fail") << name;
  }
}

TEST_F(DeepLinkSignInTest, AUsedTokenFailsWithTheServicesText) {
  start_signed_out();
  const std::string token = mint("ada@example.test");
  signin_exchange_task(*bridge, token);
  // Declining does not give the token back: the service spent it at the exchange, so the second
  // try below is refused.
  confirm_signin(*bridge, false);
  signin_exchange_task(*bridge, token);
  EXPECT_EQ(payloads().back(),
            R"({"error":"API 错误 [INVALID_TRANSFER_TOKEN] transfer token unknown or used","phase":"fail"})");
  // A refused exchange is final; it must not be mistaken for an expired access token and set off a
  // renewal.
  EXPECT_EQ(standin().count("POST /auth/refresh"), 0);
  EXPECT_FALSE(bridge->pending_signin().email());
  EXPECT_EQ(engine().state().email, "");
}

// A link that starts the program is answered before the page listens.
TEST_F(DeepLinkSignInTest, AnOutcomeNoPageHeardIsKeptUntilThePageTakesIt) {
  const std::string used_link =
      R"({"error":"API 错误 [INVALID_TRANSFER_TOKEN] transfer token unknown or used","phase":"fail"})";
  start_signed_out();
  const std::string token = mint("ada@example.test");
  signin_exchange_task(*bridge, token);
  confirm_signin(*bridge, false);

  // From here on events reach nobody and are not recorded either, which the count at the end
  // relies on.
  app.page_listens = false;
  // Makes Bob's exchange fail with a parse error, a text unlike that of the used token, so the
  // outcome taken below shows which of the two was kept.
  standin().fault({{"route", "POST /auth/exchange"}, {"mutate", {{"null", "e2e"}}}});
  signin_exchange_task(*bridge, mint("bob@example.test"));
  signin_exchange_task(*bridge, token);
  // Taken once, and the later outcome is the one kept.
  EXPECT_EQ(take_signin_outcome(*bridge).dump(), used_link);
  EXPECT_EQ(take_signin_outcome(*bridge), Json(nullptr));

  // A success no page heard is kept the same way.
  signin_exchange_task(*bridge, mint("ada@example.test"));
  EXPECT_EQ(take_signin_outcome(*bridge), Json(nullptr));  // waiting: the status names it
  confirm_signin(*bridge, true);
  EXPECT_EQ(take_signin_outcome(*bridge).dump(), R"({"phase":"ok"})");
  EXPECT_EQ(payloads().size(), 2u);  // the first link's "start" and "confirm", nothing after
}

// Each row ends with nothing to take: the outcome was heard, or a later link made it stale.
TEST_F(DeepLinkSignInTest, WhatThePageHearsIsNotKeptAndMakesAKeptOutcomeOldNews) {
  const struct {
    const char* name;
    bool listening_at_first;
    std::function<void()> then;
  } rows[] = {
      // A link handed to the running program: its card comes from the event
      // alone, so it shows once.
      {"an outcome heard", true, [] {}},
      // The page listens by the time the next link arrives.
      {"a later link heard", false,
       [this] {
         app.page_listens = true;
         signin_exchange_task(*bridge, mint("bob@example.test"));
       }},
      // Nobody listens yet, but a later sign-in waits for the page's word.
      {"a later link waiting", false, [this] { signin_exchange_task(*bridge, mint("bob@example.test")); }},
  };
  for (const auto& row : rows) {
    start_signed_out();
    const std::string token = mint("ada@example.test");
    signin_exchange_task(*bridge, token);
    // Spends the token without signing in, so that the next exchange with it yields a failure.
    confirm_signin(*bridge, false);
    app.page_listens = row.listening_at_first;
    signin_exchange_task(*bridge, token);
    row.then();
    EXPECT_EQ(take_signin_outcome(*bridge), Json(nullptr)) << row.name;
    // The app outlives the row, so the next one again begins with a listening page.
    app.page_listens = true;
  }
  // The first row sends "start" and "confirm", then "start" and "fail" for the used token;
  // declining sends nothing, so the failure is at index 3.
  EXPECT_EQ(parse_json(payloads()[3])["phase"], "fail");  // the first row's card, from its event
}

TEST_F(DeepLinkSignInTest, AnUnreadableReplyLeavesNothingWaiting) {
  start_signed_out();
  standin().fault({{"route", "POST /auth/exchange"}, {"mutate", {{"null", "e2e"}}}});
  signin_exchange_task(*bridge, mint("ada@example.test"));
  const Json last = parse_json(payloads().back());
  EXPECT_EQ(last["phase"], "fail");
  // rfind with position 0 asks whether the text starts with the prefix; the rest is the reader's
  // own detail.
  EXPECT_EQ(last["error"].get<std::string>().rfind("网络错误: 响应解析失败: ", 0), 0u) << last.dump();
  EXPECT_FALSE(bridge->pending_signin().email());
}

TEST_F(DeepLinkSignInTest, ASessionFileThatCannotBeWrittenFailsButKeepsTheSessionInMemory) {
  start_signed_out();
  signin_exchange_task(*bridge, mint("ada@example.test"));
  std::filesystem::remove_all(home.data());
  // A plain file now stands where the data folder was, so the session file cannot be written. The
  // temporary stream closes at the end of the statement.
  std::ofstream(home.data()) << "not a folder";
  const std::string text = confirm_failure(true);
  EXPECT_EQ(text.rfind("状态文件读写失败: ", 0), 0u) << text;
  EXPECT_EQ(parse_json(payloads().back())["phase"], "fail");
  // Memory is changed although the write failed, so the user is signed in for this run even though
  // the page hears "fail".
  EXPECT_EQ(engine().state().email, "ada@example.test");
}

// There is one waiting place, not a queue: Bob's session overwrites Ada's, and the answer applies
// to Bob's.
TEST_F(DeepLinkSignInTest, ANewerLinkTakesThePlaceOfTheWaitingOne) {
  start_signed_out();
  signin_exchange_task(*bridge, mint("ada@example.test"));
  signin_exchange_task(*bridge, mint("bob@example.test"));
  EXPECT_EQ(bridge->pending_signin().email(), "bob@example.test");
  confirm_signin(*bridge, true);
  EXPECT_EQ(home.read_session().email, "bob@example.test");
}

}  // namespace
}  // namespace kv::qor
