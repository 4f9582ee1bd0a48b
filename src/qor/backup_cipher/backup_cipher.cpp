#include "src/qor/backup_cipher/backup_cipher.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "src/qor/crypto/aes_gcm.hpp"
#include "src/qor/crypto/random.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

// EVP counts in int, so a big archive goes through in pieces of this size.
constexpr size_t kPiece = size_t{1} << 30;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

[[noreturn]] void refused() { throw QorError::crypto("AES-256-GCM refused the archive"); }

}  // namespace

// Sealing writes straight into the file's one buffer, behind the nonce: an
// archive can be tens of MiB, and a second buffer to prepend the nonce to
// would cost a copy of it and as many fresh pages again.
std::string encrypt_backup(const Key32& data_key, std::string_view archive) {
  std::string file(kGcmNonceBytes + archive.size() + kGcmTagBytes, '\0');
  const std::string nonce = random_bytes(kGcmNonceBytes);
  std::memcpy(file.data(), nonce.data(), kGcmNonceBytes);
  auto* body = reinterpret_cast<unsigned char*>(file.data()) + kGcmNonceBytes;
  const auto* plain = reinterpret_cast<const unsigned char*>(archive.data());

  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, data_key.data(),
                                 reinterpret_cast<const unsigned char*>(nonce.data())) != 1)
    refused();
  for (size_t done = 0; done < archive.size(); done += kPiece) {
    const int size = static_cast<int>(std::min(kPiece, archive.size() - done));
    int written = 0;
    // Past GCM's limit of one message (64 GiB) the library refuses here.
    if (EVP_EncryptUpdate(ctx.get(), body + done, &written, plain + done, size) != 1 ||
        written != size)
      refused();
  }
  int tail = 0;
  if (EVP_EncryptFinal_ex(ctx.get(), body + archive.size(), &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagBytes),
                          body + archive.size()) != 1)
    refused();
  return file;
}

std::string decrypt_backup(const Key32& data_key, std::string_view file) {
  if (file.size() <= kGcmNonceBytes) throw QorError::crypto(std::string(kBackupTooShort));
  std::optional<std::string> archive = aes256_gcm_open(
      key_bytes(data_key), file.substr(0, kGcmNonceBytes), file.substr(kGcmNonceBytes));
  if (!archive) throw QorError::crypto(std::string(kBackupWrongKey));
  return std::move(*archive);
}

}  // namespace kv::qor
