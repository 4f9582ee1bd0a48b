#pragma once
// Text form of a 32-byte key: standard Base64, as kept in the key file and
// in the Secret Service.
#include <optional>
#include <string>
#include <string_view>

#include "src/secrets/key_file.hpp"

namespace kv::secrets {

std::string encode_key(const KeyBytes& key);
// Absent unless `text` (surrounding blanks ignored) is exactly 32 bytes.
std::optional<KeyBytes> decode_key(std::string_view text);
KeyBytes random_key();

std::string base64_encode(const unsigned char* data, size_t size);
// Standard alphabet with padding; absent for anything else.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace kv::secrets
