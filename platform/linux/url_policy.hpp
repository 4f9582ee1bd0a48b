#pragma once
// Which URLs the program hands to the system's default handler: web pages,
// mail and phone links only. Anything else (file:, custom schemes, javascript:)
// could open local files or start arbitrary scheme handlers from page input.
#include <string_view>

namespace kv::platform {

// True for URLs beginning with "http://", "https://", "mailto:" or "tel:",
// the scheme compared without regard to letter case, with something after
// the scheme and no control character (which no valid URL holds).
bool is_openable_url(std::string_view url);

}  // namespace kv::platform
