#include "src/runtime/deep_link.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "src/core/errors.hpp"
#include "src/core/os_ports.hpp"

namespace kv {
namespace {

constexpr char kPrefix[] = "kelvarion://";
constexpr size_t kPrefixLen = sizeof(kPrefix) - 1;  // 12

class DeepLinkError : public CommandError {
 public:
  explicit DeepLinkError(const std::string& detail)
      : CommandError("failed to register the kelvarion URL scheme: " + detail) {}
};

// A test harness folder records every deep link, so end-to-end tests can see
// them arrive whatever the handler makes of them.
void record_for_harness(AppHandle&, const std::string& url) {
  const char* dir = std::getenv("KELVARION_TEST_HARNESS");
  if (!dir || !*dir) return;
  std::ofstream out(std::filesystem::path(dir) / "deep-links.log", std::ios::app);
  out << url << '\n';
}

std::mutex& handler_mutex() {
  static std::mutex m;
  return m;
}

DeepLinkHandler& installed_handler() {
  static DeepLinkHandler handler;
  return handler;
}

}  // namespace

void set_deep_link_handler(DeepLinkHandler handler) {
  std::lock_guard lock(handler_mutex());
  installed_handler() = std::move(handler);
}

void set_default_deep_link_handler(DeepLinkHandler handler) {
  std::lock_guard lock(handler_mutex());
  if (!installed_handler()) installed_handler() = std::move(handler);
}

void handle_deep_link_url(AppHandle& app, const std::string& url) {
  record_for_harness(app, url);
  DeepLinkHandler handler;
  {
    std::lock_guard lock(handler_mutex());
    handler = installed_handler();
  }
  if (handler) handler(app, url);
}

bool is_deep_link(const std::string& arg) {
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
  forward_deep_link_args(app, start_args);
}

}  // namespace kv
