#pragma once
#include <string>
#include <string_view>

namespace kv {

// Trims leading and trailing characters with the Unicode White_Space property
// (U+3000 ideographic space included). Invalid UTF-8 is left as it is.
std::string trim_unicode(std::string_view s);

}  // namespace kv
