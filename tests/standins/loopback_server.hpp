#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests that
// need a real peer. Each connection carries one exchange; every request is
// recorded before it is answered, so a test sees it even when its client gave
// up waiting.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kv::test {

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header of that name (case-insensitive).
  std::optional<std::string> header(std::string_view name) const;
};

struct CannedResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Wait this long before sending anything.
  std::chrono::milliseconds head_delay{0};
  // Send the head and the first half of the body, then hold the connection
  // open without another byte until the client leaves or the server stops.
  bool stall_body = false;
  // Without it the body runs until the connection closes, and the client
  // learns its length only at the end.
  bool announce_length = true;
};

// A body bigger than a test could hold: `size` filler bytes made while they
// are sent, to every request. The server stops sending when the client
// leaves.
struct FillerResponse {
  static constexpr uint64_t kEndless = std::numeric_limits<uint64_t>::max();
  int status = 200;
  uint64_t size = 0;  // kEndless: never ends
  // Announce the size in Content-Length; otherwise (and always for an endless
  // body) the body runs until the connection closes.
  bool announce_length = true;
};

class LoopbackServer {
 public:
  using Handler = std::function<CannedResponse(const ReceivedRequest&)>;

  explicit LoopbackServer(Handler handler);
  explicit LoopbackServer(FillerResponse filler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string origin() const;  // "http://127.0.0.1:PORT"

  std::vector<ReceivedRequest> requests() const;
  size_t request_count() const;
  // Filler bytes handed to the network so far, over all exchanges: how much
  // of a big body a client let the server send before it hung up.
  uint64_t filler_bytes_sent() const { return filler_bytes_sent_; }

 private:
  void start();
  void accept_loop();
  void serve(int fd);
  void send_filler(int fd, const FillerResponse& filler);
  bool wait_writable(int fd) const;  // false on stop or a closed connection
  bool wait_readable(int fd, int timeout_ms) const;  // false on stop or time-out
  bool pause(int fd, std::chrono::milliseconds how_long) const;

  Handler handler_;
  std::optional<FillerResponse> filler_;
  std::atomic<uint64_t> filler_bytes_sent_{0};
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace kv::test
