#pragma once
// AES-256-GCM with a 96-bit nonce, a 128-bit tag and no associated data: the
// cipher of wrapped data keys and of encrypted backups.
#include <optional>
#include <string>
#include <string_view>

namespace kv::qor {

inline constexpr size_t kGcmKeyBytes = 32;
inline constexpr size_t kGcmNonceBytes = 12;
inline constexpr size_t kGcmTagBytes = 16;

// The ciphertext followed by the tag. Throws QorError::crypto with the
// cipher's own text if it refuses (a key or nonce of the wrong size).
std::string aes256_gcm_seal(std::string_view key, std::string_view nonce, std::string_view plain);

// The plain bytes, or none when the tag does not verify: a wrong key, an
// altered text, or input shorter than the tag. Throws QorError::crypto only
// for a key or nonce of the wrong size.
std::optional<std::string> aes256_gcm_open(std::string_view key, std::string_view nonce,
                                           std::string_view sealed);

}  // namespace kv::qor
