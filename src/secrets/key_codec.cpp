/*
 * Converts 32-byte keys to and from Base64 text and draws new random keys through OpenSSL. Both
 * key conversions sit on the general Base64 pair: encoding hands the key straight over, while
 * decoding first trims blanks and then accepts only text that yields exactly one key. The decoded
 * bytes are wiped from the temporary string once they have been copied out or turned down.
 */
#include "src/secrets/key_codec.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "src/secrets/secrets_error.hpp"

namespace kv::secrets {

std::string base64_encode(const unsigned char* data, size_t size) {
  // Four characters for each started group of three bytes: 32 bytes give 4 * 11 = 44.
  // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
  std::string out(4 * ((size + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Checked before decoding because EVP_DecodeBlock itself tolerates blanks around the text, which
  // this strict form must turn down.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '+' || c == '/';
    // Padding only in the last two places.
    bool pad = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
    if (!alpha && !pad) return std::nullopt;
  }
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // A 44-character key text ending in one '=' comes out as 33 bytes, of which 32 are kept.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

std::string encode_key(const KeyBytes& key) { return base64_encode(key.data(), key.size()); }

std::optional<KeyBytes> decode_key(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  auto bytes = base64_decode(text);
  if (!bytes || bytes->size() != KeyBytes{}.size()) {
    // Text of the wrong length may still hold part of a key, so it is wiped as well.
    if (bytes) OPENSSL_cleanse(bytes->data(), bytes->size());
    return std::nullopt;
  }
  KeyBytes key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  OPENSSL_cleanse(bytes->data(), bytes->size());
  return key;
}

KeyBytes random_key() {
  KeyBytes key;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    throw SecretsError("the random generator failed");
  return key;
}

}  // namespace kv::secrets
