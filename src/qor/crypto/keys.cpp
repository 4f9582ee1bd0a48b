/*
 * Derives, hashes, generates and wraps the account's keys. A password goes through derive_key to
 * give a wrapping key, under which wrap_data_key seals a data key into text and unwrap_data_key
 * opens it again. Hex and Base64 faults are turned into crypto errors here, so callers of these
 * functions need not handle DecodeError.
 */
#include "src/qor/crypto/keys.hpp"

#include <argon2.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>

#include "src/qor/crypto/aes_gcm.hpp"
#include "src/qor/crypto/encoding.hpp"
#include "src/qor/crypto/random.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

// These three settings shape the derived key. Changing one gives a different key for the same
// password and salt, so data keys already wrapped would no longer open.
constexpr std::uint32_t kArgonMemoryKib = 19456;
constexpr std::uint32_t kArgonPasses = 2;
constexpr std::uint32_t kArgonLanes = 1;
constexpr size_t kMinSaltBytes = 8;

Key32 to_key(std::string_view bytes) {
  Key32 key{};
  // Copies 32 bytes without looking at the size, so the caller must supply at least that many.
  std::copy_n(bytes.begin(), key.size(), key.begin());
  return key;
}

[[noreturn]] void refused_digest() { throw QorError::crypto("SHA-256 refused by the library"); }

}  // namespace

// The view points into the caller's key and must not outlive it.
std::string_view key_bytes(const Key32& key) {
  return {reinterpret_cast<const char*>(key.data()), key.size()};
}

Key32 derive_key(std::string_view password, std::string_view salt_hex) {
  std::string salt;
  try {
    salt = from_hex(salt_hex);
  } catch (const DecodeError& e) {
    throw QorError::crypto(std::string("盐格式不合法: ") + e.what());
  }
  // Counts decoded bytes, so the salt needs at least 16 hex characters.
  if (salt.size() < kMinSaltBytes) throw QorError::crypto("salt is too short");
  Key32 key{};
  int rc = argon2id_hash_raw(kArgonPasses, kArgonMemoryKib, kArgonLanes, password.data(),
                             password.size(), salt.data(), salt.size(), key.data(), key.size());
  if (rc != ARGON2_OK) throw QorError::crypto(argon2_error_message(rc));
  return key;
}

std::string hmac_sha256_hex(const Key32& key, std::string_view message) {
  unsigned char mac[SHA256_DIGEST_LENGTH];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length);
  return to_hex({reinterpret_cast<const char*>(mac), length});
}

Key32 sha256_bytes(std::string_view data) {
  Key32 digest{};
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
  return digest;
}

std::string sha256_hex(std::string_view data) { return to_hex(key_bytes(sha256_bytes(data))); }

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
  // If this throws, ctx_ already owns the context and frees it.
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) refused_digest();
}

void Sha256Stream::update(std::string_view piece) {
  if (EVP_DigestUpdate(ctx_.get(), piece.data(), piece.size()) != 1) refused_digest();
}

std::string Sha256Stream::finish_hex() {
  Key32 digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length) != 1) refused_digest();
  return to_hex(key_bytes(digest));
}

std::string random_salt_hex() { return to_hex(random_bytes(16)); }

Key32 random_data_key() { return to_key(random_bytes(32)); }

std::string random_code_chars(size_t count) {
  // A byte below 248 (8 × 31) maps onto the alphabet evenly; the few above
  // are drawn again, so no character is favoured.
  constexpr unsigned kAccept = 248;
  std::string out;
  out.reserve(count);
  while (out.size() < count) {
    // Draws a few spare bytes to make up for rejected ones: five characters ask for nine bytes.
    // Byte 247 gives 247 % 31 = 30, the last character. If too many are rejected, the outer loop
    // draws again for what is still missing.
    for (unsigned char b : random_bytes(count - out.size() + 4)) {
      if (b >= kAccept) continue;
      out += kRecoveryAlphabet[b % kRecoveryAlphabet.size()];
      if (out.size() == count) break;
    }
  }
  return out;
}

std::string generate_recovery_code() {
  std::string code;
  for (int group = 0; group < 4; ++group) {
    if (group > 0) code += '-';
    code += random_code_chars(5);
  }
  return code;
}

std::string wrap_data_key(const Key32& key, const Key32& wrapping_key) {
  // Each wrap needs a fresh nonce, since using one twice under the same key breaks GCM. It is not
  // secret and is stored in front, where unwrap_data_key cuts it off again.
  std::string nonce = random_bytes(kGcmNonceBytes);
  return to_base64(nonce + aes256_gcm_seal(key_bytes(wrapping_key), nonce, key_bytes(key)));
}

Key32 unwrap_data_key(std::string_view wrapped, const Key32& wrapping_key) {
  std::string raw;
  try {
    raw = from_base64(wrapped);
  } catch (const DecodeError& e) {
    throw QorError::crypto(std::string("包裹密文不是合法 base64: ") + e.what());
  }
  // Rules out text with nothing after the nonce. A remainder of 1 to 15 bytes passes, but is
  // shorter than a tag and so ends in the unlock error below.
  if (raw.size() <= kGcmNonceBytes) throw QorError::crypto("包裹密文过短");
  std::string_view all(raw);
  auto opened = aes256_gcm_open(key_bytes(wrapping_key), all.substr(0, kGcmNonceBytes),
                                all.substr(kGcmNonceBytes));
  // A wrong key and an altered text look the same to GCM, so both give this message.
  if (!opened) throw QorError::crypto("解锁失败（密码或恢复码不正确）");
  // Text sealed under the right key can still hold something other than a data key; to_key relies
  // on this check.
  if (opened->size() != 32) throw QorError::crypto("包裹密文内容长度异常");
  return to_key(*opened);
}

}  // namespace kv::qor
