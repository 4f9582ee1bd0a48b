#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests that
// need a real peer. Each connection carries one exchange; every request is
// recorded before it is answered, so a test sees it even when its client gave
// up waiting.
#include <atomic>
#include <chrono>
#include <functional>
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
};

class LoopbackServer {
 public:
  using Handler = std::function<CannedResponse(const ReceivedRequest&)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string origin() const;  // "http://127.0.0.1:PORT"

  std::vector<ReceivedRequest> requests() const;
  size_t request_count() const;

 private:
  void accept_loop();
  void serve(int fd);
  bool wait_readable(int fd, int timeout_ms) const;  // false on stop or time-out
  bool pause(int fd, std::chrono::milliseconds how_long) const;

  Handler handler_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace kv::test
