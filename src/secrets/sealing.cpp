/*
 * Encrypts strings for storage with AES-256-GCM and opens them again. Sealing fetches the current
 * master key, draws a nonce and puts the encrypted box as Base64 behind a header; opening reads
 * the letter in that header to choose the key and returns the text only after the tag has matched.
 * Both directions build the header with the same function, since a single differing byte would
 * make the tag fail.
 */
#include "src/secrets/sealing.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "src/secrets/key_codec.hpp"
#include "src/secrets/master_key.hpp"
#include "src/secrets/secrets_error.hpp"

namespace kv {
namespace {

// "kvsealed:1:s:" + Base64(nonce | ciphertext | tag). The letter names the
// key's home; the whole header is authenticated with the value, so changing
// it makes the value unreadable rather than opening it under another key.
constexpr std::string_view kMarker = "kvsealed:";
// Compared exactly when a value is opened: a sealed value with another version text reads as
// absent.
constexpr std::string_view kVersion = "1:";
constexpr size_t kNonceSize = 12;
// The full GCM tag. An empty secret makes a box of 12 + 16 = 28 bytes, the shortest that
// unseal_secret accepts.
constexpr size_t kTagSize = 16;

std::string header(secrets::KeySource source) {
  return std::string(kMarker) + std::string(kVersion) + static_cast<char>(source) + ":";
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx new_ctx() {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw SecretsError("the cipher could not be set up");
  return ctx;
}

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

bool is_sealed(std::string_view stored) { return stored.substr(0, kMarker.size()) == kMarker; }

std::string seal_secret(std::string_view plain) {
  secrets::MasterKey key = secrets::sealing_key();
  const std::string head = header(key.source);

  // GCM keeps the ciphertext as long as the text, so the size is known beforehand. A 5-byte secret
  // gives 33 bytes: nonce at 0 to 11, ciphertext at 12 to 16, tag at 17 to 32.
  std::string box(kNonceSize + plain.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(box.data());
  // GCM loses its protection when a nonce repeats under one key, so each call draws a new one.
  if (RAND_bytes(out, static_cast<int>(kNonceSize)) != 1) {
    OPENSSL_cleanse(key.bytes.data(), key.bytes.size());
    throw SecretsError("the random generator failed");
  }
  CipherCtx ctx = new_ctx();
  int len = 0;
  // The update without an output buffer feeds the header in as authenticated data and has to come
  // before the text. The tag can be fetched only after the final call.
  bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), out) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(head), static_cast<int>(head.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), out + kNonceSize, &len, bytes(plain),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), out + kNonceSize + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                out + kNonceSize + plain.size()) == 1;
  OPENSSL_cleanse(key.bytes.data(), key.bytes.size());
  if (!ok) throw SecretsError("the cipher failed");
  return head + secrets::base64_encode(out, box.size());
}

std::optional<std::string> unseal_secret(std::string_view stored) {
  if (!is_sealed(stored)) return std::string(stored);

  std::string_view rest = stored.substr(kMarker.size());
  // In "1:s:AAAA" the letter stands at index 2 and its colon at 3. The size test comes before the
  // indexing, so a value cut off after the version is turned down without reading past its end.
  if (rest.substr(0, kVersion.size()) != kVersion || rest.size() < kVersion.size() + 2 ||
      rest[kVersion.size() + 1] != ':')
    return std::nullopt;
  const char letter = rest[kVersion.size()];
  if (letter != static_cast<char>(secrets::KeySource::SecretService) &&
      letter != static_cast<char>(secrets::KeySource::KeyFile))
    return std::nullopt;
  const auto source = static_cast<secrets::KeySource>(letter);
  const std::string head = header(source);

  // The checks above prove that the value starts with this very header, 9 + 2 + 2 = 13 characters,
  // so the rest is the Base64 box.
  auto box = secrets::base64_decode(stored.substr(head.size()));
  // Without the lower bound, the subtraction for cipher_size below would wrap round to a huge
  // number.
  if (!box || box->size() < kNonceSize + kTagSize) return std::nullopt;
  auto key = secrets::opening_key(source);
  if (!key) return std::nullopt;

  const auto* in = bytes(*box);
  const size_t cipher_size = box->size() - kNonceSize - kTagSize;
  std::string plain(cipher_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  // The expected tag must be set before the final call, which is the step that compares it. Until
  // then the bytes in `plain` are unproven.
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), in) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(head), static_cast<int>(head.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out, &len, in + kNonceSize, static_cast<int>(cipher_size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                                const_cast<unsigned char*>(in + kNonceSize + cipher_size)) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
  OPENSSL_cleanse(key->data(), key->size());
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

}  // namespace kv
