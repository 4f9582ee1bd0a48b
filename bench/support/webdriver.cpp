/*
 * Drives the real program through WebKitWebDriver, speaking plain HTTP over loopback. The
 * constructor starts the driver, polls it until it answers and opens a session, which makes the
 * driver launch the program; the destructor closes the session before it ends the driver. Session
 * commands pass through call, which hands back the JSON under "value" and throws on a bad status.
 * Scripts can run once the constructor has returned, but the page may still be loading, which is
 * what wait_for is for.
 */
#include "bench/support/webdriver.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace kv::bench {
namespace {

// The address leaves the port at 0, so bind lets the kernel choose one and getsockname reads it
// back. The socket is closed because the driver has to bind the port itself.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

struct HttpReply {
  int status = 0;
  std::string body;
};

// Each chunk is a hexadecimal size line, that many bytes and a line end. For size 4 at offset 0
// the data starts at 3 and the next size line at 3 + 4 + 2 = 9; size 0 ends the body.
std::string dechunk(const std::string& raw) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t line_end = raw.find("\r\n", at);
    if (line_end == std::string::npos) break;
    const size_t size = std::stoul(raw.substr(at, line_end - at), nullptr, 16);
    if (size == 0) break;
    out.append(raw, line_end + 2, size);
    at = line_end + 2 + size + 2;
  }
  return out;
}

// One request on a connection of its own (Connection: close), read to its end.
HttpReply http(int port, const std::string& method, const std::string& path, const std::string& body,
               std::chrono::seconds patience) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The limit holds for each recv, not for the whole exchange, so a reply that comes in pieces may
  // take longer in total.
  timeval limit{static_cast<time_t>(patience.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    throw std::runtime_error("WebDriver is not listening");
  }
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                        "Content-Type: application/json\r\nConnection: close\r\n" +
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  // send may take only part of the request. MSG_NOSIGNAL turns a connection closed by the driver
  // into an error here instead of a SIGPIPE that would end the benchmark.
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string raw;
  char buf[1 << 16];
  // The request asked for Connection: close, so the end of the stream marks the end of the reply
  // and no length has to be read.
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) raw.append(buf, static_cast<size_t>(n));
  close(fd);
  const size_t head_end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.", 0) != 0 || head_end == std::string::npos)
    throw std::runtime_error("no answer from WebDriver to " + method + " " + path);
  HttpReply reply;
  // In "HTTP/1.1 200 OK" the status is the three characters from offset 9.
  reply.status = std::stoi(raw.substr(9, 3));
  std::string head = raw.substr(0, head_end);
  // Header names may come in any case, so the head is lowered for the search below; the body is
  // taken from raw and keeps its case.
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  reply.body = raw.substr(head_end + 4);
  if (head.find("transfer-encoding: chunked") != std::string::npos) reply.body = dechunk(reply.body);
  return reply;
}

}  // namespace

WebDriverSession::WebDriverSession(const std::string& binary, const ProgramHome& home,
                                   const std::string& display)
    : port_(free_port()) {
  driver_ = fork();
  if (driver_ == 0) {
    // Set on the driver, since the program it launches inherits this environment.
    set_program_environment(home, display);
    if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    const std::string port = "--port=" + std::to_string(port_);
    execlp("WebKitWebDriver", "WebKitWebDriver", port.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    try {
      // Any HTTP answer ends the wait, whatever its status, because http throws only when the
      // connection or the reply fails. Past the deadline the last such error goes to the caller.
      http(port_, "GET", "/status", "", std::chrono::seconds(1));
      break;
    } catch (const std::runtime_error&) {
      if (std::chrono::steady_clock::now() > deadline) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  const Json caps = {{"capabilities",
                      {{"alwaysMatch",
                        {{"browserName", "kelvarion"},
                         {"webkitgtk:browserOptions",
                          {{"binary", binary}, {"args", Json::array({"--automation"})}}}}}}}};
  try {
    // The long patience covers the launch of the program, which is part of opening the session.
    session_ = call("POST", "/session", caps, std::chrono::seconds(120))["sessionId"].get<std::string>();
  } catch (...) {
    // No destructor runs for a session that never started: the driver ends here.
    kill(driver_, SIGTERM);
    waitpid(driver_, nullptr, 0);
    throw;
  }
}

WebDriverSession::~WebDriverSession() {
  if (!session_.empty()) {
    try {
      call("DELETE", "/session/" + session_, nullptr, std::chrono::seconds(20));
    } catch (const std::exception&) {
      // The driver ends the program with itself below.
    }
  }
  if (driver_ > 0) {
    // Listed before the signal, as in end_program, but here each process has its own limit: 2000
    // turns of 5 ms, about ten seconds.
    const std::vector<pid_t> tree = process_tree(driver_);
    kill(driver_, SIGTERM);
    waitpid(driver_, nullptr, 0);
    for (pid_t pid : tree)
      for (int i = 0; i < 2000 && kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Json WebDriverSession::call(const std::string& method, const std::string& path, const Json& body,
                            std::chrono::seconds patience) {
  // A null body is sent as an empty one, which the DELETE in the destructor uses.
  const HttpReply reply = http(port_, method, path, body.is_null() ? "" : body.dump(), patience);
  Json answer = reply.body.empty() ? Json::object() : parse_json(reply.body);
  if (reply.status != 200)
    throw std::runtime_error("WebDriver " + method + " " + path + ": " + reply.body.substr(0, 300));
  // An answer without "value" gives a null Json.
  return answer.contains("value") ? answer["value"] : Json();
}

Json WebDriverSession::execute(const std::string& script, Json args) {
  return call("POST", "/session/" + session_ + "/execute/sync",
              {{"script", script}, {"args", std::move(args)}}, std::chrono::seconds(60));
}

Json WebDriverSession::execute_async(const std::string& script, Json args,
                                     std::chrono::seconds patience) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(patience).count();
  // The script timeout is set first, so that the driver allows the script the caller's patience;
  // it stays in force for the session. The HTTP wait is ten seconds longer, so with 30 s the
  // driver can report its own timeout before the socket gives up at 40 s.
  call("POST", "/session/" + session_ + "/timeouts", {{"script", ms}}, std::chrono::seconds(10));
  return call("POST", "/session/" + session_ + "/execute/async",
              {{"script", script}, {"args", std::move(args)}}, patience + std::chrono::seconds(10));
}

void WebDriverSession::wait_for(const std::string& css, std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    try {
      // The css goes in as an argument, not pasted into the script, so quotes in a selector need
      // no escaping.
      if (execute("return document.readyState === 'complete' && !!window.__KELVARION__ && "
                  "!!document.querySelector(arguments[0]);",
                  Json::array({css})) == true)
        return;
    } catch (const std::runtime_error&) {
      // Asked while the page was still loading.
    }
    // Checked after the attempt, so the page is asked at least once even with no patience.
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the page never showed " + css);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

pid_t WebDriverSession::program() const {
  const std::vector<pid_t> tree = process_tree(driver_);
  // process_tree puts direct children right behind the root, lowest pid first, so entry 1 is the
  // driver's first child; -1 means it has none.
  return tree.size() > 1 ? tree[1] : -1;
}

}  // namespace kv::bench
