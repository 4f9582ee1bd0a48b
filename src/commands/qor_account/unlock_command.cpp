#include "src/commands/qor_account/unlock_command.hpp"

#include "src/qor/client/account_calls.hpp"
#include "src/qor/crypto/keys.hpp"
#include "src/qor/engine/authed_call.hpp"

namespace kv::qor {

void qor_unlock(QorEngine& engine, const std::string& password) {
  const QorState session = engine.state();
  if (!session.signed_in()) throw QorError::state("尚未登录");
  if (!session.e2e) return;

  const Key32 kek = derive_key(password, session.salt1);
  Key32 data_key;
  std::string wrapped = session.wrapped_dek_kek;
  if (!wrapped.empty()) {
    data_key = unwrap_data_key(wrapped, kek);
  } else {
    data_key = random_data_key();
    wrapped = wrap_data_key(data_key, kek);
    authed_call(engine, [&](const ApiClient& client, const std::string& token) {
      api_store_data_key(client, token, wrapped);
    });
  }

  // The key goes only to the account it was opened for: a sign-out or
  // another account's sign-in while the password was being checked wins.
  const bool stored = engine.update_if([&](Session& now) {
    if (now.state.email != session.email || now.state.server_url != session.server_url) return false;
    now.state.wrapped_dek_kek = wrapped;
    now.set_data_key(data_key);
    return true;
  });
  if (!stored) throw QorError::state("会话已变更，请重试");
}

}  // namespace kv::qor
