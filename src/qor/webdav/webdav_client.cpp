/*
 * Turns operations on one remote folder into HTTP requests. The public methods build a request
 * with request(), which fills in method, URL and credentials, and hand it to send(), which sets
 * the deadline and translates transport failures. Whoever calls send() judges the status before
 * reading any body, and translates failures of that read itself, since the body arrives after
 * send() has returned. The constructor settles all members and the methods are const, so one call
 * leaves nothing behind for the next.
 */
#include "src/qor/webdav/webdav_client.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <system_error>

#include "src/core/files.hpp"
#include "src/core/text.hpp"
#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "src/qor/webdav/propfind_reply.hpp"
#include "src/qor/webdav/webdav_error.hpp"

namespace kv::qor {
namespace {

// Asks for the one property the listing reads. Servers may answer with more.
constexpr std::string_view kPropfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/></d:prop></d:propfind>";

// Spelled out as ASCII ranges so that the result depends on no locale and bytes from 0x80 up are
// always escaped.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a UTF-8 character becomes several escapes: "a b" gives "a%20b" and "é"
// gives "%C3%A9". A "/" becomes "%2F" and "%" becomes "%25", which keeps the name a single
// segment.
std::string percent_encode_segment(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    // Where char is signed, a byte such as 0xC3 would be negative and `c >> 4` would index outside
    // kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

http::ClientOptions http_options(const WebdavOptions& options) {
  http::ClientOptions o;
  o.limits.head = options.request_limit;
  o.limits.body = options.request_limit;
  o.cancellation = options.cancellation;
  o.ca_file = options.ca_file;
  return o;
}

}  // namespace

// `http_` is built from the member `options_`, not from the parameter already moved from, so
// `options_` must stay declared before `http_`.
WebdavClient::WebdavClient(std::string_view url, std::string_view username, std::string password,
                           WebdavOptions options)
    : base_url_(trim_unicode(url)),
      username_(trim_unicode(username)),
      password_(std::move(password)),
      options_(std::move(options)),
      http_(http_options(options_)) {
  while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
  if (!base_url_.starts_with("http://") && !base_url_.starts_with("https://"))
    throw QorError::state(kWebdavInvalidUrl);
}

std::string WebdavClient::file_url(std::string_view name) const {
  return base_url_ + "/" + percent_encode_segment(name);
}

http::Request WebdavClient::request(const char* method, std::string url) const {
  http::Request req;
  req.method = method;
  req.url = std::move(url);
  req.basic_auth = http::BasicAuth{username_, password_};
  return req;
}

std::unique_ptr<http::Response> WebdavClient::send(http::Request req) const {
  // The limit covers the whole request, its body included.
  req.deadline = http::Deadline::after(options_.request_limit);
  // The earlier of the two ends wins: with a limit of 60 seconds and a run ending in 20, the
  // request gets 20.
  if (options_.run_deadline && *options_.run_deadline < req.deadline->at) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *options_.run_deadline - std::chrono::steady_clock::now());
    // A run deadline already past would give a negative remainder; it is held at zero.
    req.deadline = http::Deadline{*options_.run_deadline, std::max(left, decltype(left){0})};
  }
  try {
    return http_.send(req);
  } catch (const http::Error& e) {
    throw webdav_network_error(e);
  }
}

void WebdavClient::create_folder() const {
  const long status = send(request("MKCOL", base_url_))->status();
  // 405 has to be let through before the check, which would throw for it.
  if (status != 405) webdav_check_status(status);
}

void WebdavClient::check_folder() const {
  http::Request req = request("PROPFIND", base_url_);
  req.headers = {{"Depth", "0"}, {"Content-Type", "application/xml"}};
  req.body = std::string(kPropfindBody);
  webdav_check_status(send(std::move(req))->status());
}

std::vector<std::string> WebdavClient::list_backups() const {
  http::Request req = request("PROPFIND", base_url_);
  req.headers = {{"Depth", "1"}, {"Content-Type", "application/xml"}};
  req.body = std::string(kPropfindBody);
  req.max_body_bytes = options_.max_listing_bytes;
  auto response = send(std::move(req));
  webdav_check_status(response->status());
  std::string body;
  try {
    body = response->read_body();
  } catch (const http::Error& e) {
    // The connection can still break or the size cap be hit while the body is read, outside the
    // try block in send().
    throw webdav_network_error(e);
  }

  std::vector<std::string> names = parse_propfind_names(body);
  // The reply names every plain file in the folder, so foreign files are dropped before a caller
  // can take them for backups.
  std::erase_if(names, [](const std::string& name) { return !is_backup_file_name(name); });
  // std::string compares as unsigned bytes, which is the order of the
  // fixed-width time stamps in the names.
  std::sort(names.begin(), names.end(), std::greater<>());
  return names;
}

void WebdavClient::upload(std::string_view name, std::string_view bytes) const {
  http::Request req = request("PUT", file_url(name));
  req.body = std::string(bytes);
  webdav_check_status(send(std::move(req))->status());
}

std::string WebdavClient::download(std::string_view name, size_t max_bytes) const {
  http::Request req = request("GET", file_url(name));
  req.max_body_bytes = max_bytes;
  auto response = send(std::move(req));
  webdav_check_status(response->status());
  try {
    return response->read_body();
  } catch (const http::Error& e) {
    throw webdav_network_error(e);
  }
}

uint64_t WebdavClient::download_to_file(std::string_view name,
                                        const std::filesystem::path& target) const {
  http::Request req = request("GET", file_url(name));
  // Lifts the size cap; the pieces go straight to disk, so memory does not grow with the file.
  req.max_body_bytes = SIZE_MAX;
  auto response = send(std::move(req));
  webdav_check_status(response->status());

  // Created only once the status has passed, so a 404 leaves no file. It also stands outside the
  // try block: if `target` already exists, the creation fails without reaching the handlers, which
  // would delete a file this call did not make.
  files::Fd fd = files::create_new_file(target, 0600);
  try {
    return response->read_body_to(
        [&](std::string_view piece) { files::write_all(fd.get(), piece, target); });
  } catch (const http::Error& e) {
    // The overload taking an error code does not throw, so a failed removal cannot replace the
    // error being reported.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    throw webdav_network_error(e);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    throw;
  }
}

void WebdavClient::remove(std::string_view name) const {
  const long status = send(request("DELETE", file_url(name)))->status();
  if (status != 404) webdav_check_status(status);
}

}  // namespace kv::qor
