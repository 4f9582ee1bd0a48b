/*
 * Connects the test build to a harness folder: start_test_harness records the folder, and
 * apply_test_build_settings later reads the updater settings from it, so the first must run before
 * the second.
 */
#include "app/test_build.hpp"

#include <cstdlib>
#include <stdexcept>

#include "platform/linux/ports/harness.hpp"
#include "src/core/files.hpp"
#include "src/core/json.hpp"
#include "src/runtime/deep_link.hpp"

namespace kv::app {

void start_test_harness() {
  const char* dir = std::getenv("KELVARION_TEST_HARNESS");
  // An unset, empty or relative path installs neither the harness folder nor the deep-link
  // witness.
  if (!dir || dir[0] != '/') return;
  platform::set_harness_dir(dir);
  set_deep_link_witness([](const std::string& url) { platform::harness_append("deep-links.log", url); });
}

void apply_test_build_settings(AppContext& context) {
  // Set before the early return, so it holds even without an updater.json.
  context.updater.loopback_http = true;
  std::optional<std::filesystem::path> harness = platform::harness_dir();
  if (!harness || !std::filesystem::exists(*harness / "updater.json")) return;
  try {
    Json settings = parse_json(files::read_file(*harness / "updater.json"));
    context.updater.endpoint = read_text(settings.at("endpoint"));
    context.updater.pubkey = read_text(settings.at("pubkey"));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the test build's updater.json is not usable: ") + e.what());
  }
}

}  // namespace kv::app
