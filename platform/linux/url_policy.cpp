/*
 * Turns away a URL holding a control byte, then looks for an allowed prefix with text after it.
 */
#include "platform/linux/url_policy.hpp"

#include <array>

namespace kv::platform {
namespace {

// `prefix` must be lower case already: only `text` is folded, and only A to Z.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_openable_url(std::string_view url) {
  for (char c : url) {
    // Where char is signed, UTF-8 bytes would be negative and fail the 0x20 test.
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  constexpr std::array<std::string_view, 4> kAllowed = {"http://", "https://", "mailto:", "tel:"};
  for (auto prefix : kAllowed)
    if (starts_with_ignoring_case(url, prefix) && url.size() > prefix.size()) return true;
  return false;
}

}  // namespace kv::platform
