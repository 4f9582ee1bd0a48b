#pragma once
// The client of the maker's account service: a base URL and the HTTP client
// its requests go through. Every call is one request to a path under the
// base URL; a 2xx reply is the call's result, any other status becomes an
// Api error built from the service's error body, and a failed exchange a
// Network error. Copies are cheap and share the HTTP client, so each
// operation takes its own copy and no request ever runs under the engine's
// lock.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/json.hpp"
#include "src/net/http_client.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {

// An account call is over at most this long after it starts, its reply's
// head and body together, and is cancelled with every other request at exit.
inline constexpr std::chrono::seconds kAccountCallDeadline{30};
// The service's replies are small records; anything larger is refused.
inline constexpr size_t kAccountReplyLimit = size_t{1} << 20;

// Settings of the HTTP client account calls use: the deadlines above and the
// process-wide exit cancellation.
http::ClientOptions account_http_options();

class ApiClient {
 public:
  // Every trailing "/" of `base_url` is removed; nothing else is checked
  // here, so an unusable address fails at the first request.
  ApiClient(std::string_view base_url, std::shared_ptr<const http::Client> http);

  const std::string& base_url() const { return base_url_; }
  // How long after its start each request of this client must be over.
  std::chrono::milliseconds bound() const { return bound_; }
  // The HTTP client the service's calls share, for the transfers its
  // tickets describe, which are no calls of the service itself.
  const std::shared_ptr<const http::Client>& http() const { return http_; }

  // The same service on another HTTP client, each request of which ends
  // `bound` after it starts (for a call slower than the account calls).
  ApiClient with_bound(std::shared_ptr<const http::Client> http, std::chrono::milliseconds bound) const;

  // An absolute "http://" or "https://" URL (lower-case scheme) as it is,
  // anything else appended to the base URL.
  std::string join_url(std::string_view path) const;

  // One POST of `body` as compact JSON; the 2xx reply's body text. Throws
  // QorError: Api for another status, Network when the exchange fails.
  std::string post_json(std::string_view path, const Json& body,
                        const std::optional<std::string>& token = std::nullopt) const;
  // One GET; the 2xx reply's body text. Throws as post_json.
  std::string get_json(std::string_view path, const std::optional<std::string>& token = std::nullopt) const;
  // One DELETE; a 2xx status is success and its body is not read.
  void delete_call(std::string_view path, const std::optional<std::string>& token = std::nullopt) const;

 private:
  std::unique_ptr<http::Response> send(http::Request request, const std::optional<std::string>& token) const;

  std::string base_url_;
  std::shared_ptr<const http::Client> http_;
  std::chrono::milliseconds bound_ = kAccountCallDeadline;
};

// Letters, digits and "-._~" kept; every other byte as "%XX" (upper case).
std::string percent_encode_query(std::string_view value);

// The Api error of a non-2xx reply: the code is the body's error.code when
// that is a string, else "<status> <reason>"; the message is the body's
// error.message when that is a string, else the whole body.
QorError api_error_from_response(long status, std::string_view body);

}  // namespace kv::qor
