#pragma once
// Fresh bytes from the operating system's secure generator (through
// OpenSSL's), drawn anew for every salt, key, nonce and recovery code.
#include <cstddef>
#include <string>

namespace kv::qor {

// Throws QorError::crypto when the generator fails, which only a broken
// system does; nothing made from a failed draw is ever used.
std::string random_bytes(size_t count);

}  // namespace kv::qor
