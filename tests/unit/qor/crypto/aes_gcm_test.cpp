/*
 * Checks AES-256-GCM sealing against published results, then checks that opening gives the text
 * back only for the same key, nonce and bytes.
 */
#include "src/qor/crypto/aes_gcm.hpp"

#include <gtest/gtest.h>

#include "src/qor/crypto/encoding.hpp"

namespace kv::qor {
namespace {

// Test vectors of the GCM specification (McGrew and Viega), AES-256 cases.
TEST(Aes256Gcm, MatchesThePublishedVectors) {
  const std::string zero_key(32, '\0'), zero_nonce(12, '\0');
  EXPECT_EQ(to_hex(aes256_gcm_seal(zero_key, zero_nonce, "")), "530f8afbc74536b9a963b4f1c4cb738b");
  EXPECT_EQ(to_hex(aes256_gcm_seal(zero_key, zero_nonce, std::string(16, '\0'))),
            "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
}

TEST(Aes256Gcm, OpensOnlyWithTheKeyAndAnUnalteredText) {
  const std::string key(32, 'k'), nonce(12, 'n');
  std::string sealed = aes256_gcm_seal(key, nonce, "backup bytes");
  EXPECT_EQ(aes256_gcm_open(key, nonce, sealed), "backup bytes");
  EXPECT_FALSE(aes256_gcm_open(std::string(32, 'K'), nonce, sealed));
  EXPECT_FALSE(aes256_gcm_open(key, std::string(12, 'N'), sealed));
  std::string altered = sealed;
  // The tag follows the ciphertext, so this flips one bit of the tag.
  altered.back() ^= 0x01;
  EXPECT_FALSE(aes256_gcm_open(key, nonce, altered));
  // Fifteen bytes are fewer than the 16-byte tag, so this must be refused without reading past the
  // end. An empty text, by contrast, seals to the tag alone and opens as an empty string, not as a
  // failure.
  EXPECT_FALSE(aes256_gcm_open(key, nonce, sealed.substr(0, 15)));
  EXPECT_EQ(aes256_gcm_open(key, nonce, aes256_gcm_seal(key, nonce, "")), "");
}

}  // namespace
}  // namespace kv::qor
