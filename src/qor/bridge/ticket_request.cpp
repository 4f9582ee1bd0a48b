/*
 * Turns a service ticket into an HTTP request, sends it on the client's shared HTTP client and
 * reports the status with the body. Both entry points build the request through the same checks
 * and differ in how they read the reply: one collects the body, the other streams a 2xx body to a
 * sink. Refused tickets and HTTP failures both surface as Network errors.
 */
#include "src/qor/bridge/ticket_request.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "src/net/http_token.hpp"
#include "src/qor/engine/server_address.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

bool is_absolute(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

std::string ticket_url(const ApiClient& client, const std::string& url) {
  if (is_absolute(url)) {
    if (auto problem = server_address_problem(url))
      throw QorError::network("refused ticket URL: " + *problem);
    return url;
  }
  // join_url() simply appends, so a path without its "/" would run into the end of the base URL.
  if (!url.starts_with("/")) throw QorError::network("refused ticket URL: not a path under the service");
  return client.join_url(url);
}

std::vector<http::Header> ticket_headers(const Json& headers) {
  std::vector<http::Header> out;
  if (!headers.is_object()) return out;
  // ordered_json keeps the reply's order; the request sends them sorted.
  std::vector<std::pair<std::string, std::string>> texts;
  // Entries whose value is not a string are skipped, not refused.
  for (auto it = headers.begin(); it != headers.end(); ++it)
    if (it.value().is_string()) texts.emplace_back(it.key(), it.value().get<std::string>());
  std::sort(texts.begin(), texts.end());
  for (auto& [name, value] : texts) {
    if (!http::is_token(name)) throw QorError::network("refused ticket header name");
    // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
    // end before it.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      throw QorError::network("refused ticket header value for " + name);
    out.push_back({name, value, false});
  }
  return out;
}

http::Request ticket_request(const ApiClient& client, const Ticket& ticket, const char* default_method,
                             std::optional<std::string> body, size_t max_body_bytes,
                             std::optional<http::Deadline> deadline) {
  http::Request request;
  request.method = http::is_token(ticket.method) ? ticket.method : default_method;
  request.url = ticket_url(client, ticket.url);
  request.headers = ticket_headers(ticket.headers);
  request.body = std::move(body);
  request.max_body_bytes = max_body_bytes;
  request.deadline = deadline;
  return request;
}

}  // namespace

TicketReply send_ticket(const ApiClient& client, const Ticket& ticket, const char* default_method,
                        std::optional<std::string> body, size_t max_body_bytes,
                        std::optional<http::Deadline> deadline) {
  // Built outside the try, so a refused ticket throws before the HTTP client is touched.
  const http::Request request =
      ticket_request(client, ticket, default_method, std::move(body), max_body_bytes, deadline);
  try {
    std::unique_ptr<http::Response> response = client.http()->send(request);
    TicketReply reply;
    reply.status = response->status();
    // Read inside the try, because an exchange can still fail after its head has arrived.
    reply.body = response->read_body();
    return reply;
  } catch (const http::Error& e) {
    throw QorError::network(e.what());
  }
}

TicketReply fetch_ticket_to(const ApiClient& client, const Ticket& ticket, const char* default_method,
                            size_t max_body_bytes, const http::BodySink& sink) {
  const http::Request request =
      ticket_request(client, ticket, default_method, std::nullopt, max_body_bytes, std::nullopt);
  try {
    std::unique_ptr<http::Response> response = client.http()->send(request);
    TicketReply reply;
    reply.status = response->status();
    // The sink sees bytes of a 2xx body only, so a 404's error text never ends up in the download.
    if (reply.status >= 200 && reply.status <= 299) response->read_body_to(sink);
    else reply.body = response->read_body_start(kTicketErrorBodyLimit);
    return reply;
  } catch (const http::Error& e) {
    throw QorError::network(e.what());
  }
}

}  // namespace kv::qor
