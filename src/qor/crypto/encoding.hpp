#pragma once
// The two text forms of bytes that the account service and the session file
// use: lower-case hex (salts, the login proof, digests) and standard padded
// Base64 (wrapped keys). Decoding is strict, and each failure is described in
// the words the account's error texts carry.
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv::qor {

// A text that is not what the decoder accepts; what() describes why.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Two characters of "0123456789abcdef" per byte, high nibble first.
std::string to_hex(std::string_view bytes);

// Pairs of hex digits of either case. Fails with "Odd number of digits" for a
// text of odd length (before any character is looked at), else with
// "Invalid character 'z' at position 3" for the first non-hex byte.
std::string from_hex(std::string_view text);

// RFC 4648 section 4, padded with "=".
std::string to_base64(std::string_view bytes);

// Strict standard Base64: the 64 characters only, "=" exactly where the
// length calls for it, no white space, and the unused low bits of the last
// character zero. Failures: "Invalid symbol 10, offset 80.", "Invalid input
// length: 5", "Invalid last symbol 66, offset 3.", "Invalid padding".
std::string from_base64(std::string_view text);

}  // namespace kv::qor
