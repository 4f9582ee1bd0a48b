/*
 * Runs the account-service script as a child process and talks to it over loopback HTTP. The
 * constructor learns the port from the script's first line of output, and everything later goes
 * through control(), which sends one request on a new connection and parses the JSON reply.
 * Counters, log and codes are asked of the script on each call and not kept here, so they show its
 * state at that moment.
 */
#include "tests/standins/qor_standin.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kv::test {
namespace {

// One HTTP/1.1 exchange on loopback with the connection closed afterwards:
// the knobs need nothing more, and the program's own HTTP client stays out
// of the fixture that tests it.
std::string knob_exchange(int port, const std::string& request) {
  // Close-on-exec keeps this socket out of child processes that are started while it is open.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("stand-in: no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("stand-in: cannot connect");
  }
  for (size_t sent = 0; sent < request.size();) {
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise SIGPIPE
    // could end the whole test program. send may take only part of the data, hence the loop.
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string reply;
  char buf[65536];
  while (true) {
    // The end of the reply is the peer closing the connection, which is why control() asks for
    // "Connection: close".
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return reply;
}

}  // namespace

QorStandin::QorStandin() : process_("stand-in", "qor_account_standin.py", {}) {
  try {
    // stoi throws both on an empty line, as when the script ended early, and on text that is no
    // number.
    port_ = std::stoi(process_.first_line());
  } catch (const std::exception&) {
    // Ends and reaps the child before the error leaves; the member's own destructor then finds
    // nothing left to stop.
    process_.stop();
    throw std::runtime_error("the account-service stand-in did not start");
  }
}

QorStandin::~QorStandin() = default;

std::string QorStandin::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

Json QorStandin::control(const std::string& method, const std::string& path, const Json& body) const {
  // A null body is sent as no bytes with Content-Length 0, not as the text "null".
  std::string payload = body.is_null() ? std::string() : body.dump();
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                        "Content-Type: application/json\r\nContent-Length: " +
                        std::to_string(payload.size()) + "\r\n\r\n" + payload;
  std::string reply = knob_exchange(port_, request);
  size_t head_end = reply.find("\r\n\r\n");
  if (head_end == std::string::npos) throw std::runtime_error("stand-in: no reply to " + path);
  // Skips the four characters of the blank line and parses all the rest. The status is not looked
  // at, and a body that is not JSON throws.
  return Json::parse(reply.substr(head_end + 4));
}

int QorStandin::count(const std::string& route) const {
  Json counters = control("GET", "/_standin/counters");
  auto it = counters.find(route);
  // A route without a counter reads as 0 requests.
  return it == counters.end() ? 0 : it->get<int>();
}

std::vector<std::string> QorStandin::log() const {
  return control("GET", "/_standin/log")["lines"].get<std::vector<std::string>>();
}

std::string QorStandin::verification_code(const std::string& email) const {
  const std::string prefix = "verification code for " + email + ": ";
  // Later matches overwrite earlier ones, so the newest code in the log wins; without a match the
  // result is empty.
  std::string code;
  for (const std::string& line : log())
    if (line.rfind(prefix, 0) == 0) code = line.substr(prefix.size());
  return code;
}

}  // namespace kv::test
