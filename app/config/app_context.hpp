#pragma once
// The application's built-in configuration: identity, its one window, the
// front-end assets, the updater settings and the web-view permissions. It is
// assembled once at start-up and never changes while the program runs.
#include <string>
#include <string_view>
#include <vector>

#include "app/config/permissions.hpp"
#include "src/core/json.hpp"

namespace kv::app {

struct Identity {
  std::string product_name;  // "Kelvarion Qor"
  std::string version;       // "0.5.0-qor.1"
  std::string identifier;    // "com.kelvarion.qor"
};

// The window "main". Every setting not listed is the window system's default
// (resizable, decorated, visible, focused, not always on top, ...).
struct WindowConfig {
  std::string label;
  std::string url;  // a page of the built-in assets
  std::string title;
  int width = 0, height = 0;          // inner size in logical pixels
  int min_width = 0, min_height = 0;  // smallest inner size
  bool center = false;
};

// The updater's built-in settings. The endpoint and key come from the CMake
// cache settings KV_UPDATER_ENDPOINT and KV_UPDATER_PUBKEY; only the test
// build (app/test_build.hpp) puts others in their place.
struct UpdaterConfig {
  std::string endpoint;  // the manifest's https:// URL
  std::string pubkey;    // Base64 of the two-line minisign public-key file
  bool loopback_http = false;  // plain http to loopback: the test build's stand-in
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// One built-in file: its path ("/index.html") and its content as a single
// Brotli stream.
struct Asset {
  std::string_view path;
  std::string_view brotli;
};

struct AppContext {
  Identity identity;
  WindowConfig window;
  PackageInfo package;
  std::vector<Asset> assets;
  std::string_view icon_png;  // the window's default icon
  UpdaterConfig updater;
  PermissionRecord permissions;
  // For building and development only.
  std::string frontend_dist;  // "../dist"
  std::string dev_url;        // "http://localhost:1420/"
};

// Fails (std::logic_error) only when a built-in literal is malformed: the
// version is not a semantic version or the development URL not a URL.
AppContext build_app_context(std::vector<Asset> assets, std::string_view icon_png);

bool is_semantic_version(std::string_view text);

// The MIME type served for an asset path, by its extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace kv::app
