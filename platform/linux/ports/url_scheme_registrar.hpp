#pragma once
// The kelvarion URL scheme registered the freedesktop way: a desktop entry
// under $XDG_DATA_HOME/applications declaring x-scheme-handler/kelvarion,
// made the current user's default handler in $XDG_CONFIG_HOME/mimeapps.list.
// Both folders come from the UserFolders port, like every other folder.
#include <filesystem>
#include <string>

#include "src/core/os_ports.hpp"

namespace kv::platform {

class DesktopEntryRegistrar final : public UrlSchemeRegistrar {
 public:
  // Registers the running executable (/proc/self/exe).
  void register_url_scheme() override;
};

// The parts of the registration, for tests and for the registrar.
struct DesktopEntryPaths {
  std::filesystem::path desktop_file;  // $XDG_DATA_HOME/applications/kelvarion.desktop
  std::filesystem::path mimeapps;      // $XDG_CONFIG_HOME/mimeapps.list
};
// Throws OsError when a folder cannot be determined.
DesktopEntryPaths desktop_entry_paths();
// Writes both files, each replaced whole. Throws OsError.
void write_desktop_entry(const DesktopEntryPaths& paths, const std::filesystem::path& executable);

// The desktop entry text for `executable`, its path quoted as Exec requires.
std::string desktop_entry_text(const std::filesystem::path& executable);
// `mimeapps` with x-scheme-handler/kelvarion set to our entry in
// [Default Applications]; every other line is kept as it was.
std::string with_default_handler(const std::string& mimeapps);

}  // namespace kv::platform
