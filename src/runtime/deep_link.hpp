#pragma once
// Deep links of the `kelvarion` URL scheme: registering the scheme for the
// current user, and handing each deep-link URL to the installed handler.
#include <functional>
#include <string>
#include <vector>

#include "src/router/app_handle.hpp"

namespace kv {

inline constexpr char kDeepLinkScheme[] = "kelvarion";

// Receives each `kelvarion://` URL: the start URLs and those a second start
// forwards. Until setup installs the sign-in's handler, links are dropped.
using DeepLinkHandler = std::function<void(AppHandle& app, const std::string& url)>;
void set_deep_link_handler(DeepLinkHandler handler);
// Puts `handler` in place unless one is there already (one a test installed
// to watch the links arrive).
void set_default_deep_link_handler(DeepLinkHandler handler);
void handle_deep_link_url(AppHandle& app, const std::string& url);

// Sees every deep link before the handler does, whatever the handler makes
// of it. Only the test build sets one, so its harness can record the links.
using DeepLinkWitness = std::function<void(const std::string& url)>;
void set_deep_link_witness(DeepLinkWitness witness);

// True for a text whose first 12 bytes are exactly "kelvarion://".
bool is_deep_link(const std::string& arg);

// Hands every argument that is a deep link to the handler, in order.
void forward_deep_link_args(AppHandle& app, const std::vector<std::string>& args);

// Registers this program as the current user's handler of `kelvarion` URLs
// (the UrlSchemeRegistrar port); then forwards the deep links among
// `start_args`. Throws DeepLinkError.
void setup_deep_link(AppHandle& app, const std::vector<std::string>& start_args);

}  // namespace kv
