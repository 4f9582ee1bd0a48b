#include "src/secrets/master_key.hpp"

#include <openssl/crypto.h>

#include <chrono>
#include <mutex>

#include "src/core/os_ports.hpp"
#include "src/secrets/key_codec.hpp"
#include "src/secrets/secrets_error.hpp"

namespace kv::secrets {
namespace {

// Long enough for a keyring daemon to be started on demand, short enough that
// an unlock prompt nobody answers does not hold the command thread.
constexpr std::chrono::seconds kServiceTimeout{10};

enum class ServiceState { Unknown, NoKey, HasKey, Unavailable };

struct Cache {
  std::mutex mutex;
  ServiceState service = ServiceState::Unknown;
  KeyBytes service_key{};
  std::optional<KeyBytes> file_key;
};

Cache& cache() {
  static Cache c;
  return c;
}

// Asks the service once per process (until it has been seen without a key,
// then again when a key is to be created). Called with the cache locked.
void ask_service(Cache& c) {
  if (c.service != ServiceState::Unknown) return;
  KeyStore::Lookup found = key_store().lookup_master_key(kServiceTimeout);
  switch (found.outcome) {
    case KeyStore::Outcome::Found:
      if (auto key = decode_key(found.value)) {
        c.service_key = *key;
        c.service = ServiceState::HasKey;
      } else {
        // An item we cannot use is left alone: someone else may own it.
        c.service = ServiceState::Unavailable;
      }
      OPENSSL_cleanse(found.value.data(), found.value.size());
      break;
    case KeyStore::Outcome::NotFound:
      c.service = ServiceState::NoKey;
      break;
    case KeyStore::Outcome::Unavailable:
      c.service = ServiceState::Unavailable;
      break;
  }
}

void create_service_key(Cache& c) {
  KeyBytes key = random_key();
  std::string text = encode_key(key);
  bool stored = key_store().store_master_key(text, kServiceTimeout);
  OPENSSL_cleanse(text.data(), text.size());
  OPENSSL_cleanse(key.data(), key.size());
  if (!stored) {
    c.service = ServiceState::Unavailable;
    return;
  }
  // Read it back rather than trusting the local copy: what the service holds
  // is what later runs will get.
  c.service = ServiceState::Unknown;
  ask_service(c);
  if (c.service == ServiceState::NoKey) c.service = ServiceState::Unavailable;
}

}  // namespace

MasterKey sealing_key() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  ask_service(c);
  if (c.service == ServiceState::NoKey) create_service_key(c);
  if (c.service == ServiceState::HasKey) return {KeySource::SecretService, c.service_key};
  if (!c.file_key) c.file_key = read_or_create_key_file();
  return {KeySource::KeyFile, *c.file_key};
}

std::optional<KeyBytes> opening_key(KeySource source) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  if (source == KeySource::SecretService) {
    ask_service(c);
    if (c.service == ServiceState::HasKey) return c.service_key;
    return std::nullopt;
  }
  if (!c.file_key) {
    try {
      c.file_key = read_key_file();
    } catch (const SecretsError&) {
      return std::nullopt;
    }
  }
  return c.file_key;
}

void forget_master_keys() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  OPENSSL_cleanse(c.service_key.data(), c.service_key.size());
  if (c.file_key) OPENSSL_cleanse(c.file_key->data(), c.file_key->size());
  c.file_key.reset();
  c.service = ServiceState::Unknown;
}

}  // namespace kv::secrets
