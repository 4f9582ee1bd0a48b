#include "src/core/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "src/core/json.hpp"

namespace kv {
namespace {

// The escape of each control character, as Json writes it.
void append_control(std::string& out, unsigned char c) {
  switch (c) {
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escaped, sizeof escaped);
    }
  }
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Plain stretches go in with one append each; most texts have no escape.
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) continue;
    out.append(text.substr(plain_from, i - plain_from));
    if (c < 0x20) append_control(out, c);
    else {
      out += '\\';
      out += static_cast<char>(c);
    }
    plain_from = i + 1;
  }
  out.append(text.substr(plain_from));
  out += '"';
}

void append_json_number(std::string& out, std::int64_t n) {
  std::array<char, 24> digits;
  auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), end);
}

void append_json_number(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  // The same routine Json's own writer calls, so the digits agree.
  std::array<char, 64> digits;
  char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), x);
  out.append(digits.data(), end);
}

}  // namespace kv
