#pragma once
// The keys of an account. The password never leaves this machine: Argon2id
// turns it and the account's first salt into the key-encryption key K; the
// service gets only an HMAC of the second salt under K (the login proof) and
// the data key wrapped under K. The data key, which encrypts the backups,
// exists in clear only in memory.
//
// Every function is stateless and safe on any thread. Only derive_key,
// wrap_data_key and unwrap_data_key fail, with QorError::crypto.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace kv::qor {

// A 32-byte key (the key-encryption key, a data key, a recovery key).
using Key32 = std::array<std::uint8_t, 32>;

std::string_view key_bytes(const Key32& key);

// Argon2id v1.3, 19,456 KiB, 2 passes, one lane, 32 bytes out, over the
// password's UTF-8 bytes exactly as given and the hex-decoded salt (either
// case). Fails for a salt that is not hex or is shorter than 8 bytes.
Key32 derive_key(std::string_view password, std::string_view salt_hex);

// HMAC-SHA-256 under `key` of `message`, as lower-case hex. For the login
// proof the message is the second salt's own characters, not their value.
std::string hmac_sha256_hex(const Key32& key, std::string_view message);

Key32 sha256_bytes(std::string_view data);
std::string sha256_hex(std::string_view data);

// The SHA-256 of bytes that arrive in pieces, such as a download as it
// streams; the same digest sha256_hex() gives of them all at once.
class Sha256Stream {
 public:
  Sha256Stream();
  void update(std::string_view piece);
  // As lower-case hex. Call once, after the last piece.
  std::string finish_hex();

 private:
  std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> ctx_;
};

// 16 random bytes as 32 lower-case hex characters.
std::string random_salt_hex();
Key32 random_data_key();

// The 31 characters a recovery code is made of: no 0, 1, I, L or O.
inline constexpr std::string_view kRecoveryAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

// `count` characters of the recovery alphabet, each chosen uniformly.
std::string random_code_chars(size_t count);
// Four groups of five joined by "-": 23 characters.
std::string generate_recovery_code();

// Nonce (12) + AES-256-GCM of the key (32) + tag (16), in standard Base64:
// 80 characters, different every time.
std::string wrap_data_key(const Key32& key, const Key32& wrapping_key);
Key32 unwrap_data_key(std::string_view wrapped, const Key32& wrapping_key);

}  // namespace kv::qor
