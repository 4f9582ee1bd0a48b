#pragma once
// The maker's update host on loopback: the manifest at the updater's path
// and one package, each answered as the test sets it, with every request
// recorded.
#include <mutex>
#include <string>

#include "src/core/json.hpp"
#include "tests/standins/loopback_server.hpp"

namespace kv::test {

class UpdateStandin {
 public:
  static constexpr const char* kManifestPath = "/updates/kelvarion-qor-latest.json";
  static constexpr const char* kPackagePath = "/packages/kelvarion";

  UpdateStandin();

  std::string manifest_url() const { return server_.origin() + kManifestPath; }
  std::string package_url() const { return server_.origin() + kPackagePath; }

  // The manifest answered with 200 and this document.
  void set_manifest(const Json& manifest);
  // Any other answer (204, 404, a body that is not JSON).
  void set_manifest_response(CannedResponse response);
  // The package's bytes, with or without a Content-Length.
  void set_package(std::string bytes, bool announce_length = true);
  void set_package_response(CannedResponse response);

  // A manifest offering `version` for linux-x86_64 at package_url().
  Json manifest_for(const std::string& version, const std::string& signature,
                    const std::string& notes = "Fixes and polish") const;

  size_t package_requests() const;
  size_t request_count() const { return server_.request_count(); }

 private:
  CannedResponse respond(const ReceivedRequest& request);

  mutable std::mutex mutex_;
  CannedResponse manifest_{204, {}, "", {}, false};
  CannedResponse package_{404, {}, "no package", {}, false};
  LoopbackServer server_;  // last: it calls respond() until it is gone
};

}  // namespace kv::test
