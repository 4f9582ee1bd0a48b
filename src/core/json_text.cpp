/*
 * Appends strings, numbers and flat objects to a caller's string as JSON text, and rewrites
 * finished JSON text in ASCII. The string writer copies unescaped runs whole and hands everything
 * between them to the escape helpers; the object writer builds on the same string and number
 * functions and keeps only a reference to the output and a flag for the comma. UTF-8 is decoded
 * here without being checked, so callers must pass valid text.
 */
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

// DEL too, as Json writes it in ASCII alone.
bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x7F; }

void append_u_escape(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escaped[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                           kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
  out.append(escaped, sizeof escaped);
}

// Writes the character whose UTF-8 sequence starts at text[i] as its
// escape; returns the sequence's length. Valid UTF-8 is assumed.
std::size_t append_escaped_char(std::string& out, std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The shift leaves just the lead byte's payload bits: 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. E2 82 AC starts as 0x2, grows to 0x82 and ends as 0x20AC.
  unsigned point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
    point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  // Above U+FFFF one unit is too small, so the 20 bits left after the subtraction are split in
  // two. U+1F600 leaves 0xF600, which gives D83D and DE00.
  if (point > 0xFFFF) {
    point -= 0x10000;
    append_u_escape(out, 0xD800 + (point >> 10));
    append_u_escape(out, 0xDC00 + (point & 0x3FF));
  } else {
    append_u_escape(out, point);
  }
  return length;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Plain stretches go in with one append each; most texts have no escape.
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) {
      ++i;
      continue;
    }
    // The pending run must go out before the escape to keep the order; it may be empty.
    out.append(text.substr(plain_from, i - plain_from));
    if (c >= 0x80) {
      i += append_escaped_char(out, text, i);
    } else {
      // Once controls and DEL are dealt with, only the quote and the backslash remain, and both
      // take a plain backslash.
      if (c < 0x20) append_control(out, c);
      else if (c == 0x7F) append_u_escape(out, c);
      else {
        out += '\\';
        out += static_cast<char>(c);
      }
      ++i;
    }
    plain_from = i;
  }
  out.append(text.substr(plain_from));
  out += '"';
}

void append_json_number(std::string& out, std::int64_t n) {
  // The longest value, the lowest int64, takes 20 characters with its sign, so the conversion
  // cannot run out of room.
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

// The closing brace comes only from close(), not from a destructor, so even an object without
// members must be closed. `out` must outlive this writer.
JsonObjectText::JsonObjectText(std::string& out) : out_(out) { out_ += '{'; }

void JsonObjectText::key(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += key;
  out_ += "\":";
}

JsonObjectText& JsonObjectText::text(std::string_view key, std::string_view value) {
  // The parameter hides the method of the same name, hence this->.
  this->key(key);
  append_json_string(out_, value);
  return *this;
}

JsonObjectText& JsonObjectText::optional_text(std::string_view key,
                                              const std::optional<std::string>& value) {
  // text() writes the key itself, so writing it before this branch would put it out twice.
  if (value) return text(key, *value);
  this->key(key);
  out_ += "null";
  return *this;
}

JsonObjectText& JsonObjectText::number(std::string_view key, std::int64_t value) {
  this->key(key);
  append_json_number(out_, value);
  return *this;
}

JsonObjectText& JsonObjectText::number(std::string_view key, double value) {
  this->key(key);
  append_json_number(out_, value);
  return *this;
}

void JsonObjectText::close() { out_ += '}'; }

std::string json_ascii_only(std::string_view json) {
  std::string out;
  // The extra eighth is only a starting size: a two-byte character grows to six, and the string
  // reallocates when that is not enough.
  out.reserve(json.size() + json.size() / 8);
  std::size_t i = 0;
  while (i < json.size()) {
    std::size_t run = i;
    while (run < json.size() && static_cast<unsigned char>(json[run]) < 0x80) ++run;
    out.append(json.substr(i, run - i));
    // The escape helper reads the byte at `run`, so the end must be caught first.
    if (run == json.size()) break;
    i = run + append_escaped_char(out, json, run);
  }
  return out;
}

bool is_ascii(std::string_view text) {
  // OR-ing the bytes together keeps the top bit if one of them has it; empty text counts as ASCII.
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace kv
