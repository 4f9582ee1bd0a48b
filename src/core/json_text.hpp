#pragma once
// Pieces of JSON text written straight into an answer, for a body that
// writes a long list while it reads the rows instead of building a Json tree
// first. Each writes exactly what Json::dump() writes for the same value with
// ensure_ascii set, so such a list reads back as the tree it stands for.
//
// Text is written in ASCII alone: a script engine keeps such a text in one
// byte per character, which halves what the page copies and parses of a list
// of tens of megabytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// A string in double quotes: `"` and `\` escaped, the control characters
// below U+0020 as \b \t \n \f \r or \u00xx, every character beyond ASCII as
// \uxxxx (a surrogate pair above U+FFFF), the rest as it is. `text` must be
// valid UTF-8 (the store's reads ensure it).
void append_json_string(std::string& out, std::string_view text);

void append_json_number(std::string& out, std::int64_t n);

// As Json writes a float: shortest round-trip form, "45.0" for a whole
// number, and null for NaN or infinity.
void append_json_number(std::string& out, double x);

// One object appended to `out` member by member, in the order they are
// given: "{" at the start, "," between members, "}" at close(). Keys must
// need no escape.
class JsonObjectText {
 public:
  explicit JsonObjectText(std::string& out);
  JsonObjectText& text(std::string_view key, std::string_view value);
  // Absent writes null.
  JsonObjectText& optional_text(std::string_view key, const std::optional<std::string>& value);
  JsonObjectText& number(std::string_view key, std::int64_t value);
  JsonObjectText& number(std::string_view key, double value);
  void close();

 private:
  void key(std::string_view key);
  std::string& out_;
  bool first_ = true;
};

// JSON text in ASCII alone, as above: each character beyond ASCII of
// `json` (valid UTF-8 JSON text, where only strings can hold them) written
// as its escape. Reads back as the same value.
std::string json_ascii_only(std::string_view json);

// Whether every byte of `text` is ASCII.
bool is_ascii(std::string_view text);

}  // namespace kv
