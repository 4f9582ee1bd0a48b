#pragma once
// Small UTF-8 tools for texts that come off the network or the disk.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv::utf8 {

bool is_valid(std::string_view bytes);

// Valid sequences are kept; each broken one becomes U+FFFD.
std::string decode_lossy(std::string_view bytes);

// The first `count` characters (code points) of valid UTF-8 text.
std::string first_chars(std::string_view text, size_t count);

}  // namespace kv::utf8
