#include "app/test_build.hpp"

#include <stdexcept>

#include "platform/linux/ports/harness.hpp"
#include "src/core/files.hpp"
#include "src/core/json.hpp"

namespace kv::app {

void apply_test_build_settings(AppContext& context) {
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
