#pragma once
// The fallback home of the master key: a file readable only by the user,
// under the user's configuration folder and so outside the data folder; a
// copied data folder carries no usable secret.
#include <array>
#include <filesystem>
#include <optional>

namespace kv::secrets {

using KeyBytes = std::array<unsigned char, 32>;

// "Kelvarion/master.key" in the user's configuration folder. Throws
// SecretsError with the folder lookup's text when there is none.
std::filesystem::path key_file_path();

// Only the user's own regular file is used: a link, a FIFO or another
// user's file in its place is refused (SecretsError), and a file that others
// may read is made private (0600) before its key is read.

// The key in the file; absent when there is no file (or no folder for one)
// or it holds no valid key. Throws SecretsError when the file is refused or cannot be read.
std::optional<KeyBytes> read_key_file();

// The key in the file, creating the file with a new random key when there is
// none. A file that holds no valid key is moved aside, to
// "master.key.corrupt-<local time>" beside it, and replaced. Two programs
// creating it at once end up with the same key. Throws SecretsError when the
// file is refused or a key can be neither read nor created.
KeyBytes read_or_create_key_file();

}  // namespace kv::secrets
