#pragma once
// The program's own updates: asks the manifest whether a newer version is
// offered, and installs one. A package goes to a hidden file beside the
// executable as it downloads and replaces the executable only once its
// minisign signature has verified with the built-in key, the signature names
// the version offered (trusted comment "version:<v>") and that version is
// newer than the running one; every other outcome leaves the executable as
// it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "src/net/http_client.hpp"
#include "src/updates/manifest.hpp"

namespace kv::updates {

struct UpdaterSettings {
  std::string endpoint;  // the manifest's URL
  std::string pubkey;    // Base64 of the minisign public-key file
  // Plain http on loopback, for a test build's stand-in (update_url.hpp).
  bool allow_loopback_http = false;
  std::string current_version;
  std::string platform;              // the manifest's key for this system, "linux-x86_64"
  std::filesystem::path executable;  // the file an update replaces
  size_t max_package_bytes = size_t{512} << 20;
  http::Limits manifest_limits{std::chrono::seconds(30), std::chrono::seconds(30)};
  // A large package on a slow line takes a while; the head still may not.
  http::Limits package_limits{std::chrono::seconds(30), std::chrono::minutes(30)};
  http::Cancellation* cancellation = nullptr;  // the exit group when not given
};

// What a download reports, in order: its start with the announced length,
// the bytes of each piece written, and its end.
struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> progress;
  std::function<void()> finished;
};

class Updater {
 public:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

  const UpdaterSettings& settings() const { return settings_; }

  // The release the endpoint offers when it is newer than the running
  // version; nothing for a 204 or a version that is not newer. Throws
  // UpdateError.
  std::optional<Release> check() const;

  // Downloads `release`, verifies it and puts it in place of the
  // executable. Throws UpdateError, after which the executable is unchanged.
  void download_and_install(const Release& release, const DownloadEvents& events) const;

  // Pieces are reported in steps of at least this many bytes (the last one
  // may be smaller), so a large package does not flood the page.
  static constexpr std::size_t kProgressStep = 256 * 1024;

 private:
  UpdaterSettings settings_;
};

}  // namespace kv::updates
