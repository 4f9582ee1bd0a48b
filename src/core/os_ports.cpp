/*
 * Holds one process-wide set of port pointers, without a lock, and hands out each port by
 * reference after a null check.
 */
#include "src/core/os_ports.hpp"

namespace kv {
namespace {

OsPorts& ports() {
  static OsPorts installed;
  return installed;
}

template <typename Port>
Port& required(Port* port, const char* name) {
  if (!port) throw std::logic_error(std::string("no ") + name + " port is installed");
  return *port;
}

}  // namespace

// Replaces the whole set: a port left null here is no longer installed, so to swap a single one,
// start from a copy of installed_os_ports().
void install_os_ports(const OsPorts& replacement) { ports() = replacement; }

const OsPorts& installed_os_ports() { return ports(); }

UserFolders& user_folders() { return required(ports().user_folders, "UserFolders"); }
KeyStore& key_store() { return required(ports().key_store, "KeyStore"); }
UiLanguage& ui_language() { return required(ports().ui_language, "UiLanguage"); }
UrlSchemeRegistrar& url_scheme_registrar() {
  return required(ports().url_scheme_registrar, "UrlSchemeRegistrar");
}
Launcher& launcher() { return required(ports().launcher, "Launcher"); }

}  // namespace kv
