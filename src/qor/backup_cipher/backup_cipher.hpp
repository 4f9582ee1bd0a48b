#pragma once
// The encrypted backup file: a 12-byte random nonce, then the AES-256-GCM
// ciphertext of the backup archive under the account's 32-byte data key, then
// the 16-byte tag. No header, no version: the layout is the contract with
// every copy already sitting in a cloud or WebDAV folder, so it never changes.
#include <string>
#include <string_view>

#include "src/qor/crypto/keys.hpp"

namespace kv::qor {

inline constexpr std::string_view kBackupTooShort = "备份密文过短";
inline constexpr std::string_view kBackupWrongKey = "备份解密失败（密钥不匹配）";

// A fresh nonce for every call. Throws QorError::crypto only for an archive
// past AES-GCM's limit of one message (64 GiB) or a failing generator.
std::string encrypt_backup(const Key32& data_key, std::string_view archive);

// The archive, or QorError::crypto: kBackupTooShort for a file of 12 bytes
// or fewer, kBackupWrongKey for anything that does not authenticate (another
// key, a damaged or truncated file, a plain ZIP). No plaintext leaves on
// failure.
std::string decrypt_backup(const Key32& data_key, std::string_view file);

}  // namespace kv::qor
