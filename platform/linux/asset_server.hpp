#pragma once
// Serves the built-in front end to the web view from memory through an
// app-private URI scheme. Assets are kept Brotli-compressed and unpacked per
// request, and every response carries the page's security policy.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/app_context.hpp"

namespace kv::shell {

inline constexpr char kAppScheme[] = "kvapp";
inline constexpr char kAppOrigin[] = "kvapp://localhost";

// Sent with every response of the scheme. Reviews and imported archives carry
// text from strangers, so the page may load nothing from outside its own
// origin: scripts, styles and requests come from the app itself, images also
// from data: URLs (badges, project icons, avatars), and nothing can be
// framed, posted or rebased elsewhere. The bundle has no inline script or
// style element, and style props go through the CSSOM, which the policy
// leaves alone.
inline constexpr char kPagePolicy[] =
    "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-src 'none'; "
    "form-action 'none'";

// True for a URI of the app's own origin (scheme and host exactly).
bool is_app_uri(std::string_view uri);

// The URL of a page of the built-in assets ("index.html").
std::string app_url(std::string_view page);

// Unpacks one Brotli stream; absent when the data is not a valid stream.
std::optional<std::string> brotli_decompress(std::string_view compressed);

// The headers every response of the scheme carries: the page's security
// policy. The caller owns the result.
SoupMessageHeaders* response_headers();

// The asset for a request path ("/", "/index.html", "/assets/index.js").
const app::Asset* find_asset(const std::vector<app::Asset>& assets, std::string_view path);

// Registers the scheme on `context`. `assets` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const std::vector<app::Asset>& assets);

}  // namespace kv::shell
