#pragma once
// The WebDAV client of one run (a command, one backup, one check of the
// hourly task): built from the user's folder URL, user name and password,
// used for that run's requests and dropped. It keeps nothing between runs.
//
// Every request goes through the program's one HTTP layer (http and https
// only, TLS verified, credentials never sent to another origin after a
// redirect, cancellable at exit), carries Basic authorization and is bounded
// by the client's request limit. Every failure is a QorError::state carrying
// one of the keys of webdav_error.hpp.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/net/http_client.hpp"

namespace kv::qor {

struct WebdavOptions {
  // One request, from connecting to the last byte of its reply.
  std::chrono::milliseconds request_limit{std::chrono::seconds(60)};
  // When given, every request ends by then, however much of its own limit
  // is left: a run bounded as a whole, such as the backup at exit.
  std::optional<std::chrono::steady_clock::time_point> run_deadline;
  // The largest PROPFIND reply read. A folder of ten thousand entries, with
  // every property a server may add unasked, stays well below it.
  size_t max_listing_bytes = size_t{16} << 20;
  // The group whose cancel() ends this client's requests; the exit group
  // when not given.
  http::Cancellation* cancellation = nullptr;
  // Trust anchors in place of the system's, for a throw-away test CA.
  std::optional<std::filesystem::path> ca_file;
};

// The largest backup file a restore takes: the most download() holds in
// memory, and the cap of the cloud restore's download. A backup archive is
// the store's rows and review logs, a few MiB after years of use; a file past
// this is none of ours, and download_to_file() takes bigger ones.
inline constexpr size_t kMaxBackupDownloadBytes = size_t{1} << 30;

class WebdavClient {
 public:
  // `url` is trimmed of Unicode white space and of every trailing "/", and
  // must then start with "http://" or "https://" (case matters); otherwise
  // throws QorError::state "webdav.invalid_url". The user name is trimmed, the
  // password kept exactly as typed. A URL the HTTP layer cannot read fails
  // at the first request, as "webdav.network: ...".
  WebdavClient(std::string_view url, std::string_view username, std::string password,
               WebdavOptions options = {});

  // The folder's URL, never ending in "/".
  const std::string& base_url() const { return base_url_; }
  const std::string& username() const { return username_; }

  // The folder's URL, "/" and `name` as one percent-encoded path segment, so
  // a name read from a listing can reach no other path than its own file.
  std::string file_url(std::string_view name) const;

  // MKCOL on the folder. A 2xx status (created) or 405 (it exists already)
  // passes; any other status throws as webdav_check_status() says.
  void create_folder() const;

  // PROPFIND with depth 0 on the folder: does it answer, with these
  // credentials? The reply's body is not read.
  void check_folder() const;

  // PROPFIND with depth 1 on the folder: the names of the backup files in it
  // (the form of backup_file_name.hpp; sub-folders never count), newest
  // first, that is in descending byte order. Duplicates stay.
  std::vector<std::string> list_backups() const;

  // PUT of `bytes` as the folder's file `name`.
  void upload(std::string_view name, std::string_view bytes) const;

  // GET of the folder's file `name`, held in memory up to `max_bytes`; a
  // bigger file fails as "webdav.network: response body larger than ...".
  std::string download(std::string_view name,
                       size_t max_bytes = kMaxBackupDownloadBytes) const;

  // GET of the folder's file `name`, streamed into a new file at `target`
  // (created, never replaced, mode 0600), with no size cap but the
  // request's time. On any failure the new file is removed. Returns the
  // number of bytes written. A file that cannot be created or written throws
  // files::FileError, for the caller to put into its own words.
  uint64_t download_to_file(std::string_view name, const std::filesystem::path& target) const;

  // DELETE of the folder's file `name`. A 2xx status and 404 (gone already)
  // pass.
  void remove(std::string_view name) const;

 private:
  // Sends `request` with this client's authorization and limits, turning a
  // transport failure into "webdav.network: ...".
  std::unique_ptr<http::Response> send(http::Request request) const;
  http::Request request(const char* method, std::string url) const;

  std::string base_url_;
  std::string username_;
  std::string password_;
  WebdavOptions options_;
  http::Client http_;
};

}  // namespace kv::qor
