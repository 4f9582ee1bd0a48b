#pragma once
// The fallback home of the master key: a file readable only by the user,
// under the user's configuration folder and so outside the data folder; a
// copied data folder carries no usable secret.
#include <array>
#include <filesystem>
#include <optional>

namespace kv::secrets {

using KeyBytes = std::array<unsigned char, 32>;

// $XDG_CONFIG_HOME/Kelvarion/master.key; absent without a home folder.
std::optional<std::filesystem::path> key_file_path();

// The key in the file; absent when there is no file. Throws SecretsError when
// a file exists but cannot be read or holds no key (it is never replaced:
// values sealed under it would be lost for good).
std::optional<KeyBytes> read_key_file();

// The key in the file, creating the file with a new random key when there is
// none. Two programs creating it at once end up with the same key. Throws
// SecretsError when the key can be neither read nor created.
KeyBytes read_or_create_key_file();

}  // namespace kv::secrets
