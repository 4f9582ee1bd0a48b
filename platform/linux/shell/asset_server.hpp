#pragma once
// Serves the built-in front end to the web view from memory through an
// app-private URI scheme. Assets are kept Brotli-compressed and unpacked per
// request.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/app_context.hpp"

namespace kv::shell {

inline constexpr char kAppScheme[] = "kvapp";
inline constexpr char kAppOrigin[] = "kvapp://localhost";

// True for a URI of the app's own origin (scheme and host exactly).
bool is_app_uri(std::string_view uri);

// The URL of a page of the built-in assets ("index.html").
std::string app_url(std::string_view page);

// Unpacks one Brotli stream; absent when the data is not a valid stream.
std::optional<std::string> brotli_decompress(std::string_view compressed);

// The asset for a request path ("/", "/index.html", "/assets/index.js").
const app::Asset* find_asset(const std::vector<app::Asset>& assets, std::string_view path);

// Registers the scheme on `context`. `assets` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const std::vector<app::Asset>& assets);

}  // namespace kv::shell
