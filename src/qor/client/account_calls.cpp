/*
 * Wraps each account endpoint in a function that builds a JSON body or an encoded path, hands it
 * to ApiClient and passes the reply text to a reader. Errors for non-2xx replies and failed
 * exchanges come out of ApiClient and pass through here unchanged.
 */
#include "src/qor/client/account_calls.hpp"

namespace kv::qor {
namespace {

// An absent value is sent as an explicit null, so its key is still present in the object.
Json optional_text(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json to_json(const RegisterRequest& r) {
  Json out = Json::object();
  out["email"] = r.email;
  out["auth_key"] = r.auth_key;
  out["salt1"] = r.salt1;
  out["salt2"] = r.salt2;
  out["wrapped_dek_kek"] = r.wrapped_dek_kek;
  out["wrapped_dek_recovery"] = optional_text(r.wrapped_dek_recovery);
  out["recovery_code"] = optional_text(r.recovery_code);
  out["e2e"] = r.e2e;
  return out;
}

Json to_json(const LoginRequest& r) {
  Json out = Json::object();
  out["email"] = r.email;
  out["auth_key"] = r.auth_key;
  out["device_id"] = r.device_id;
  out["device_name"] = r.device_name;
  out["platform"] = r.platform;
  return out;
}

RegisterResponse api_register(const ApiClient& client, const RegisterRequest& request) {
  return read_register_response(client.post_json("/auth/register", to_json(request)));
}

void api_verify_email(const ApiClient& client, const std::string& email, const std::string& code) {
  Json body = Json::object();
  body["email"] = email;
  body["code"] = code;
  // The returned body is ignored; a refused code shows up only as the error post_json() throws for
  // a non-2xx status.
  client.post_json("/auth/verify-email", body);
}

SaltsResponse api_salts(const ApiClient& client, const std::string& email) {
  // Encoding keeps the address one query value: "a+b" is sent as "a%2Bb", where a bare "+" is
  // often read as a space.
  return read_salts_response(client.get_json("/auth/salts?email=" + percent_encode_query(email)));
}

LoginResponse api_login(const ApiClient& client, const LoginRequest& request) {
  return read_login_response(client.post_json("/auth/login", to_json(request)));
}

Json api_refresh(const ApiClient& client, const std::string& refresh_token) {
  Json body = Json::object();
  body["refresh_token"] = refresh_token;
  return read_any_reply(client.post_json("/auth/refresh", body));
}

Json api_store_data_key(const ApiClient& client, const std::optional<std::string>& token,
                        const std::string& wrapped_dek_kek) {
  Json body = Json::object();
  body["wrapped_dek_kek"] = wrapped_dek_kek;
  return read_any_reply(client.post_json("/auth/dek", body, token));
}

void api_revoke_device(const ApiClient& client, const std::optional<std::string>& token,
                       const std::string& device_id) {
  // A "/" in the id becomes "%2F", so the id cannot add a path segment and address something else.
  client.delete_call("/me/devices/" + percent_encode_query(device_id), token);
}

}  // namespace kv::qor
