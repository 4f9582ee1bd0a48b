#include "src/updates/updater.hpp"

#include <memory>

#include "src/updates/minisign.hpp"
#include "src/updates/staged_executable.hpp"
#include "src/updates/update_error.hpp"
#include "src/updates/update_url.hpp"

namespace kv::updates {
namespace {

Version version_of(const std::string& text) {
  std::optional<Version> v = parse_version(text);
  // The running version is a built-in literal, checked when the
  // configuration is built.
  if (!v) throw UpdateError("updater.invalid_manifest", "not a semantic version: " + text);
  return *v;
}

// A transfer failure in the updater's words.
[[noreturn]] void network_failure(const http::Error& e, const char* body_code) {
  if (e.stage() == http::Error::Stage::Cancelled) throw UpdateError("updater.cancelled", e.what());
  if (e.stage() == http::Error::Stage::Body) throw UpdateError(body_code, e.what());
  throw UpdateError("updater.network", e.what());
}

std::optional<std::uint64_t> content_length(const http::Response& response) {
  std::optional<std::string> value = response.header("Content-Length");
  if (!value || value->empty() || value->size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

std::optional<Release> Updater::check() const {
  const UpdaterSettings& s = settings_;
  if (!is_allowed_update_url(s.endpoint, s.allow_loopback_http))
    throw UpdateError("updater.insecure_url", s.endpoint);
  http::ClientOptions options;
  options.limits = s.manifest_limits;
  options.cancellation = s.cancellation;
  http::Request request;
  request.url = s.endpoint;
  request.headers = {{"Accept", "application/json"}};
  request.max_body_bytes = 256 * 1024;

  std::string body;
  try {
    std::unique_ptr<http::Response> response = http::Client(options).send(request);
    // A redirect must not lead off to a plain address either.
    if (!is_allowed_update_url(response->url(), s.allow_loopback_http))
      throw UpdateError("updater.insecure_url", response->url());
    if (response->status() == 204) return std::nullopt;
    if (response->status() != 200)
      throw UpdateError("updater.server_error", "the manifest's status is " + std::to_string(response->status()));
    body = response->read_body();
  } catch (const http::Error& e) {
    network_failure(e, "updater.network");
  }

  std::optional<Release> release = offered_release(body, s.platform, version_of(s.current_version));
  if (release && !is_allowed_update_url(release->url, s.allow_loopback_http))
    throw UpdateError("updater.insecure_url", release->url);
  return release;
}

void Updater::download_and_install(const Release& release, const DownloadEvents& events) const {
  const UpdaterSettings& s = settings_;
  // Checked again here: only a newer version ever replaces the running one.
  std::optional<Version> offered = parse_version(release.version);
  if (!offered || compare_versions(*offered, version_of(s.current_version)) <= 0)
    throw UpdateError("updater.not_newer", release.version);
  if (!is_allowed_update_url(release.url, s.allow_loopback_http))
    throw UpdateError("updater.insecure_url", release.url);
  PublicKey key = parse_public_key(s.pubkey);
  Signature signature = parse_signature(release.signature);
  check_signer(key, signature);

  // Made first: a folder that cannot take the new file fails before any
  // download.
  StagedExecutable staged(s.executable);

  http::ClientOptions options;
  options.limits = s.package_limits;
  options.cancellation = s.cancellation;
  http::Request request;
  request.url = release.url;
  // One byte over the cap is this code's to notice, so the client's own
  // limit never has the word.
  request.max_body_bytes = s.max_package_bytes + 1;
  try {
    std::unique_ptr<http::Response> response = http::Client(options).send(request);
    if (!is_allowed_update_url(response->url(), s.allow_loopback_http))
      throw UpdateError("updater.insecure_url", response->url());
    if (response->status() != 200)
      throw UpdateError("updater.server_error", "the package's status is " + std::to_string(response->status()));
    std::optional<std::uint64_t> length = content_length(*response);
    if (length && *length > s.max_package_bytes)
      throw UpdateError("updater.too_large", std::to_string(*length) + " bytes announced");
    if (events.started) events.started(length);
    std::size_t received = 0, unreported = 0;
    response->read_body_to([&](std::string_view piece) {
      received += piece.size();
      if (received > s.max_package_bytes) throw UpdateError("updater.too_large", "more bytes than allowed");
      staged.write(piece);
      unreported += piece.size();
      if (unreported >= kProgressStep) {
        if (events.progress) events.progress(unreported);
        unreported = 0;
      }
    });
    if (unreported > 0 && events.progress) events.progress(unreported);
  } catch (const http::Error& e) {
    network_failure(e, "updater.download_failed");
  }
  if (events.finished) events.finished();

  // What is verified is what is on the disk, which is what the rename puts
  // in place.
  verify_file(key, signature, staged.fd());
  // Only now is the comment known to be the maker's.
  check_signed_version(signature, release.version);
  staged.commit();
}

}  // namespace kv::updates
