#pragma once
// Which URLs the program hands to the system's default handler: web pages,
// mail and phone links only. Anything else (file:, custom schemes,
// javascript:) could open local files or start arbitrary scheme handlers
// from page input. The one rule for the open_url command, the opener plugin
// and links the user clicks in the page.
#include <string_view>

namespace kv {

// True for URLs beginning with "http://", "https://", "mailto:" or "tel:"
// exactly as written (schemes in lower case, the way the page and the web
// view spell them), with something after the scheme and no control
// character (which no valid URL holds).
bool is_openable_url(std::string_view url);

}  // namespace kv
