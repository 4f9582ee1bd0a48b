#include "tests/standins/loopback_server.hpp"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace kv::test {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // send() may take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error return instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Takes the head without its closing blank line. The target is what lies between the first and the
// last space of the request line: "GET /a HTTP/1.1" has them at 3 and 6, which gives "/a". A line
// with fewer than two spaces is no request.
std::optional<ReceivedRequest> parse_head(const std::string& head) {
  ReceivedRequest req;
  size_t line_end = head.find("\r\n");
  std::string line = head.substr(0, line_end);
  size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return std::nullopt;
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    // The last header line has no line break after it, since the caller cut the head off there.
    if (end == std::string::npos) end = head.size();
    std::string h = head.substr(pos, end - pos);
    pos = end + 2;
    size_t colon = h.find(':');
    if (colon == std::string::npos) continue;
    std::string value = h.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    req.headers.emplace_back(h.substr(0, colon), value);
  }
  return req;
}

}  // namespace

// Names match without regard to case; of repeated headers the first received is returned.
std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return v;
  return std::nullopt;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) { start(); }

LoopbackServer::LoopbackServer(FillerResponse filler) : filler_(filler) { start(); }

// Both constructors call this last: the acceptor thread sees every member set.
void LoopbackServer::start() {
  if (::pipe(stop_pipe_) != 0) throw std::runtime_error("pipe failed");
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so servers can run side by side; getsockname() below
  // then tells which one it was, for origin().
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0)
    throw std::runtime_error("bind/listen on 127.0.0.1 failed");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  // The pipe stays readable once written, which wakes every wait for good.
  (void)!::write(stop_pipe_[1], "x", 1);
  // The acceptor goes first: once it has ended, no new worker can be added to the list taken
  // below.
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    // The threads are moved out under the lock and joined without it, because a worker still in
    // serve() may need mutex_ to record its request and would otherwise deadlock with this join.
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string LoopbackServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Hands out a copy, as workers may add to the list once the lock is released.
std::vector<ReceivedRequest> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t LoopbackServer::request_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

// False on a timeout, on a poll error and when the server stops, even if `fd` has data as well. A
// timeout of -1 waits without limit.
bool LoopbackServer::wait_readable(int fd, int timeout_ms) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
  int n = ::poll(fds, 2, timeout_ms);
  if (n <= 0 || (fds[1].revents & POLLIN)) return false;
  // A hang-up or error counts as readable, so that the caller's next recv() reports it.
  return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Waits, returning false early when the server stops or the client leaves.
bool LoopbackServer::pause(int fd, std::chrono::milliseconds how_long) const {
  // The deadline is fixed once, so wake-ups caused by client data do not lengthen the pause.
  auto until = std::chrono::steady_clock::now() + how_long;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return true;
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    int n = ::poll(fds, 2, static_cast<int>(left));
    if (n < 0) return false;
    if (n == 0) return true;
    if (fds[1].revents & POLLIN) return false;
    char c;
    // MSG_PEEK leaves the data unread. Poll therefore returns at once on the next round, and the
    // short sleep below keeps this loop from spinning.
    if (::recv(fd, &c, 1, MSG_PEEK) <= 0) return false;  // the client hung up
    ::usleep(1000);
  }
}

void LoopbackServer::accept_loop() {
  for (;;) {
    if (!wait_readable(listen_fd_, -1)) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Guards workers_ against the destructor; the new thread may already run, but it needs mutex_
    // only briefly, later in serve().
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

// Handles one request per connection. A client that leaves, sends nothing for ten seconds or has a
// malformed request line gets no reply; accept_loop()'s thread closes `fd` after the return.
void LoopbackServer::serve(int fd) {
  std::string data;
  char buf[8192];
  size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (!wait_readable(fd, 10000)) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    data.append(buf, static_cast<size_t>(n));
  }
  std::optional<ReceivedRequest> req = parse_head(data.substr(0, head_end));
  if (!req) return;
  size_t length = 0;
  if (auto cl = req->header("Content-Length")) length = std::stoul(*cl);
  // The reads above may have gone past the blank line, so the body starts with what is already
  // here.
  std::string body = data.substr(head_end + 4);
  while (body.size() < length) {
    if (!wait_readable(fd, 10000)) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    body.append(buf, static_cast<size_t>(n));
  }
  req->body = body.substr(0, length);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the reply goes out, so a test that has its response also finds the request
    // in requests().
    requests_.push_back(*req);
  }
  if (filler_) {
    send_filler(fd, *filler_);
    return;
  }

  CannedResponse res = handler_(*req);
  if (res.head_delay.count() > 0 && !pause(fd, res.head_delay)) return;
  std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + reason(res.status) + "\r\n";
  for (const auto& [k, v] : res.headers) head += k + ": " + v + "\r\n";
  if (res.announce_length) head += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!res.stall_body) {
    send_all(fd, head + res.body);
    return;
  }
  // With a 10-byte body, 5 bytes go out while an announced length still says 10, so the client
  // keeps waiting for the rest.
  if (!send_all(fd, head + res.body.substr(0, res.body.size() / 2))) return;
  // Holds the connection open until the client leaves, the server stops or five minutes pass.
  pause(fd, std::chrono::minutes(5));
}

bool LoopbackServer::wait_writable(int fd) const {
  pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_pipe_[0], POLLIN, 0}};
  // Waits without a time limit; a stop wins even when there is room to send.
  if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN)) return false;
  return (fds[0].revents & POLLOUT) != 0;
}

// Sends without blocking, so a client that stops reading but keeps the
// connection open holds the worker only until the server stops.
void LoopbackServer::send_filler(int fd, const FillerResponse& filler) {
  const bool endless = filler.size == FillerResponse::kEndless;
  std::string head =
      "HTTP/1.1 " + std::to_string(filler.status) + " " + reason(filler.status) + "\r\n";
  // An endless body has no length to announce; the client sees it end when the connection closes.
  if (filler.announce_length && !endless)
    head += "Content-Length: " + std::to_string(filler.size) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!send_all(fd, head)) return;

  const std::string chunk(64 * 1024, 'x');
  uint64_t left = filler.size;
  while (left > 0) {
    if (!wait_writable(fd)) return;
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
    // Writable means room for some bytes, not for the whole chunk, so a blocking send could hang
    // here where the stop pipe is not watched.
    ssize_t sent = ::send(fd, chunk.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (sent <= 0) return;  // the client hung up
    // Counts body bytes the system accepted, without the head; the client may not have read them
    // yet.
    filler_bytes_sent_ += static_cast<uint64_t>(sent);
    // For an endless filler `left` stays as it is, so the loop ends through one of the returns.
    // Otherwise 70000 bytes go as 65536 and then 4464 if both sends are taken whole.
    if (!endless) left -= static_cast<uint64_t>(sent);
  }
}

}  // namespace kv::test
