#include "src/commands/qor_account/login_command.hpp"

#include "src/commands/qor_account/email_case.hpp"
#include "src/qor/client/account_calls.hpp"
#include "src/qor/crypto/keys.hpp"

namespace kv::qor {

void qor_login(QorEngine& engine, const std::string& email_typed, const std::string& password) {
  const std::string email = lower_case_email(email_typed);
  // One client copy for every request of this sign-in: a change of server
  // meanwhile does not split it between two services.
  const ApiClient client = engine.client();
  const SaltsResponse salts = api_salts(client, email);
  const Key32 kek = derive_key(password, salts.salt1);
  const std::string proof = hmac_sha256_hex(kek, salts.salt2);
  std::string device_id = engine.state().device_id;
  if (device_id.empty()) device_id = engine.device_id();

  const LoginResponse reply = api_login(client, {email, proof, device_id, engine.device_label(), "desktop"});

  std::optional<Key32> data_key;
  std::string wrapped = reply.wrapped_dek_kek.value_or("");
  if (reply.e2e && !wrapped.empty()) {
    data_key = unwrap_data_key(wrapped, kek);
  } else if (reply.e2e) {
    // The service holds no key for the account yet: this device makes it,
    // and uses it only once the service has its wrapped form.
    data_key = random_data_key();
    wrapped = wrap_data_key(*data_key, kek);
    api_store_data_key(client, reply.access_token, wrapped);
  }

  engine.update([&](Session& session) {
    const std::string server_url = session.state.server_url;
    session.state = QorState{server_url,          email,    device_id,
                             salts.salt1,         salts.salt2, proof,
                             wrapped,             reply.access_token, reply.refresh_token,
                             reply.e2e};
    session.set_data_key(data_key);
  });
}

}  // namespace kv::qor
