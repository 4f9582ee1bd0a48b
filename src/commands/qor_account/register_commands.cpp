/*
 * Creates an account with one request and confirms its address with another. Registration prepares
 * all key material first, sends it, and writes the same salts, proof and wrapped key into the
 * session only after the reply, so a refused request leaves the session as it was.
 */
#include "src/commands/qor_account/register_commands.hpp"

#include <cstdio>

#include "src/commands/qor_account/email_case.hpp"
#include "src/qor/client/account_calls.hpp"
#include "src/qor/crypto/keys.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {

Json qor_register(QorEngine& engine, const std::string& email, const std::string& password, bool e2e) {
  RegisterRequest request;
  request.salt1 = random_salt_hex();
  request.salt2 = random_salt_hex();
  // salt1 turns the password into the wrapping key, and salt2 turns that key into the login proof.
  // qor_login repeats both steps with the salts the service returns, so the two places must change
  // together.
  const Key32 kek = derive_key(password, request.salt1);
  request.auth_key = hmac_sha256_hex(kek, request.salt2);
  const Key32 data_key = random_data_key();
  request.wrapped_dek_kek = wrap_data_key(data_key, kek);
  std::optional<std::string> recovery_code;
  if (e2e) {
    recovery_code = generate_recovery_code();
    // The same data key is wrapped a second time, under the code's SHA-256, so either the password
    // or the code can open it.
    request.wrapped_dek_recovery = wrap_data_key(data_key, sha256_bytes(*recovery_code));
  }
  request.e2e = e2e;
  request.email = lower_case_email(email);
  // Taken before the request: if this throws, no account has been made yet.
  const std::string device_id = engine.device_id();

  const RegisterResponse reply = api_register(engine.client(), request);

  try {
    engine.update([&](Session& session) {
      const std::string server_url = session.state.server_url;
      // The two empty strings are the access and refresh tokens; qor_login fills them.
      session.state = QorState{server_url,
                               request.email,
                               device_id,
                               request.salt1,
                               request.salt2,
                               request.auth_key,
                               request.wrapped_dek_kek,
                               "",
                               "",
                               e2e};
    });
  } catch (const QorError& e) {
    std::fprintf(stderr, "kelvarion: the new account's session was not saved: %s\n", e.display().c_str());
  }

  Json out = Json::object();
  out["expiresIn"] = reply.expires_in;
  out["recoveryCode"] = recovery_code ? Json(*recovery_code) : Json(nullptr);
  return out;
}

void qor_verify(const QorEngine& engine, const std::string& email, const std::string& code) {
  const ApiClient client = engine.client();
  api_verify_email(client, lower_case_email(email), code);
}

}  // namespace kv::qor
