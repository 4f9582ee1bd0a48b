/*
 * Seals and opens byte strings with OpenSSL's EVP interface. Both directions check the sizes, set
 * up a context with start, pass the data through update and then finalise, where the tag is
 * produced or verified. The context belongs to one call and is freed on every way out, including a
 * throw.
 */
#include "src/qor/crypto/aes_gcm.hpp"

#include <openssl/evp.h>

#include <memory>

#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// EVP takes the key and nonce as bare pointers without lengths, so a short one would be read past
// its end. This must run before start.
void check_sizes(std::string_view key, std::string_view nonce) {
  if (key.size() != kGcmKeyBytes) throw QorError::crypto("invalid key length");
  if (nonce.size() != kGcmNonceBytes) throw QorError::crypto("invalid nonce length");
}

// EVP takes lengths as int: large inputs go through in pieces.
bool update(EVP_CIPHER_CTX* ctx, unsigned char* out, std::string_view in, bool encrypt) {
  // 2^30 fits in an int. An input of 2.5 GiB goes through as 1, 1 and 0.5 GiB, and empty input
  // makes no call at all.
  constexpr size_t kPiece = size_t{1} << 30;
  for (size_t done = 0; done < in.size(); done += kPiece) {
    const std::string_view piece = in.substr(done, kPiece);
    int written = 0;
    const int size = static_cast<int>(piece.size());
    const int ok = encrypt ? EVP_EncryptUpdate(ctx, out + done, &written, bytes(piece), size)
                           : EVP_DecryptUpdate(ctx, out + done, &written, bytes(piece), size);
    // GCM gives out as many bytes as it takes in, which is what makes out + done the right place
    // for the next piece.
    if (ok != 1 || written != size) return false;
  }
  return true;
}

CipherCtx start(std::string_view key, std::string_view nonce, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw QorError::crypto("aead::Error");
  const int enc = encrypt ? 1 : 0;
  // The order matters: the cipher is chosen first, then the nonce length, and last the key and
  // nonce that are read by those settings.
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kGcmNonceBytes), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce), enc) != 1)
    throw QorError::crypto("aead::Error");
  return ctx;
}

}  // namespace

std::string aes256_gcm_seal(std::string_view key, std::string_view nonce, std::string_view plain) {
  check_sizes(key, nonce);
  CipherCtx ctx = start(key, nonce, true);
  // Room for both parts: a 32-byte plain text gives 48 bytes, with the tag at offset 32. The tag
  // can be fetched only after the final step.
  std::string out(plain.size() + kGcmTagBytes, '\0');
  int final_len = 0;
  if (!update(ctx.get(), bytes(out), plain, true) ||
      EVP_EncryptFinal_ex(ctx.get(), bytes(out) + plain.size(), &final_len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagBytes),
                          bytes(out) + plain.size()) != 1)
    throw QorError::crypto("aead::Error");
  return out;
}

std::optional<std::string> aes256_gcm_open(std::string_view key, std::string_view nonce,
                                           std::string_view sealed) {
  check_sizes(key, nonce);
  // Exactly 16 bytes is allowed: a tag over an empty text.
  if (sealed.size() < kGcmTagBytes) return std::nullopt;
  const size_t length = sealed.size() - kGcmTagBytes;
  CipherCtx ctx = start(key, nonce, false);
  std::string out(length, '\0');
  std::string tag(sealed.substr(length));
  int final_len = 0;
  if (!update(ctx.get(), bytes(out), sealed.substr(0, length), false)) return std::nullopt;
  // The tag has to be set before the final step, which compares it. Until that succeeds the bytes
  // in out are unverified, so a failure drops them.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagBytes), tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), bytes(out) + length, &final_len) != 1)
    return std::nullopt;
  return out;
}

}  // namespace kv::qor
