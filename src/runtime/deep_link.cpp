/*
 * Keeps one handler and one witness for the whole process and passes them the deep links found
 * among program arguments. Both live behind a single mutex, and every setter and every delivery
 * goes through it.
 */
#include "src/runtime/deep_link.hpp"

#include <cstring>
#include <mutex>

#include "src/core/errors.hpp"
#include "src/core/os_ports.hpp"

namespace kv {
namespace {

constexpr char kPrefix[] = "kelvarion://";
// sizeof counts the closing zero byte, so 13 - 1 = 12.
constexpr size_t kPrefixLen = sizeof(kPrefix) - 1;  // 12

class DeepLinkError : public CommandError {
 public:
  explicit DeepLinkError(const std::string& detail)
      : CommandError("failed to register the kelvarion URL scheme: " + detail) {}
};

std::mutex& handler_mutex() {
  static std::mutex m;
  return m;
}

DeepLinkHandler& installed_handler() {
  static DeepLinkHandler handler;
  return handler;
}

DeepLinkWitness& installed_witness() {
  static DeepLinkWitness witness;
  return witness;
}

}  // namespace

void set_deep_link_handler(DeepLinkHandler handler) {
  std::lock_guard lock(handler_mutex());
  installed_handler() = std::move(handler);
}

void set_default_deep_link_handler(DeepLinkHandler handler) {
  std::lock_guard lock(handler_mutex());
  // An empty std::function tests false, so a handler cleared with nullptr counts as absent and is
  // replaced here.
  if (!installed_handler()) installed_handler() = std::move(handler);
}

void set_deep_link_witness(DeepLinkWitness witness) {
  std::lock_guard lock(handler_mutex());
  installed_witness() = std::move(witness);
}

void handle_deep_link_url(AppHandle& app, const std::string& url) {
  DeepLinkHandler handler;
  DeepLinkWitness witness;
  {
    // Copies are taken under the lock and called after it is released; a handler that installs
    // another one would otherwise deadlock on this mutex.
    std::lock_guard lock(handler_mutex());
    handler = installed_handler();
    witness = installed_witness();
  }
  if (witness) witness(url);
  if (handler) handler(app, url);
}

bool is_deep_link(const std::string& arg) {
  // The size test comes first, so memcmp never reads past a short argument: "kelvarion:/" has 11
  // bytes and is refused.
  return arg.size() >= kPrefixLen && std::memcmp(arg.data(), kPrefix, kPrefixLen) == 0;
}

void forward_deep_link_args(AppHandle& app, const std::vector<std::string>& args) {
  for (const auto& arg : args)
    if (is_deep_link(arg)) handle_deep_link_url(app, arg);
}

void setup_deep_link(AppHandle& app, const std::vector<std::string>& start_args) {
  try {
    url_scheme_registrar().register_url_scheme();
  } catch (const OsError& e) {
    throw DeepLinkError(e.what());
  }
  // Reached only after the registration succeeded; a DeepLinkError leaves the start links
  // undelivered.
  forward_deep_link_args(app, start_args);
}

}  // namespace kv
