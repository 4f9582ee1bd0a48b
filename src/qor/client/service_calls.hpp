#pragma once
// The account service's calls for the signed-in account's devices, its
// official-AI quota and the AI proxy, and the exchange of a transfer token
// handed over from the web site. Each makes one request on the client copy it
// is given and reads the reply strictly (replies.hpp); none applies the
// refresh rule itself.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/core/json.hpp"
#include "src/qor/client/api_client.hpp"

namespace kv::qor {

// GET /me/devices: one entry per signed-in installation or browser.
struct Device {
  std::string id;
  std::string name;
  std::string platform;
  std::string created_at;
  std::string last_seen_at;
};

// GET /ai/quota. The service's figures, passed on untouched.
struct AiQuota {
  bool available = false;
  std::int64_t daily_calls = 0;
  std::int64_t used_calls = 0;
  std::int64_t remaining_calls = 0;
  std::int64_t daily_tokens = 0;
  std::int64_t used_tokens = 0;
  std::int64_t remaining_tokens = 0;
  std::string reset_at;
};

// POST /auth/exchange
struct ExchangeRequest {
  std::string transfer_token;
  std::string device_id;
  std::string device_name;
};

struct ExchangeResponse {
  std::string email;
  std::string auth_key;
  std::string salt1;
  std::string salt2;
  std::string wrapped_dek_kek;  // absent or null: empty
  std::string access_token;
  std::int64_t expires_in = 0;
  std::string refresh_token;
  bool e2e = true;  // absent: true
};

// The official AI may think for a while, but not for ever: the whole call,
// from the request's start to the reply's last byte, ends within this.
inline constexpr std::chrono::seconds kOfficialAiBound{120};

std::vector<Device> read_device_list(std::string_view text);
AiQuota read_ai_quota(std::string_view text);
ExchangeResponse read_exchange_response(std::string_view text);
// The `content` of the AI proxy's reply, exactly as sent.
std::string read_ai_proxy_reply(std::string_view text);

// The page's forms: the list as {"devices":[...]} with each entry's keys in
// ascending order, the quota with its eight camelCase keys in fixed order.
Json device_list_json(const std::vector<Device>& devices);
Json to_json(const AiQuota& quota);
Json to_json(const ExchangeRequest& request);

std::vector<Device> api_list_devices(const ApiClient& client, const std::optional<std::string>& token);
AiQuota api_ai_quota(const ApiClient& client, const std::optional<std::string>& token);
// POST /auth/exchange, without a token.
ExchangeResponse api_exchange(const ApiClient& client, const ExchangeRequest& request);
// POST /ai/proxy, on an HTTP client of its own whose limits leave room for
// `bound` (the account calls' 30 s would cut a long answer short); the
// request ends at `bound` and is cancelled at exit like every other.
std::string ai_proxy_call(const ApiClient& client, const std::optional<std::string>& token,
                          const std::string& system, const std::string& user, double temperature,
                          std::chrono::milliseconds bound = kOfficialAiBound);

}  // namespace kv::qor
