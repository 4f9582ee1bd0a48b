#pragma once
// Sends the transfer a service ticket describes (an upload to storage, a
// download from it) on the service's HTTP client. The ticket comes from the
// network, so it is judged before anything leaves: an absolute URL must be
// https (plain http only on this computer, where a test's storage runs), a
// relative one must be a path starting with "/", and every header must be a
// token name with a value free of CR, LF and NUL; anything else fails as a
// Network error and nothing is sent. The bearer token never goes along.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "src/net/http_client.hpp"
#include "src/qor/client/api_client.hpp"
#include "src/qor/client/backup_calls.hpp"

namespace kv::qor {

struct TicketReply {
  long status = 0;
  std::string body;  // the raw bytes
};

// `default_method` stands in for a method that is no HTTP token. A 2xx or
// any other status is returned with its body; only a failed exchange throws
// (Network with the HTTP layer's text).
TicketReply send_ticket(const ApiClient& client, const Ticket& ticket, const char* default_method,
                        std::optional<std::string> body, size_t max_body_bytes,
                        std::optional<http::Deadline> deadline = std::nullopt);

// The most of an error status's body kept for its error text.
inline constexpr size_t kTicketErrorBodyLimit = size_t{1} << 20;

// A body-less ticket (a download) whose 2xx body goes to `sink` as it
// arrives, never more than `max_body_bytes` of it; the reply then carries
// no body. Any other status comes back with the start of its body, up to
// kTicketErrorBodyLimit, for the error text. Throws as send_ticket() does,
// or whatever the sink threw.
TicketReply fetch_ticket_to(const ApiClient& client, const Ticket& ticket, const char* default_method,
                            size_t max_body_bytes, const http::BodySink& sink);

}  // namespace kv::qor
