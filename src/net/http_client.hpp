#pragma once
// The one HTTP client of the program, on libcurl. Every network feature goes
// through it so the rules hold everywhere: http and https only (redirects
// too), TLS verification always on, nothing a request carries sent to another
// origin after a redirect (a 307 or 308 there fails; a 301, 302 or 303 goes on
// as a GET without credentials), header values checked, a deadline on every
// request and a way to cancel everything at exit.
//
// A request is sent in two steps: send() returns once the final response head
// has arrived, and read_body() then reads the body under its own deadline, so
// a caller can judge the status before a single body byte is read.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/net/http_cancel.hpp"

namespace kv::http {

struct Header {
  std::string name;
  std::string value;
  // A credential (an API key, a token) is dropped when a redirect leads to
  // another origin. "Authorization" always counts as one.
  bool credential = false;
};

struct BasicAuth {
  std::string user;
  std::string password;
};

// When a request must be over, with the span its time-out text tells: the
// caller's bound as it set it, not whatever was left once the request began.
struct Deadline {
  std::chrono::steady_clock::time_point at;
  std::chrono::milliseconds span;

  static Deadline after(std::chrono::milliseconds span) {
    return {std::chrono::steady_clock::now() + span, span};
  }
};

struct Request {
  std::string method = "GET";  // any token: GET, POST, PUT, PROPFIND, MKCOL ...
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string> body;
  std::optional<std::string> bearer_token;  // "Authorization: Bearer ..."
  std::optional<BasicAuth> basic_auth;      // "Authorization: Basic ..."
  // The largest body this request accepts, counted as it arrives: a reply is
  // never held in memory past it, whatever the server sends or announces.
  // Each caller sets what its replies can sensibly be; the default suits a
  // small service reply.
  size_t max_body_bytes = 1 << 20;
  // The whole exchange (redirects, head and body) ends by then, whatever the
  // client's limits would still allow: for a caller whose bound covers a
  // request from its start to its last byte, or several requests at once.
  std::optional<Deadline> deadline;
};

struct Limits {
  // From the start of the request (redirects included) to the final head.
  std::chrono::milliseconds head{std::chrono::seconds(60)};
  // From the start of read_body() to the last byte of the body.
  std::chrono::milliseconds body{std::chrono::seconds(60)};
};

struct ClientOptions {
  Limits limits;
  int max_redirects = 10;
  // Trust anchors used instead of the system's (a throw-away test CA).
  // Verification itself is never switched off.
  std::optional<std::filesystem::path> ca_file;
  // The group whose cancel() ends this client's requests; the process-wide
  // exit group when not given.
  Cancellation* cancellation = nullptr;
};

// A failed exchange. what() describes it in the client's words and never
// holds a credential.
class Error : public std::runtime_error {
 public:
  enum class Stage {
    Request,    // nothing usable arrived: invalid request, transport, no head in time
    Body,       // the head arrived but the body could not be read in full
    Cancelled,  // the program is shutting down
  };
  Error(Stage stage, const std::string& text) : std::runtime_error(text), stage_(stage) {}
  Stage stage() const { return stage_; }

 private:
  Stage stage_;
};

class Transfer;

// Takes a body piece by piece as it arrives. It may throw to stop the
// transfer; the exception then reaches the caller of read_body_to().
using BodySink = std::function<void(std::string_view piece)>;

class Response {
 public:
  ~Response();
  Response(const Response&) = delete;
  Response& operator=(const Response&) = delete;

  long status() const { return status_; }
  // The value of the last header of that name (case-insensitive).
  std::optional<std::string> header(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  // The URL that answered, after redirects.
  const std::string& url() const { return url_; }

  // Call one of the two readers below, once.

  // Reads the rest of the body within the body time limit (and the request's
  // deadline) and the request's max_body_bytes. Throws Error (Stage::Body or Stage::Cancelled); a body
  // over the size limit fails as soon as that is known, from its
  // Content-Length or when the limit is passed, without reading further.
  std::string read_body();

  // Reads no more than the first `max_bytes` of the body and stops there, for
  // a text that is shown cut anyway (the body of an error status). Throws as
  // read_body() does when the reading itself fails.
  std::string read_body_start(size_t max_bytes);

  // Hands the body to `sink` as it arrives instead of holding it, for a
  // download bigger than memory should hold (a backup, an update package).
  // The body time limit and the request's max_body_bytes hold as for
  // read_body(): an announced length over the limit fails before the sink
  // sees a byte, and a body that runs past it fails once the sink has had
  // exactly max_body_bytes. Returns the number of bytes handed over. Throws
  // Error as read_body() does, or whatever the sink threw.
  uint64_t read_body_to(const BodySink& sink);

 private:
  friend class Client;
  Response(std::unique_ptr<Transfer> transfer, Limits limits,
           std::optional<Deadline> deadline);

  std::unique_ptr<Transfer> transfer_;
  Limits limits_;
  std::optional<Deadline> deadline_;
  long status_ = 0;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

// A whole exchange read in one go.
struct FullResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class Client {
 public:
  explicit Client(ClientOptions options = {});

  // Sends the request and waits for the final response head, following
  // redirects. Throws Error (Stage::Request or Stage::Cancelled), also for a
  // redirect that would repeat the request at another origin.
  std::unique_ptr<Response> send(const Request& request) const;

  // send() and read_body() together.
  FullResponse fetch(const Request& request) const;

 private:
  ClientOptions options_;
};

// Throws Error (Stage::Request) unless `url` is an absolute http or https URL
// with a host.
void check_url(const std::string& url);

}  // namespace kv::http
