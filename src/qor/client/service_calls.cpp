/*
 * Makes the account service's device, quota, exchange and AI proxy calls, and converts their
 * records between JSON and structs. A call runs in one line of steps: build the body if there is
 * one, send it through the ApiClient, and hand the reply text to the matching strict reader. The
 * readers need no client, so they work on any text. Nothing is kept between calls, and errors from
 * the client or a reader pass straight to the caller.
 */
#include "src/qor/client/service_calls.hpp"

#include <cmath>
#include <memory>

#include "src/qor/client/replies.hpp"

namespace kv::qor {

// Reads two levels with one cursor: the outer record has the single key devices, and its callback
// walks the list, reading one inner record for each element. An empty list gives an empty vector,
// while one bad entry fails the whole reply.
std::vector<Device> read_device_list(std::string_view text) {
  std::vector<Device> devices;
  read_reply_record(text, {"DeviceList", {"devices"}, {true}}, [&](JsonCursor& c, size_t) {
    c.read_list([&] {
      Device d;
      c.read_record({"Device", {"id", "name", "platform", "created_at", "last_seen_at"},
                     {true, true, true, true, true}},
                    [&](size_t i) {
                      // All five fields are text, so the value is read once before the switch
                      // picks where it goes. The cases rely on the order of the key list above.
                      std::string value = c.read_string();
                      switch (i) {
                        case 0: d.id = std::move(value); break;
                        case 1: d.name = std::move(value); break;
                        case 2: d.platform = std::move(value); break;
                        case 3: d.created_at = std::move(value); break;
                        default: d.last_seen_at = std::move(value); break;
                      }
                    });
      devices.push_back(std::move(d));
    });
  });
  return devices;
}

AiQuota read_ai_quota(std::string_view text) {
  AiQuota q;
  // Targets for the six numeric keys, in the order the shape lists them. The shape has available
  // in front, so key i lands in counts[i - 1]: usedTokens is key 5 and goes to counts[4], which is
  // used_tokens. Reordering either list alone would store figures in the wrong fields.
  std::int64_t* counts[] = {&q.daily_calls,  &q.used_calls,  &q.remaining_calls,
                            &q.daily_tokens, &q.used_tokens, &q.remaining_tokens};
  read_reply_record(text,
                    {"AiQuota",
                     {"available", "dailyCalls", "usedCalls", "remainingCalls", "dailyTokens", "usedTokens",
                      "remainingTokens", "resetAt"},
                     {true, true, true, true, true, true, true, true}},
                    [&](JsonCursor& c, size_t i) {
                      if (i == 0) q.available = c.read_bool();
                      else if (i == 7) q.reset_at = c.read_string();
                      else *counts[i - 1] = c.read_i64();
                    });
  return q;
}

ExchangeResponse read_exchange_response(std::string_view text) {
  ExchangeResponse r;
  read_reply_record(text,
                    {"ExchangeResponse",
                     {"email", "auth_key", "salt1", "salt2", "wrapped_dek_kek", "access_token", "expires_in",
                      "refresh_token", "e2e"},
                     {true, true, true, true, false, true, true, true, false}},
                    [&](JsonCursor& c, size_t i) {
                      switch (i) {
                        case 0: r.email = c.read_string(); break;
                        case 1: r.auth_key = c.read_string(); break;
                        case 2: r.salt1 = c.read_string(); break;
                        case 3: r.salt2 = c.read_string(); break;
                        // Absent, null and an empty string all end up as empty here, so a caller
                        // cannot tell them apart.
                        case 4: r.wrapped_dek_kek = c.read_optional_string().value_or(""); break;
                        case 5: r.access_token = c.read_string(); break;
                        case 6: r.expires_in = c.read_i64(); break;
                        case 7: r.refresh_token = c.read_string(); break;
                        default: r.e2e = c.read_bool(); break;
                      }
                    });
  return r;
}

std::string read_ai_proxy_reply(std::string_view text) {
  std::string content;
  read_reply_record(text, {"Resp", {"content"}, {true}},
                    [&](JsonCursor& c, size_t) { content = c.read_string(); });
  return content;
}

// Renames the service's snake_case keys to camelCase for the page, so this output cannot be fed
// back to read_device_list. No devices gives an empty array, not a missing key.
Json device_list_json(const std::vector<Device>& devices) {
  Json list = Json::array();
  for (const Device& d : devices) {
    Json entry = Json::object();
    entry["createdAt"] = d.created_at;
    entry["id"] = d.id;
    entry["lastSeenAt"] = d.last_seen_at;
    entry["name"] = d.name;
    entry["platform"] = d.platform;
    list.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["devices"] = std::move(list);
  return out;
}

Json to_json(const AiQuota& q) {
  Json out = Json::object();
  out["available"] = q.available;
  out["dailyCalls"] = q.daily_calls;
  out["usedCalls"] = q.used_calls;
  out["remainingCalls"] = q.remaining_calls;
  out["dailyTokens"] = q.daily_tokens;
  out["usedTokens"] = q.used_tokens;
  out["remainingTokens"] = q.remaining_tokens;
  out["resetAt"] = q.reset_at;
  return out;
}

// The request body for api_exchange, which keeps the service's snake_case names, unlike the two
// forms above.
Json to_json(const ExchangeRequest& request) {
  Json out = Json::object();
  out["transfer_token"] = request.transfer_token;
  out["device_id"] = request.device_id;
  out["device_name"] = request.device_name;
  return out;
}

std::vector<Device> api_list_devices(const ApiClient& client, const std::optional<std::string>& token) {
  return read_device_list(client.get_json("/me/devices", token));
}

AiQuota api_ai_quota(const ApiClient& client, const std::optional<std::string>& token) {
  return read_ai_quota(client.get_json("/ai/quota", token));
}

ExchangeResponse api_exchange(const ApiClient& client, const ExchangeRequest& request) {
  // The transfer token travels in the body, and the reply brings the access and refresh tokens for
  // later calls.
  return read_exchange_response(client.post_json("/auth/exchange", to_json(request)));
}

std::string ai_proxy_call(const ApiClient& client, const std::optional<std::string>& token,
                          const std::string& system, const std::string& user, double temperature,
                          std::chrono::milliseconds bound) {
  Json body = Json::object();
  body["system"] = system;
  body["user"] = user;
  // JSON has no way to write NaN or infinity, so such a temperature is sent as null.
  body["temperature"] = std::isfinite(temperature) ? Json(temperature) : Json(nullptr);
  // Starts from the account calls' options so that every setting other than these two limits stays
  // the same.
  http::ClientOptions options = account_http_options();
  options.limits.head = bound;
  options.limits.body = bound;
  // The bound goes to the HTTP limits and to the client copy alike; a shorter value left in either
  // place could end a long answer early. The caller's client is const and keeps its own limits.
  const ApiClient bounded = client.with_bound(std::make_shared<const http::Client>(options), bound);
  return read_ai_proxy_reply(bounded.post_json("/ai/proxy", body, token));
}

}  // namespace kv::qor
