/*
 * Fills one AppContext from literals and build settings, and holds the small text checks that
 * guard it. build_app_context sets the fields first and validates last, so a malformed version or
 * development URL throws before the caller gets a context. is_semantic_version splits its text
 * into core, pre-release and build and leaves the first two to is_dotted, which asks
 * is_numeric_identifier about numbers. mime_type_for stands apart from this path, and none of
 * these functions keeps state between calls.
 */
#include "app/config/app_context.hpp"

#include <cctype>
#include <stdexcept>

namespace kv::app {
namespace {

constexpr char kVersion[] = "0.5.0-qor.1";

// Build settings (app/config/CMakeLists.txt).
constexpr char kUpdaterEndpoint[] = KV_UPDATER_ENDPOINT;
constexpr char kUpdaterPubkey[] = KV_UPDATER_PUBKEY;

// Accepts digits with no leading zero: "0" and "10" pass, "05" and an empty part do not.
bool is_numeric_identifier(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return part.size() == 1 || part[0] != '0';
}

// Walks the identifiers between the dots. The version core needs numeric_only; in a pre-release
// just the all-digit identifiers must obey the leading-zero rule, so "01" fails and "0a" passes.
bool is_dotted(std::string_view text, bool numeric_only) {
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // Also catches a leading, trailing or doubled dot: in "1." the second round starts at the end
    // of the text and finds an empty part.
    if (part.empty()) return false;
    bool all_digits = true;
    for (char c : part) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
      all_digits = all_digits && std::isdigit(static_cast<unsigned char>(c));
    }
    if ((numeric_only || all_digits) && !is_numeric_identifier(part)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool is_http_url(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.substr(0, scheme.size()) != scheme) continue;
    std::string_view rest = url.substr(scheme.size());
    return !rest.empty() && rest[0] != '/';
  }
  return false;
}

}  // namespace

bool is_semantic_version(std::string_view text) {
  size_t plus = text.find('+');
  std::string_view build = plus == std::string_view::npos ? "" : text.substr(plus + 1);
  // The build part is cut off before the dash is looked for, so the hyphen in "1.0.0+a-b" does not
  // start a pre-release. With no plus, npos keeps the whole text.
  std::string_view rest = text.substr(0, plus);
  size_t dash = rest.find('-');
  std::string_view core = rest.substr(0, dash);
  std::string_view pre = dash == std::string_view::npos ? "" : rest.substr(dash + 1);
  size_t dots = 0;
  for (char c : core) dots += c == '.';
  if (dots != 2 || !is_dotted(core, true)) return false;
  if (dash != std::string_view::npos && !is_dotted(pre, false)) return false;
  if (plus != std::string_view::npos) {
    // Build metadata allows leading zeros.
    for (char c : build)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    if (build.empty() || build.front() == '.' || build.back() == '.' ||
        build.find("..") != std::string_view::npos)
      return false;
  }
  return true;
}

std::string_view mime_type_for(std::string_view path) {
  auto ends = [&](std::string_view ext) {
    // The size test comes first: for a shorter path the unsigned subtraction would wrap and substr
    // would throw.
    return path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".json")) return "application/json";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

AppContext build_app_context(std::vector<Asset> assets, std::string_view icon_png) {
  AppContext ctx;
  ctx.identity = {"Kelvarion Qor", kVersion, "com.kelvarion.qor"};
  ctx.window.label = "main";
  ctx.window.url = "index.html";
  ctx.window.title = "Kelvarion Qor";
  ctx.window.width = 1100;
  ctx.window.height = 720;
  ctx.window.min_width = 900;
  ctx.window.min_height = 600;
  ctx.window.center = true;
  ctx.package = {"Kelvarion Qor", kVersion, "Kelvarion",
                 "栖禾 Kelvarion —— 个人成果记录工具", "kelvarion"};
  ctx.assets = std::move(assets);
  // Only views are kept of the icon and of each asset's path and bytes, so that memory must
  // outlive the context.
  ctx.icon_png = icon_png;
  ctx.updater = {kUpdaterEndpoint, kUpdaterPubkey, false};
  ctx.permissions = main_window_permissions();
  ctx.frontend_dist = "../dist";
  ctx.dev_url = "http://localhost:1420/";

  if (!is_semantic_version(ctx.package.version))
    throw std::logic_error("the built-in version is not a semantic version");
  if (!is_http_url(ctx.dev_url)) throw std::logic_error("the development URL is not a URL");
  return ctx;
}

}  // namespace kv::app
