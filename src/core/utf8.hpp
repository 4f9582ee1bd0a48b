#pragma once
// UTF-8 checks and repairs for bytes that come off the network, the disk or
// the database. The one validator of the program: strict (no overlong forms,
// no surrogates, nothing past U+10FFFF), with a fast path for ASCII runs,
// which most stored and received text is.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv::utf8 {

bool is_valid(std::string_view bytes);

// Valid sequences are kept; each broken one (its longest valid start, or one
// byte) becomes U+FFFD.
std::string decode_lossy(std::string_view bytes);

// The first `count` characters (code points) of valid UTF-8 text.
std::string first_chars(std::string_view text, size_t count);
// The number of characters (code points) of valid UTF-8 text: the length a
// user sees limits in, whatever each character's byte length.
size_t char_count(std::string_view text);

}  // namespace kv::utf8
