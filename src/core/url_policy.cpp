/*
 * Refuses a URL that holds a control byte, then accepts only those that match a fixed list of
 * prefixes.
 */
#include "src/core/url_policy.hpp"

#include <array>

namespace kv {

bool is_openable_url(std::string_view url) {
  for (char c : url) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  constexpr std::array<std::string_view, 4> kAllowed = {"http://", "https://", "mailto:", "tel:"};
  // The length must exceed the prefix, so a bare "tel:" is refused.
  for (auto prefix : kAllowed)
    if (url.size() > prefix.size() && url.substr(0, prefix.size()) == prefix) return true;
  return false;
}

}  // namespace kv
