/*
 * Creates the port objects and hands them over together as one OsPorts value.
 */
#include "platform/linux/ports/linux_ports.hpp"

#include "platform/linux/ports/key_store.hpp"
#include "platform/linux/ports/launcher.hpp"
#include "platform/linux/ports/ui_language.hpp"
#include "platform/linux/ports/url_scheme_registrar.hpp"
#include "platform/linux/ports/user_folders.hpp"

namespace kv::platform {

void install_linux_ports() {
  // Never destroyed: threads still running at exit may reach them.
  static auto* folders = new XdgUserFolders();
  static auto* keys = new SecretServiceKeyStore();
  static auto* language = new LocaleUiLanguage();
  static auto* scheme = new DesktopEntryRegistrar();
  static auto* launcher = new GioLauncher();
  // The values are matched by position, so their order must follow OsPorts. A repeated call passes
  // the same pointers, as the statics are initialised once.
  install_os_ports(OsPorts{folders, keys, language, scheme, launcher});
}

}  // namespace kv::platform
