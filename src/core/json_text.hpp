#pragma once
// Pieces of JSON text written straight into an answer, for a body that
// writes a long list while it reads the rows instead of building a Json tree
// first. Each writes exactly what Json::dump() writes for the same value, so
// such a list cannot be told from one built as a tree.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// A string in double quotes: `"` and `\` escaped, the control characters
// below U+0020 as \b \t \n \f \r or \u00xx, everything else as it is.
// `text` must be valid UTF-8 (the store's reads ensure it).
void append_json_string(std::string& out, std::string_view text);

void append_json_number(std::string& out, std::int64_t n);

// As Json writes a float: shortest round-trip form, "45.0" for a whole
// number, and null for NaN or infinity.
void append_json_number(std::string& out, double x);

}  // namespace kv
