#pragma once
// Secrets at rest (the AI provider key, the WebDAV password, session tokens):
// AES-256-GCM with a random nonce under a per-user master key, written with a
// marker prefix so a sealed value is told apart from a plain one written
// earlier. The master key comes from the Secret Service when one answers,
// else from a user-only key file outside the data folder.
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Seals `plain` for storage. Throws CommandError when no master key can be had.
std::string seal_secret(std::string_view plain);

// The plain secret of a stored value: a value without the marker is a plain
// value written earlier and is returned as it is; a sealed value that cannot be
// opened (another machine's key, damage) reads as absent.
std::optional<std::string> unseal_secret(std::string_view stored);

bool is_sealed(std::string_view stored);

}  // namespace kv
