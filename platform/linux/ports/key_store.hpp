#pragma once
// The desktop's Secret Service (libsecret) as the program's keyring. Every
// call is bounded in time, so a missing bus, a hung keyring daemon or an
// unlock prompt nobody answers never holds the caller for long.
#include "src/core/os_ports.hpp"

namespace kv::platform {

// A session bus is configured: DBUS_SESSION_BUS_ADDRESS names one, or the
// per-user bus socket exists. Without one the service is not asked at all,
// which also keeps the bus library from launching a bus of its own.
bool session_bus_configured();

class SecretServiceKeyStore final : public KeyStore {
 public:
  Lookup lookup_master_key(std::chrono::milliseconds timeout) override;
  bool store_master_key(const std::string& value, std::chrono::milliseconds timeout) override;
};

}  // namespace kv::platform
