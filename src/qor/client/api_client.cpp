/*
 * Carries the account calls over HTTP. A call builds a request, send() adds the token, size limit
 * and deadline, and reply_body() turns the response into text or an Api error. Exceptions of the
 * HTTP layer are converted to Network errors at both points where they can arise, the send and the
 * later read of the body.
 */
#include "src/qor/client/api_client.hpp"

#include "src/core/utf8.hpp"
#include "src/net/http_status.hpp"

namespace kv::qor {
namespace {

bool is_absolute(std::string_view url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Bytes that are not valid UTF-8 are replaced rather than refused, so an error page in another
// encoding can still be reported.
std::string read_text_body(http::Response& response) {
  try {
    return utf8::decode_lossy(response.read_body());
  } catch (const http::Error& e) {
    throw QorError::network(e.what());
  }
}

// The body is read before the status is judged, because a non-2xx body supplies the error's code
// and message.
std::string reply_body(std::unique_ptr<http::Response> response) {
  std::string body = read_text_body(*response);
  if (response->status() < 200 || response->status() > 299)
    throw api_error_from_response(response->status(), body);
  return body;
}

// Points into `v`, so the result is valid only as long as `v` is; null when `v` is no object or
// lacks the key.
const Json* member(const Json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// error.<key> of an error body when it is a string.
std::optional<std::string> error_member(std::string_view body, const char* key) {
  // Must outlive the pointers taken below; the text is copied out before it goes. A body that is
  // not JSON, such as a proxy's HTML page, gives nullopt and the caller falls back.
  Json parsed;
  try {
    parsed = parse_json(body);
  } catch (const JsonReadError&) {
    return std::nullopt;
  }
  const Json* error = member(parsed, "error");
  const Json* value = error ? member(*error, key) : nullptr;
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

http::ClientOptions account_http_options() {
  http::ClientOptions options;
  options.limits.head = kAccountCallDeadline;
  options.limits.body = kAccountCallDeadline;
  return options;
}

ApiClient::ApiClient(std::string_view base_url, std::shared_ptr<const http::Client> http)
    : base_url_(base_url), http_(std::move(http)) {
  while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
}

// Builds a new client and sets its bound, leaving this one as it was; the base URL is already
// stripped, so the constructor changes nothing in it.
ApiClient ApiClient::with_bound(std::shared_ptr<const http::Client> http,
                                std::chrono::milliseconds bound) const {
  ApiClient copy(base_url_, std::move(http));
  copy.bound_ = bound;
  return copy;
}

std::string ApiClient::join_url(std::string_view path) const {
  if (is_absolute(path)) return std::string(path);
  // No separator is added, so a relative path has to bring its own leading "/".
  return base_url_ + std::string(path);
}

std::unique_ptr<http::Response> ApiClient::send(http::Request request,
                                                const std::optional<std::string>& token) const {
  // With nullopt the request goes out without a bearer token, as sign-in and registration need.
  request.bearer_token = token;
  request.max_body_bytes = kAccountReplyLimit;
  // The client's head and body limits would each allow the span again: a
  // service that sends its head late and its body slowly could hold a call
  // twice as long as an account call may take.
  request.deadline = http::Deadline::after(bound_);
  try {
    return http_->send(request);
  } catch (const http::Error& e) {
    throw QorError::network(e.what());
  }
}

std::string ApiClient::post_json(std::string_view path, const Json& body,
                                 const std::optional<std::string>& token) const {
  http::Request request;
  request.method = "POST";
  request.url = join_url(path);
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = body.dump();
  return reply_body(send(std::move(request), token));
}

std::string ApiClient::get_json(std::string_view path, const std::optional<std::string>& token) const {
  http::Request request;
  request.url = join_url(path);
  return reply_body(send(std::move(request), token));
}

void ApiClient::delete_call(std::string_view path, const std::optional<std::string>& token) const {
  http::Request request;
  request.method = "DELETE";
  request.url = join_url(path);
  std::unique_ptr<http::Response> response = send(std::move(request), token);
  if (response->status() >= 200 && response->status() <= 299) return;
  std::string body = read_text_body(*response);
  throw api_error_from_response(response->status(), body);
}

std::string percent_encode_query(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // Unsigned matters: a negative char would give `c >> 4` a negative index into kHex. The byte
  // 0x2F ("/") splits into 2 and F and becomes "%2F"; a two-byte character such as C3 A9 becomes
  // "%C3%A9".
  for (unsigned char c : value) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

QorError api_error_from_response(long status, std::string_view body) {
  // Code and message fall back separately: {"error":{"code":"x"}} gives the code "x" with the
  // whole body as message.
  std::string code = error_member(body, "code").value_or(http::status_text(status));
  std::string message = error_member(body, "message").value_or(std::string(body));
  return QorError::api(code, message);
}

}  // namespace kv::qor
