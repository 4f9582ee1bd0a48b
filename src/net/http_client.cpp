#include "src/net/http_client.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>

#include "src/net/curl_library.hpp"
#include "src/net/http_token.hpp"

namespace kv::http {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Field values may hold visible characters, blanks and tabs; CR, LF, NUL and
// the other control characters would split or truncate the header.
bool is_header_value(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7f;
  });
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string base64(std::string_view raw) {
  std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()),
                          static_cast<int>(raw.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string describe_limit(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

std::string describe_size(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// When a wait must end, and what it says if it does not make it.
struct Due {
  SteadyClock::time_point at;
  std::string timeout_text;
};

// The earlier of a wait's own limit and the request's deadline.
Due due(std::chrono::milliseconds limit, const std::string& what_is_late,
        const std::optional<Deadline>& request_deadline) {
  const auto now = SteadyClock::now();
  if (request_deadline && request_deadline->at < now + limit) {
    return {request_deadline->at, "operation timed out: request not complete within " +
                                      describe_limit(request_deadline->span)};
  }
  return {now + limit, "operation timed out: " + what_is_late + " within " + describe_limit(limit)};
}

[[noreturn]] void cancelled() {
  throw Error(Error::Stage::Cancelled, "request cancelled: the program is shutting down");
}

// A parsed URL, for the checks and for resolving redirects.
class Url {
 public:
  Url() : h_(curl().url()) {}
  ~Url() { curl().url_cleanup(h_); }
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;

  CURLUcode set(const std::string& url) { return curl().url_set(h_, CURLUPART_URL, url.c_str(), 0); }
  std::string get(CURLUPart part, unsigned flags = 0) const {
    char* out = nullptr;
    if (curl().url_get(h_, part, &out, flags) != CURLUE_OK || !out) return {};
    std::string s(out);
    curl().free(out);
    return s;
  }

 private:
  CURLU* h_;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string origin_of(const std::string& url) {
  Url u;
  if (u.set(url) != CURLUE_OK) return {};
  return lower(u.get(CURLUPART_SCHEME)) + "://" + lower(u.get(CURLUPART_HOST)) + ":" +
         u.get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// One request of a redirect chain, as it goes on the wire.
struct Hop {
  std::string method;
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string> body;
  size_t max_body_bytes;
};

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

void check_url(const std::string& url) {
  Url u;
  CURLUcode rc = u.set(url);
  if (rc != CURLUE_OK)
    throw Error(Error::Stage::Request, std::string("invalid URL: ") + curl().url_strerror(rc));
  std::string scheme = lower(u.get(CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https")
    throw Error(Error::Stage::Request, "unsupported URL scheme: " + scheme);
  if (u.get(CURLUPART_HOST).empty()) throw Error(Error::Stage::Request, "invalid URL: no host");
}

// One libcurl transfer, driven by hand through a multi handle so that the
// wait for the head and the read of the body each keep their own deadline and
// can be woken by a cancellation.
class Transfer {
 public:
  Transfer(const Hop& hop, const ClientOptions& options, Cancellation& cancellation)
      : cancellation_(cancellation),
        url_(hop.url),
        max_body_(hop.max_body_bytes),
        head_only_(hop.method == "HEAD") {
    if (cancellation_.cancelled()) cancelled();
    easy_ = curl().easy_init();
    multi_ = curl().multi_init();
    if (!easy_ || !multi_) {
      if (easy_) curl().easy_cleanup(easy_);
      if (multi_) curl().multi_cleanup(multi_);
      throw Error(Error::Stage::Request, "the HTTP client could not be set up");
    }
    errbuf_[0] = '\0';

    curl().easy_setopt(easy_, CURLOPT_URL, hop.url.c_str());
    curl().easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed by Client::send, which decides what may go along.
    curl().easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl().easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.ca_file) curl().easy_setopt(easy_, CURLOPT_CAINFO, options.ca_file->c_str());
    curl().easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl().easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_);
    curl().easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl().easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl().easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl().easy_setopt(easy_, CURLOPT_WRITEDATA, this);

    if (hop.method == "HEAD") {
      curl().easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else if (hop.body) {
      body_out_ = *hop.body;
      curl().easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_out_.size()));
      curl().easy_setopt(easy_, CURLOPT_POSTFIELDS, body_out_.data());
      if (hop.method != "POST") curl().easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    } else if (hop.method == "GET") {
      curl().easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else {
      curl().easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }

    bool has_content_type = false;
    for (const Header& h : hop.headers) {
      if (iequals(h.name, "Content-Type")) has_content_type = true;
      // "Name;" is libcurl's way to send a header with an empty value.
      std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
      header_list_ = curl().slist_append(header_list_, line.c_str());
    }
    // No waiting for "100 Continue", and no made-up form content type.
    header_list_ = curl().slist_append(header_list_, "Expect:");
    if (hop.body && !has_content_type)
      header_list_ = curl().slist_append(header_list_, "Content-Type:");
    curl().easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);

    curl().multi_add_handle(multi_, easy_);
    CURLM* multi = multi_;
    waker_ = cancellation_.add_waker([multi] { curl().multi_wakeup(multi); });
  }

  ~Transfer() {
    if (waker_ >= 0) cancellation_.remove_waker(waker_);
    if (multi_ && easy_) curl().multi_remove_handle(multi_, easy_);
    if (easy_) curl().easy_cleanup(easy_);
    if (multi_) curl().multi_cleanup(multi_);
    curl().slist_free_all(header_list_);
  }

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Waits for the final head of this hop.
  void wait_head(const Due& due) {
    pump([this] { return head_done_; }, due.at, Error::Stage::Request, due.timeout_text);
  }

  // Waits for the end of the body and hands it over; a body over the size
  // limit fails without a byte more being read.
  std::string wait_body(const Due& due) {
    refuse_announced_excess();
    if (!over_limit_) wait_end(due);
    if (over_limit_) too_large();
    return std::move(body_in_);
  }

  // Waits for the end of the body, handing each piece to `sink` as it comes.
  uint64_t wait_body_to(const BodySink& sink, const Due& due) {
    refuse_announced_excess();
    // A body that ran past the limit while the head was awaited is refused
    // before the sink sees any of it.
    if (over_limit_) too_large();
    // What arrived together with the head goes first.
    std::string early = std::move(body_in_);
    body_in_.clear();
    if (!early.empty()) sink(early);
    sink_ = &sink;
    try {
      if (!over_limit_) wait_end(due);
    } catch (const Error&) {
      if (sink_error_) std::rethrow_exception(sink_error_);
      throw;
    }
    if (sink_error_) std::rethrow_exception(sink_error_);
    if (over_limit_) too_large();
    return received_;
  }

  // Waits for the first `max_bytes` of the body, or its end when it is
  // shorter, and hands them over.
  std::string wait_body_start(const Due& due, size_t max_bytes) {
    if (max_bytes < max_body_) max_body_ = max_bytes;
    if (body_in_.size() > max_body_) {
      body_in_.resize(max_body_);
      received_ = max_body_;
      over_limit_ = true;
    }
    if (!over_limit_) wait_end(due);
    return std::move(body_in_);
  }

  long status() const { return status_; }
  const std::string& url() const { return url_; }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

  std::optional<std::string> header(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [k, v] : headers_)
      if (iequals(k, name)) found = v;
    return found;
  }

 private:
  // Pumps until the transfer ends, by completion or because on_body stopped
  // it at the size limit.
  void wait_end(const Due& due) {
    pump([this] { return finished_; }, due.at, Error::Stage::Body, due.timeout_text);
    if (result_ != CURLE_OK && !over_limit_) throw Error(Error::Stage::Body, describe(result_));
  }

  // A body still to come whose announced length is over the limit fails
  // now. (A finished transfer, a HEAD or a 304, has nothing more to read.)
  void refuse_announced_excess() const {
    curl_off_t announced = -1;
    curl().easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    bool more_to_come = !finished_ && !head_only_;
    if (more_to_come && announced > 0 && static_cast<unsigned long long>(announced) > max_body_)
      too_large();
  }

  [[noreturn]] void too_large() const {
    throw Error(Error::Stage::Body, "response body larger than " + describe_size(max_body_));
  }

  template <typename Goal>
  void pump(Goal goal, SteadyClock::time_point deadline, Error::Stage stage,
            const std::string& timeout_text) {
    while (!goal()) {
      if (cancellation_.cancelled()) cancelled();
      if (finished_) throw Error(stage, describe(result_));
      auto now = SteadyClock::now();
      if (now >= deadline) throw Error(stage, timeout_text);
      int running = 0;
      CURLMcode mc = curl().multi_perform(multi_, &running);
      if (mc != CURLM_OK) throw Error(stage, curl().multi_strerror(mc));
      collect_result();
      if (goal() || finished_) continue;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      int wait_ms = static_cast<int>(std::clamp<long long>(left, 1, 1000));
      curl().multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
    }
  }

  void collect_result() {
    int left = 0;
    while (CURLMsg* msg = curl().multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      finished_ = true;
      result_ = msg->data.result;
      if (result_ == CURLE_OK && !head_done_) {
        curl().easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        head_done_ = true;
      }
    }
  }

  std::string describe(CURLcode code) const {
    if (code == CURLE_OK) return "the transfer ended early";
    std::string text = errbuf_[0] ? std::string(errbuf_) : std::string(curl().easy_strerror(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    if (t->head_done_) return n;  // trailers of a chunked body
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) {
      long code = 0;
      curl().easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &code);
      t->status_line_seen_ = false;
      if (code >= 100 && code < 200) {
        t->headers_.clear();  // an interim head; the real one follows
      } else {
        t->status_ = code;
        t->head_done_ = true;
      }
      return n;
    }
    if (!t->status_line_seen_) {
      t->status_line_seen_ = true;
      return n;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    t->headers_.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return n;
  }

  // Takes at most max_body_ bytes; one byte more and the transfer is ended
  // (a short count makes libcurl stop), so an endless or oversized body
  // costs no more memory than the limit. With a sink the bytes go on to it;
  // an exception of the sink must not cross libcurl, so it is kept for the
  // reader and the transfer is ended the same way.
  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    size_t room = t->max_body_ - std::min(t->max_body_, t->received_);
    size_t take = std::min(n, room);
    if (t->sink_) {
      try {
        if (take > 0) (*t->sink_)(std::string_view(data, take));
      } catch (...) {
        t->sink_error_ = std::current_exception();
        return 0;
      }
    } else {
      t->body_in_.append(data, take);
    }
    t->received_ += take;
    if (n > room) {
      t->over_limit_ = true;
      return 0;
    }
    return n;
  }

  Cancellation& cancellation_;
  std::string url_;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* header_list_ = nullptr;
  int waker_ = -1;
  char errbuf_[CURL_ERROR_SIZE];
  std::string body_out_;
  std::string body_in_;
  const BodySink* sink_ = nullptr;
  std::exception_ptr sink_error_;
  size_t received_ = 0;
  size_t max_body_;
  bool head_only_;
  bool over_limit_ = false;
  bool status_line_seen_ = false;
  bool head_done_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  long status_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
};

Response::Response(std::unique_ptr<Transfer> transfer, Limits limits,
                   std::optional<Deadline> deadline)
    : transfer_(std::move(transfer)),
      limits_(limits),
      deadline_(deadline),
      status_(transfer_->status()),
      url_(transfer_->url()),
      headers_(transfer_->headers()) {}

Response::~Response() = default;

std::optional<std::string> Response::header(std::string_view name) const {
  return transfer_->header(name);
}

std::string Response::read_body() {
  return transfer_->wait_body(due(limits_.body, "response body not complete", deadline_));
}

std::string Response::read_body_start(size_t max_bytes) {
  return transfer_->wait_body_start(
      due(limits_.body, "response body not complete", deadline_), max_bytes);
}

uint64_t Response::read_body_to(const BodySink& sink) {
  return transfer_->wait_body_to(
      sink, due(limits_.body, "response body not complete", deadline_));
}

Client::Client(ClientOptions options) : options_(std::move(options)) {}

std::unique_ptr<Response> Client::send(const Request& request) const {
  Cancellation& cancellation =
      options_.cancellation ? *options_.cancellation : exit_cancellation();
  if (!is_token(request.method))
    throw Error(Error::Stage::Request, "invalid HTTP method: " + request.method);

  Hop hop{request.method, request.url, request.headers, request.body, request.max_body_bytes};
  for (Header& h : hop.headers) {
    if (!is_token(h.name)) throw Error(Error::Stage::Request, "invalid header name: " + h.name);
    // The value itself stays out of the text: it may be a key.
    if (!is_header_value(h.value))
      throw Error(Error::Stage::Request, "invalid header value for `" + h.name + "`");
    if (iequals(h.name, "Authorization")) h.credential = true;
  }
  if (request.bearer_token) {
    if (!is_header_value(*request.bearer_token))
      throw Error(Error::Stage::Request, "invalid header value for `Authorization`");
    hop.headers.push_back({"Authorization", "Bearer " + *request.bearer_token, true});
  }
  if (request.basic_auth) {
    hop.headers.push_back(
        {"Authorization",
         "Basic " + base64(request.basic_auth->user + ":" + request.basic_auth->password), true});
  }

  const Due head_due = due(options_.limits.head, "no response head", request.deadline);
  for (int redirects = 0;; ++redirects) {
    check_url(hop.url);
    auto transfer = std::make_unique<Transfer>(hop, options_, cancellation);
    transfer->wait_head(head_due);
    std::optional<std::string> location = transfer->header("Location");
    if (!is_redirect(transfer->status()) || !location) {
      return std::unique_ptr<Response>(
          new Response(std::move(transfer), options_.limits, request.deadline));
    }
    if (redirects >= options_.max_redirects)
      throw Error(Error::Stage::Request,
                  "too many redirects (more than " + std::to_string(options_.max_redirects) + ")");

    Url next;
    if (next.set(hop.url) != CURLUE_OK || next.set(*location) != CURLUE_OK)
      throw Error(Error::Stage::Request, "invalid redirect location");
    std::string next_url = next.get(CURLUPART_URL);
    try {
      check_url(next_url);
    } catch (const Error& e) {
      throw Error(Error::Stage::Request, std::string("refused redirect: ") + e.what());
    }
    long status = transfer->status();
    bool to_get = (status == 303 && hop.method != "HEAD") ||
                  ((status == 301 || status == 302) && hop.method == "POST");
    if (origin_of(next_url) != origin_of(hop.url)) {
      // A request that would be repeated as it is (any 307 or 308, or a
      // PUT, PROPFIND ... moved by a 301 or 302) would take its body to a
      // host it was never meant for: a login proof, a refresh token, a
      // backup. Another origin only ever gets a GET or HEAD, without
      // credentials.
      const std::string method = to_get ? "GET" : hop.method;
      if (status == 307 || status == 308 || (method != "GET" && method != "HEAD"))
        throw Error(Error::Stage::Request, "refused redirect: a " + std::to_string(status) +
                                               " to another origin would repeat the " +
                                               hop.method + " there");
      std::erase_if(hop.headers, [](const Header& h) { return h.credential; });
    }
    if (to_get) {
      hop.method = "GET";
      hop.body.reset();
      std::erase_if(hop.headers, [](const Header& h) {
        return iequals(h.name, "Content-Type") || iequals(h.name, "Content-Length");
      });
    }
    hop.url = next_url;
  }
}

FullResponse Client::fetch(const Request& request) const {
  std::unique_ptr<Response> response = send(request);
  FullResponse full;
  full.status = response->status();
  full.headers = response->headers();
  full.body = response->read_body();
  return full;
}

}  // namespace kv::http
