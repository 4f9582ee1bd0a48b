/*
 * Serves an update manifest and a package from two fixed paths, each with a response the test can
 * replace at any time. Both setter pairs end in the *_response methods, which store the answer
 * under the mutex that respond() also takes. Other paths and methods get a 404.
 */
#include "tests/standins/update_standin.hpp"

namespace kv::test {

UpdateStandin::UpdateStandin()
    : server_([this](const ReceivedRequest& request) { return respond(request); }) {}

void UpdateStandin::set_manifest(const Json& manifest) {
  set_manifest_response({200, {{"Content-Type", "application/json"}}, manifest.dump(), {}, false});
}

void UpdateStandin::set_manifest_response(CannedResponse response) {
  std::lock_guard lock(mutex_);
  manifest_ = std::move(response);
}

void UpdateStandin::set_package(std::string bytes, bool announce_length) {
  CannedResponse response{200, {{"Content-Type", "application/octet-stream"}}, std::move(bytes), {}, false};
  response.announce_length = announce_length;
  // The lock is taken only inside this call; std::mutex is not recursive, so locking here as well
  // would deadlock.
  set_package_response(std::move(response));
}

void UpdateStandin::set_package_response(CannedResponse response) {
  std::lock_guard lock(mutex_);
  package_ = std::move(response);
}

Json UpdateStandin::manifest_for(const std::string& version, const std::string& signature,
                                 const std::string& notes) const {
  Json manifest = Json::object();
  manifest["version"] = version;
  manifest["notes"] = notes;
  manifest["pub_date"] = "2026-12-01T10:00:00+00:00";
  // Indexing a missing key creates it, so "platforms" becomes an object here.
  manifest["platforms"]["linux-x86_64"] = {{"url", package_url()}, {"signature", signature}};
  return manifest;
}

size_t UpdateStandin::package_requests() const {
  size_t n = 0;
  // Each match adds 1. The whole target must match, so a query string rules a request out, but the
  // method is not checked.
  for (const ReceivedRequest& r : server_.requests()) n += r.target == kPackagePath;
  return n;
}

CannedResponse UpdateStandin::respond(const ReceivedRequest& request) {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the same answer serves repeated requests until it is replaced.
  if (request.method == "GET" && request.target == kManifestPath) return manifest_;
  if (request.method == "GET" && request.target == kPackagePath) return package_;
  return {404, {}, "not found", {}, false};
}

}  // namespace kv::test
