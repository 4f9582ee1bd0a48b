#pragma once
// Calls the service answers for the signed-in account carry its access
// token, and survive one expiry of it: when the service refuses the token
// ("UNAUTHORIZED" or "INVALID_TOKEN", exactly), the refresh token buys a new
// one, which is stored and saved, and the call is made once more with it.
// A renewed token is kept only while the session is still the one the
// renewal was asked for (same e-mail, server and refresh token); after a
// sign-out or a change of account it is dropped, and the call fails with
// the service's refusal instead of going on for a session that is gone.
#include <optional>
#include <string>

#include "src/qor/client/api_client.hpp"
#include "src/qor/engine/engine.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {

// The session's access token; QorError::not_logged_in() when there is none.
std::string access_token_for_call(const QorEngine& engine);

// Whether `error` is the service refusing the access token.
bool is_refused_token(const QorError& error);

// Renews the access token after the service refused it with `refusal`, and
// returns the new one. Throws the refresh call's error, Network
// "刷新响应缺少令牌" for a reply without an access token, the save's
// StateFile error, or `refusal` itself when the session changed meanwhile.
std::string renew_access_token(QorEngine& engine, const QorError& refusal);

// `call(client, token)` makes one request on a fresh client copy and
// returns its result; it is called at most twice.
template <typename Call>
auto authed_call(QorEngine& engine, const Call& call) {
  const std::string token = access_token_for_call(engine);
  std::optional<QorError> refusal;
  try {
    return call(engine.client(), token);
  } catch (const QorError& e) {
    if (!is_refused_token(e)) throw;
    refusal = e;
  }
  return call(engine.client(), renew_access_token(engine, *refusal));
}

}  // namespace kv::qor
