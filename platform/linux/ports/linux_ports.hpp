#pragma once
// The Linux implementations of the OS ports: XDG folders, the Secret
// Service, the locale environment, a freedesktop desktop entry and GIO's
// launcher.
namespace kv::platform {

// Installs them for the rest of the process (src/core/os_ports.hpp).
void install_linux_ports();

}  // namespace kv::platform
