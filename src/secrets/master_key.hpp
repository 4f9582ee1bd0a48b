#pragma once
// The master keys that seal stored secrets. New values are sealed under the
// Secret Service's key when the service answers, else under the key file's;
// each sealed value names its key's home, so values sealed under either still
// open when the other one is in use.
#include <optional>

#include "src/secrets/key_file.hpp"

namespace kv::secrets {

enum class KeySource : char { SecretService = 's', KeyFile = 'f' };

struct MasterKey {
  KeySource source;
  KeyBytes bytes;
};

// The key to seal with, created on first use. Throws SecretsError when
// neither home can give one.
MasterKey sealing_key();

// The key of one home, for opening a value sealed under it; absent when that
// home has none or cannot be reached. Creates nothing.
std::optional<KeyBytes> opening_key(KeySource source);

// The answers are kept for the life of the process, so a slow or missing
// Secret Service costs its wait once. This forgets them (tests, and after
// the environment changed).
void forget_master_keys();

}  // namespace kv::secrets
