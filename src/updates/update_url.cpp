/*
 * Decides from an address's text alone, with no name lookup, whether updates may be fetched from
 * it. is_allowed_update_url() settles https by the prefix and the character after it; for plain
 * http it cuts out the host with host_of() and compares that with the loopback forms. An empty
 * host matches none of them, so an authority that host_of() rejects is refused.
 */
#include "src/updates/update_url.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace kv::updates {
namespace {

// `prefix` must be given in lower case, since folding is applied to `text` alone.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
           return p == std::tolower(static_cast<unsigned char>(t));
         });
}

bool is_octet(std::string_view part) {
  // The limit of three digits also keeps std::stoi in range.
  if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
  if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::stoi(std::string(part)) <= 255;
}

bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    std::string_view part = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // "127.0.0.1." fails here on its empty fifth part, while "127.1" gets through the loop and
    // fails the count of four.
    if (!is_octet(part) || (parts == 0 && part != "127")) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// The host of an "http://" URL, without a port; empty when the URL carries
// user information, which has no place in an update address.
std::string host_of(std::string_view rest) {
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return {};
  if (authority.starts_with("[")) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return {};
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return {};
    // The brackets stay on, so "[::1]:8080" gives "[::1]".
    return std::string(authority.substr(0, close + 1));
  }
  std::string host(authority.substr(0, authority.find(':')));
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

}  // namespace

bool is_allowed_update_url(std::string_view url, bool allow_loopback_http) {
  if (starts_with_nocase(url, "https://")) return url.size() > 8 && url[8] != '/';
  if (!allow_loopback_http || !starts_with_nocase(url, "http://")) return false;
  std::string host = host_of(url.substr(7));
  return host == "localhost" || host == "[::1]" || is_loopback_ipv4(host);
}

}  // namespace kv::updates
