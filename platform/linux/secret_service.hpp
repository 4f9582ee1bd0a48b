#pragma once
// The desktop's Secret Service (libsecret), used to keep one small secret of
// the program: the master key that seals stored secrets. Every call is
// bounded in time, so a missing bus, a hung keyring daemon or an unlock
// prompt nobody answers never holds the caller for long.
#include <chrono>
#include <optional>
#include <string>

namespace kv::platform {

enum class SecretServiceStatus {
  Found,        // the item exists; value holds it
  NotFound,     // the service answered and holds no such item
  Unavailable,  // no session bus, no service, an error or the time ran out
};

struct SecretLookup {
  SecretServiceStatus status = SecretServiceStatus::Unavailable;
  std::string value;
};

// A session bus is configured: DBUS_SESSION_BUS_ADDRESS names one, or the
// per-user bus socket exists. Without one the service is not asked at all,
// which also keeps the bus library from launching a bus of its own.
bool session_bus_configured();

// Reads the master-key item of the program.
SecretLookup secret_service_lookup_master_key(std::chrono::milliseconds timeout);

// Stores `value` as the master-key item in the default collection; false
// when the service did not take it in time.
bool secret_service_store_master_key(const std::string& value, std::chrono::milliseconds timeout);

}  // namespace kv::platform
