/*
 * Carries a sign-in link from its token to a stored session in two stages. handle_signin_link
 * queues signin_exchange_task, which trades the token for a reply and parks it in
 * pending_signin(); confirm_signin later takes it out and writes it into the engine's session.
 * Progress goes to the page through send_state, and an outcome that no page hears waits in
 * unheard_signin() until take_signin_outcome fetches it or a newer event drops it.
 */
#include "src/qor/bridge/deep_link_signin.hpp"

#include "src/core/text.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "src/router/managed_state.hpp"

namespace kv::qor {
namespace {

// Any event the page is sent makes an outcome it missed earlier old news;
// an "ok" or "fail" that no page hears is kept for the page to take.
void send_state(QorBridge& bridge, const Json& payload) {
  UnheardSignInOutcome& unheard = bridge.unheard_signin();
  // Must come before the emit: its callback may keep this very payload, and a later drop would
  // lose it.
  unheard.drop();
  const bool outcome = payload.at("phase") == "ok" || payload.at("phase") == "fail";
  try {
    bridge.app().emit_or(kSignInStateEvent, payload, [&] {
      if (outcome) unheard.keep(payload);
    });
  } catch (const std::exception&) {
    // The page learns the outcome from its next status poll instead.
  }
}

void send_failure(QorBridge& bridge, const QorError& e) {
  Json payload = Json::object();
  payload["error"] = e.display();
  payload["phase"] = "fail";
  send_state(bridge, payload);
}

// The link was meant for the session that was there when it arrived; a
// sign-out, another sign-in or another server since then makes it stale.
bool same_session(const QorState& now, const QorState& then) {
  return now.email == then.email && now.server_url == then.server_url && now.auth_key == then.auth_key;
}

}  // namespace

std::optional<std::string> transfer_token(std::string_view url) {
  constexpr std::string_view kKey = "tt=";
  const size_t at = url.find(kKey);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(at + kKey.size());
  // Only another "tt=" ends the token, so "tt=abc&x=1" gives "abc&x=1" and "tt=abtt=cd" gives
  // "ab". Without a second one, find returns npos and substr keeps the whole rest.
  rest = rest.substr(0, rest.find(kKey));
  std::string token = trim_unicode(rest);
  if (token.empty()) return std::nullopt;
  return token;
}

void handle_signin_link(ManagedState& state, const Post& post, const std::string& url) {
  std::optional<std::string> token = transfer_token(url);
  if (!token) return;
  post([&state, token = std::move(*token)] {
    // The bridge is looked up when the job runs, so one set after the link was queued is still
    // found. The job holds state by reference, so state must outlive it.
    if (QorBridge* bridge = state.bridge.load()) signin_exchange_task(*bridge, token);
  });
}

void signin_exchange_task(QorBridge& bridge, const std::string& token) {
  send_state(bridge, {{"phase", "start"}});
  QorEngine& engine = bridge.engine();
  try {
    HeldSignIn held;
    // Copied before the request goes out, so a session change during the exchange also shows up
    // when confirm_signin compares.
    held.started_from = engine.state();
    held.device_id = held.started_from.device_id.empty() ? engine.device_id() : held.started_from.device_id;
    held.reply = api_exchange(engine.client(), {token, held.device_id, engine.device_label()});
    // Copied out because the next line moves held away.
    const std::string email = held.reply.email;
    bridge.pending_signin().hold(std::move(held));
    Json payload = Json::object();
    payload["email"] = email;
    payload["phase"] = "confirm";
    send_state(bridge, payload);
  } catch (const QorError& e) {
    send_failure(bridge, e);
  }
}

void confirm_signin(QorBridge& bridge, bool accept) {
  // Taken before the answer is looked at: declining thereby discards the sign-in, and an accept
  // that fails uses it up too, so the link has to be opened again.
  std::optional<HeldSignIn> held = bridge.pending_signin().take();
  if (!accept) return;
  try {
    if (!held) throw QorError::state("没有等待确认的网页登录");
    const ExchangeResponse& r = held->reply;
    const bool stored = bridge.engine().update_if([&](Session& session) {
      QorState& s = session.state;
      // Compared before the first assignment, so a stale sign-in leaves no field half replaced.
      if (!same_session(s, held->started_from)) return false;
      s.email = r.email;
      s.device_id = held->device_id;
      s.salt1 = r.salt1;
      s.salt2 = r.salt2;
      s.auth_key = r.auth_key;
      s.wrapped_dek_kek = r.wrapped_dek_kek;
      s.access_token = r.access_token;
      s.refresh_token = r.refresh_token;
      s.e2e = r.e2e;
      return true;
    });
    if (!stored) throw QorError::state("会话已变化，网页登录未保存，请重新打开登录链接");
  } catch (const QorError& e) {
    send_failure(bridge, e);
    throw;
  }
  send_state(bridge, {{"phase", "ok"}});
}

Json take_signin_outcome(QorBridge& bridge) {
  std::optional<Json> kept = bridge.unheard_signin().take();
  return kept ? std::move(*kept) : Json(nullptr);
}

Json with_pending_signin(const Json& status, const PendingSignIn& pending) {
  const std::optional<std::string> email = pending.email();
  if (!email) return status;
  constexpr char kKey[] = "pendingSignIn";
  Json out = Json::object();
  for (auto it = status.begin(); it != status.end(); ++it) {
    // Inserted ahead of the first key that sorts after it: between "email" and "serverUrl", for
    // example. The check after the loop covers a status that is empty or has no later key.
    if (!out.contains(kKey) && it.key() > kKey) out[kKey] = *email;
    out[it.key()] = it.value();
  }
  if (!out.contains(kKey)) out[kKey] = *email;
  return out;
}

}  // namespace kv::qor
