#pragma once
// Deep links of the `kelvarion` URL scheme: registering the scheme for the
// current user, and handing each deep-link URL to the installed handler.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "src/lib/router/app_handle.hpp"

namespace kv {

inline constexpr char kDeepLinkScheme[] = "kelvarion";

// Receives each `kelvarion://` URL: the start URLs and those a second start
// forwards. The sign-in component installs the real one.
using DeepLinkHandler = std::function<void(AppHandle& app, const std::string& url)>;
void set_deep_link_handler(DeepLinkHandler handler);
void handle_deep_link_url(AppHandle& app, const std::string& url);

// True for a text whose first 12 bytes are exactly "kelvarion://".
bool is_deep_link(const std::string& arg);

// Hands every argument that is a deep link to the handler, in order.
void forward_deep_link_args(AppHandle& app, const std::vector<std::string>& args);

// Writes the desktop entry that opens this executable for `kelvarion` URLs
// and makes it the current user's default handler for them; then forwards
// the deep links among `start_args`. Throws DeepLinkError.
void setup_deep_link(AppHandle& app, const std::vector<std::string>& start_args);

// The parts of the registration, for tests and for setup_deep_link.
struct DeepLinkPaths {
  std::filesystem::path desktop_file;  // $XDG_DATA_HOME/applications/kelvarion.desktop
  std::filesystem::path mimeapps;      // $XDG_CONFIG_HOME/mimeapps.list
};
DeepLinkPaths deep_link_paths();
void register_url_scheme(const DeepLinkPaths& paths, const std::filesystem::path& executable);

// The desktop entry text for `executable`, its path quoted as Exec requires.
std::string desktop_entry_text(const std::filesystem::path& executable);
// `mimeapps` with x-scheme-handler/kelvarion set to our entry in
// [Default Applications]; every other line is kept as it was.
std::string with_default_handler(const std::string& mimeapps);

}  // namespace kv
