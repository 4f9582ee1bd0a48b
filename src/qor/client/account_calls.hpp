#pragma once
// The account service's calls for registration, verification, sign-in, token
// renewal, the data-key upload and device removal: each builds its request
// record, makes one request on the client copy it is given and reads the
// reply. None of them applies the refresh rule itself.
#include <optional>
#include <string>

#include "src/core/json.hpp"
#include "src/qor/client/api_client.hpp"
#include "src/qor/client/replies.hpp"

namespace kv::qor {

struct RegisterRequest {
  std::string email;
  std::string auth_key;
  std::string salt1;
  std::string salt2;
  std::string wrapped_dek_kek;
  std::optional<std::string> wrapped_dek_recovery;
  std::optional<std::string> recovery_code;
  bool e2e = false;
};

struct LoginRequest {
  std::string email;
  std::string auth_key;
  std::string device_id;
  std::string device_name;
  std::string platform = "desktop";
};

// The request records as compact JSON objects, keys in their fixed order.
Json to_json(const RegisterRequest& request);
Json to_json(const LoginRequest& request);

// POST /auth/register, without a token.
RegisterResponse api_register(const ApiClient& client, const RegisterRequest& request);
// POST /auth/verify-email, without a token; any 2xx reply completes it.
void api_verify_email(const ApiClient& client, const std::string& email, const std::string& code);
// GET /auth/salts?email=..., without a token.
SaltsResponse api_salts(const ApiClient& client, const std::string& email);
// POST /auth/login, without a token.
LoginResponse api_login(const ApiClient& client, const LoginRequest& request);
// POST /auth/refresh; the reply may be any JSON value.
Json api_refresh(const ApiClient& client, const std::string& refresh_token);
// POST /auth/dek with the wrapped data key; the reply may be any JSON value.
Json api_store_data_key(const ApiClient& client, const std::optional<std::string>& token,
                        const std::string& wrapped_dek_kek);
// DELETE /me/devices/{id}, the id encoded as one path segment.
void api_revoke_device(const ApiClient& client, const std::optional<std::string>& token,
                       const std::string& device_id);

}  // namespace kv::qor
