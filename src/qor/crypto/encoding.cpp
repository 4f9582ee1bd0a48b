/*
 * Converts bytes to and from hex and Base64 text. The encoders accept any bytes and cannot reject
 * input; the decoders stop at the first fault their order of checks finds and throw DecodeError,
 * so no partial result gets out. Base64 decoding uses a reverse table for the symbols and treats
 * the last quad apart from the complete ones before it.
 */
#include "src/qor/crypto/encoding.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

namespace kv::qor {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Marks a byte outside the alphabet. Real symbol values run from 0 to 63, so the two cannot be
// confused.
constexpr unsigned char kInvalid = 0xFF;

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte taken as the character of the same number, quoted the way the
// message names it: printable ones as they are, the rest as escapes.
std::string quoted_char(unsigned char c) {
  switch (c) {
    case '\0': return "'\\0'";
    case '\t': return "'\\t'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    default: break;
  }
  if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "'\\u{%x}'", c);
    return buf;
  }
  std::string out = "'";
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    // From 0x80 up the character needs two bytes in UTF-8: 0xE9 is written as 0xC3 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out + "'";
}

// Symbol values by byte, built on first use; C++ makes the initialisation of a local static happen
// once even with several threads. The sign "=" is not in the alphabet, so it maps to kInvalid.
const std::array<unsigned char, 256>& base64_table() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    t.fill(kInvalid);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
    return t;
  }();
  return table;
}

[[noreturn]] void invalid_symbol(size_t offset, unsigned char byte) {
  throw DecodeError("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

// Writes the top bytes of a 24-bit group, highest first, by shifts of 16, 8 and 0. A short last
// quad asks for fewer than three.
void append_quad(std::string& out, std::uint32_t bits, size_t bytes) {
  for (size_t k = 0; k < bytes; ++k) out += static_cast<char>((bits >> (16 - 8 * k)) & 0xFF);
}

}  // namespace

std::string to_hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
  }
  return out;
}

std::string from_hex(std::string_view text) {
  if (text.size() % 2 != 0) throw DecodeError("Odd number of digits");
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    // The high digit is checked before the low one is looked at, so the error names the earliest
    // bad byte of the text.
    int high = hex_value(static_cast<unsigned char>(text[i]));
    if (high < 0)
      throw DecodeError("Invalid character " + quoted_char(static_cast<unsigned char>(text[i])) +
                        " at position " + std::to_string(i));
    int low = hex_value(static_cast<unsigned char>(text[i + 1]));
    if (low < 0)
      throw DecodeError("Invalid character " + quoted_char(static_cast<unsigned char>(text[i + 1])) +
                        " at position " + std::to_string(i + 1));
    out += static_cast<char>((high << 4) | low);
  }
  return out;
}

std::string to_base64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                      (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kBase64Alphabet[(n >> shift) & 0x3F];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left, and the missing ones count as zero bits. "M" gives "TQ==" and
    // "Ma" gives "TWE=".
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64Alphabet[(n >> 18) & 0x3F];
    out += kBase64Alphabet[(n >> 12) & 0x3F];
    out += rest == 2 ? kBase64Alphabet[(n >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

// The checks run in the order that decides which fault of a text with
// several is named: a stray last byte first (a trailing line break is the
// common case), then the complete quads before the last one, then the last
// quad with its padding, length, padding count and unused bits.
std::string from_base64(std::string_view text) {
  const auto& table = base64_table();
  const size_t n = text.size();
  const size_t rem = n % 4;
  // A last byte that is a symbol or "=" passes here and fails further down: "AAAAA" has body 4 and
  // one symbol left, hence "Invalid input length: 5".
  if (rem == 1) {
    unsigned char last = static_cast<unsigned char>(text[n - 1]);
    if (last != '=' && table[last] == kInvalid) invalid_symbol(n - 1, last);
  }
  // The last quad, complete or not, may carry padding: it is read apart.
  size_t body = n - rem;
  // With 8 characters the body is 4 and the last quad is read apart; with 6 it is also 4, leaving
  // two characters.
  body = (rem == 0 && body >= 4) ? body - 4 : body;

  std::string out;
  out.reserve(n / 4 * 3);
  for (size_t i = 0; i < body; i += 4) {
    std::uint32_t bits = 0;
    for (size_t k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      unsigned char v = table[c];
      // This also refuses "=" in any quad before the last.
      if (v == kInvalid) invalid_symbol(i + k, c);
      bits = (bits << 6) | v;
    }
    append_quad(out, bits, 3);
  }

  size_t morsels = 0;
  size_t padding = 0;
  size_t first_padding = 0;
  unsigned char last_symbol = 0;
  std::array<unsigned char, 4> values{};
  for (size_t k = 0; body + k < n; ++k) {
    unsigned char c = static_cast<unsigned char>(text[body + k]);
    if (c == '=') {
      // Padding may only follow two or three symbols of the quad.
      if (k < 2) invalid_symbol(body + k, c);
      if (padding == 0) first_padding = k;
      ++padding;
      continue;
    }
    // A symbol after padding puts the blame on the first "=", not on the symbol: "AA=A" fails at
    // offset 2.
    if (padding > 0) invalid_symbol(body + first_padding, '=');
    unsigned char v = table[c];
    if (v == kInvalid) invalid_symbol(body + k, c);
    last_symbol = c;
    values[morsels++] = v;
  }
  // Empty text is valid and decodes to nothing, which is why n is tested here and below.
  if (n > 0 && morsels < 2) throw DecodeError("Invalid input length: " + std::to_string(body + morsels));
  // "AA==" and "AAA=" add up to four, while "AAA" without its padding stops here.
  if ((padding + morsels) % 4 != 0) throw DecodeError("Invalid padding");

  // Two, three or four symbols carry one, two or three whole bytes.
  const size_t bytes = morsels * 6 / 8;
  std::uint32_t bits = (std::uint32_t{values[0]} << 18) | (std::uint32_t{values[1]} << 12) |
                       (std::uint32_t{values[2]} << 6) | values[3];
  // Masks the bits below the decoded bytes. For "TR==" one byte is decoded and the mask is 0xFFFF;
  // R is 17, whose lowest bit falls inside it, so the text is refused. This leaves one accepted
  // spelling for each byte string.
  const std::uint32_t unused = 0xFFFFFFu >> (bytes * 8);
  if (n > 0 && (bits & unused) != 0)
    throw DecodeError("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                      std::to_string(body + morsels - 1) + ".");
  append_quad(out, bits, bytes);
  return out;
}

}  // namespace kv::qor
