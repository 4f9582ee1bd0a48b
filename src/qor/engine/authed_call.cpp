/*
 * Supplies the steps that authed_call joins: fetching the token, recognising a refusal and
 * renewing. The renewal copies the session, makes its request outside update_if, and then stores
 * the new token only if the session still matches that copy.
 */
#include "src/qor/engine/authed_call.hpp"

#include "src/qor/client/account_calls.hpp"

namespace kv::qor {

std::string access_token_for_call(const QorEngine& engine) {
  std::string token = engine.state().access_token;
  if (token.empty()) throw QorError::not_logged_in();
  return token;
}

bool is_refused_token(const QorError& error) {
  return error.kind() == QorError::Kind::Api &&
         (error.code() == "UNAUTHORIZED" || error.code() == "INVALID_TOKEN");
}

std::string renew_access_token(QorEngine& engine, const QorError& refusal) {
  const QorState asked_for = engine.state();
  const Json reply = api_refresh(engine.client(), asked_for.refresh_token);
  const Json* token = nullptr;
  if (reply.is_object()) {
    auto it = reply.find("access_token");
    if (it != reply.end() && it->is_string()) token = &*it;
  }
  if (!token) throw QorError::network("刷新响应缺少令牌");
  const std::string renewed = token->get<std::string>();
  const bool stored = engine.update_if([&](Session& session) {
    QorState& now = session.state;
    // Another thread may have changed the session during the request. Comparing the refresh token
    // as well catches a new sign-in to the same account.
    if (now.email != asked_for.email || now.server_url != asked_for.server_url ||
        now.refresh_token != asked_for.refresh_token)
      return false;
    now.access_token = renewed;
    return true;
  });
  if (!stored) throw refusal;
  return renewed;
}

}  // namespace kv::qor
