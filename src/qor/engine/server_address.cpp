#include "src/qor/engine/server_address.hpp"

#include <cctype>

namespace kv::qor {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only `s` is lowered, so `prefix` must be given in lower case.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == prefix;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_loopback_ipv4(std::string_view host) {
  int octets = 0;
  size_t start = 0;
  int first = -1;
  // The bound includes host.size() so that a trailing dot yields one more, empty part:
  // "127.0.0.1." is refused there instead of passing with four octets.
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    std::string_view part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!all_digits(part) || part.size() > 3) return false;
    // The part has one to three digits here, so stoi can neither throw nor overflow.
    int value = std::stoi(std::string(part));
    if (value > 255) return false;
    if (octets == 0) first = value;
    ++octets;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Shortened forms such as "127.1" have too few octets and do not count as loopback.
  return octets == 4 && first == 127;
}

bool is_loopback(const std::string& host) {
  return host == "localhost" || host == "[::1]" || is_loopback_ipv4(host);
}

}  // namespace

std::optional<std::string> server_address_problem(std::string_view url) {
  if (url.empty()) return std::nullopt;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return "the server address holds a space or control character";
  bool https = starts_with_ci(url, "https://");
  if (!https && !starts_with_ci(url, "http://"))
    return "the server address must begin with https://";
  std::string_view rest = url.substr(https ? 8 : 7);
  // The authority ends at the first slash, question mark or hash, so an @ later in the path is not
  // taken for a user name.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos)
    return "the server address must not carry a user name or password";
  std::string host;
  std::string_view port;
  // A bracketed IPv6 host contains colons itself, so the port is looked for only after the closing
  // bracket.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return "the server address has no valid host";
    // The brackets stay in the host, which is the form is_loopback compares with "[::1]".
    host = lower(authority.substr(0, close + 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return "the server address has no valid host";
      port = after.substr(1);
      if (port.empty()) return "the server address has an invalid port";
    }
  } else {
    size_t colon = authority.find(':');
    host = lower(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return "the server address has an invalid port";
    }
  }
  if (host.empty() || host == "[]") return "the server address has no host";
  // The digit and length checks run first and keep stoi within range: at most 99999 reaches it.
  // Ports 1 to 65535 pass.
  if (!port.empty() && (!all_digits(port) || port.size() > 5 || std::stoi(std::string(port)) > 65535 ||
                        std::stoi(std::string(port)) == 0))
    return "the server address has an invalid port";
  if (!https && !is_loopback(host))
    return "the server address must begin with https:// (http:// is for this computer only)";
  return std::nullopt;
}

}  // namespace kv::qor
